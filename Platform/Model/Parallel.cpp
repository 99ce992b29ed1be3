// A small pool of helper threads for parallel loops inside one prediction.
//
// A loop is published as a generation number with its body and size; the claim counter packs
// generation, size and next index into one word (32, 16 and 16 bits), so a claim succeeds only
// for the loop the helper joined and only for an index below that loop's own size, whatever
// newer values of the other fields the helper may already see. Helpers spin briefly for the next
// loop, then sleep on a condition variable. Each helper runs the GEMM engine single-threaded.

#include "Parallel.hpp"

#include <omp.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

namespace platform::parallel {

namespace {

inline void relax() {
#if defined(__x86_64__)
    __builtin_ia32_pause();
#endif
}

class Pool {
public:
    static Pool& shared() {
        static Pool* pool = new Pool;  // never destroyed: helpers may still be sleeping at exit
        return *pool;
    }

    void run(int threads, int count, const std::function<void(int)>& body) {
        std::unique_lock<std::mutex> slot(slot_, std::try_to_lock);
        if (!slot.owns_lock() || helpers_.empty() || count > 0xffff) {
            for (int i = 0; i < count; ++i) body(i);
            return;
        }
        const std::uint64_t gen = generation_.load(std::memory_order_relaxed) + 1;
        body_.store(&body, std::memory_order_relaxed);
        maxHelpers_.store(threads - 1, std::memory_order_relaxed);
        joined_.store(0, std::memory_order_relaxed);
        done_.store(0, std::memory_order_relaxed);
        next_.store(gen << 32 | static_cast<std::uint64_t>(count) << 16, std::memory_order_relaxed);
        {
            std::lock_guard<std::mutex> lock(wake_);
            generation_.store(gen, std::memory_order_release);
        }
        sleep_.notify_all();
        work(gen);
        for (int spins = 0; done_.load(std::memory_order_acquire) < count; ++spins) {
            if (spins < 4000)
                relax();
            else
                std::this_thread::yield();
        }
    }

private:
    Pool() {
        const unsigned n = std::max(2u, std::thread::hardware_concurrency()) - 1;
        for (unsigned i = 0; i < n; ++i) helpers_.emplace_back([this] { helper(); });
        for (auto& t : helpers_) t.detach();
    }

    // Claims and runs indices of loop `gen` until none is left.
    void work(std::uint64_t gen) {
        // The body belongs to loop `gen` whenever a claim below succeeds: the next loop is
        // published only after every index of this one has been claimed and run.
        const std::function<void(int)>* body = body_.load(std::memory_order_relaxed);
        std::uint64_t v = next_.load(std::memory_order_relaxed);
        for (;;) {
            const std::uint64_t index = v & 0xffff, count = (v >> 16) & 0xffff;
            if ((v >> 32) != (gen & 0xffffffffu) || index >= count) return;
            if (!next_.compare_exchange_weak(v, v + 1, std::memory_order_acq_rel)) continue;
            (*body)(static_cast<int>(index));
            done_.fetch_add(1, std::memory_order_release);
            v = next_.load(std::memory_order_relaxed);
        }
    }

    void helper() {
        omp_set_num_threads(1);
        std::uint64_t seen = 0;
        for (;;) {
            std::uint64_t gen = generation_.load(std::memory_order_acquire);
            for (int spins = 0; gen == seen && spins < 20000; ++spins) {
                relax();
                gen = generation_.load(std::memory_order_acquire);
            }
            if (gen == seen) {
                std::unique_lock<std::mutex> lock(wake_);
                sleep_.wait(lock,
                            [&] { return generation_.load(std::memory_order_acquire) != seen; });
                gen = generation_.load(std::memory_order_acquire);
            }
            seen = gen;
            if (joined_.fetch_add(1, std::memory_order_acq_rel) <
                maxHelpers_.load(std::memory_order_relaxed))
                work(gen);
        }
    }

    std::vector<std::thread> helpers_;
    std::mutex slot_;  // one loop at a time
    std::mutex wake_;
    std::condition_variable sleep_;
    std::atomic<std::uint64_t> generation_{0};
    std::atomic<std::uint64_t> next_{0};  // generation << 32 | size << 16 | next index
    std::atomic<int> done_{0};
    std::atomic<int> joined_{0};
    std::atomic<const std::function<void(int)>*> body_{nullptr};
    std::atomic<int> maxHelpers_{0};
};

}  // namespace

void forEach(int threads, int count, const std::function<void(int)>& body) {
    if (threads <= 1 || count <= 1) {
        for (int i = 0; i < count; ++i) body(i);
        return;
    }
    Pool::shared().run(threads, count, body);
}

}  // namespace platform::parallel
