// The compute pool.
//
// Every running loop owns one of a fixed set of slots. A slot's claim counter packs the loop's
// generation, its size and the next index into one word (32, 16 and 16 bits), so a claim
// succeeds only for the loop a helper found there and only for an index below that loop's own
// size, whatever newer values the helper may already see. The slot's body pointer is read
// before the claim: a successful claim proves the loop was not finished, so the slot had not
// been handed to a newer loop and the body read belongs to the claimed loop. A loop of more
// than 65535 indices is run as 65535 runs of consecutive indices.
//
// `active_` counts threads running loop bodies (callers and helpers); a helper joins a loop only
// while it is below the number of cores and only up to the loop's own limit of helpers. A helper
// that finds nothing to claim spins briefly while cores are idle, then sleeps until a new loop
// is published.

#include "Platform/Parallel.hpp"

#include <omp.h>
#include <sched.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

namespace platform::parallel {

namespace {

constexpr int kSlots = 64;
constexpr int kMaxCount = 0xffff;

inline void relax() {
#if defined(__x86_64__)
    __builtin_ia32_pause();
#endif
}

struct alignas(64) Slot {
    std::atomic<std::uint64_t> next{0};  // generation << 32 | count << 16 | next index
    std::atomic<const std::function<void(int)>*> body{nullptr};
    std::atomic<int> done{0};
    std::atomic<int> joined{0};
    std::atomic<int> maxHelpers{0};
    std::atomic<bool> taken{false};
    std::uint32_t generation = 0;  // touched by the slot's current owner only
};

bool open(std::uint64_t v) {
    return (v & 0xffff) < ((v >> 16) & 0xffff);
}

class Pool {
public:
    static Pool& shared() {
        static Pool* pool = new Pool;  // never destroyed: helpers may still be sleeping at exit
        return *pool;
    }

    int threads() const { return cores_; }

    void run(int threads, int count, const std::function<void(int)>& body) {
        Slot* slot = acquire();
        active_.fetch_add(1, std::memory_order_acq_rel);
        if (!slot) {
            for (int i = 0; i < count; ++i) body(i);
            active_.fetch_sub(1, std::memory_order_acq_rel);
            return;
        }
        const std::uint64_t gen = ++slot->generation;
        slot->body.store(&body, std::memory_order_relaxed);
        slot->maxHelpers.store(threads - 1, std::memory_order_relaxed);
        slot->joined.store(0, std::memory_order_relaxed);
        slot->done.store(0, std::memory_order_relaxed);
        slot->next.store(gen << 32 | static_cast<std::uint64_t>(count) << 16,
                         std::memory_order_release);
        {
            std::lock_guard<std::mutex> lock(wake_);
            epoch_.fetch_add(1, std::memory_order_seq_cst);
        }
        sleep_.notify_all();
        work(*slot, gen);
        for (int spins = 0; slot->done.load(std::memory_order_acquire) < count; ++spins) {
            if (spins < 4000)
                relax();
            else
                std::this_thread::yield();
        }
        active_.fetch_sub(1, std::memory_order_acq_rel);
        slot->taken.store(false, std::memory_order_release);
    }

private:
    Pool() : cores_(cores()) {
        for (int i = 0; i + 1 < cores_; ++i) std::thread([this, i] { helper(i); }).detach();
    }

    // The cores this process may run on (its affinity mask, as `taskset` sets it), at least 2.
    static int cores() {
        int n = static_cast<int>(std::thread::hardware_concurrency());
        cpu_set_t set;
        CPU_ZERO(&set);
        if (sched_getaffinity(0, sizeof set, &set) == 0) n = CPU_COUNT(&set);
        return std::max(2, n);
    }

    Slot* acquire() {
        thread_local const unsigned start = static_cast<unsigned>(
            std::hash<std::thread::id>{}(std::this_thread::get_id()) % kSlots);
        for (unsigned k = 0; k < kSlots; ++k) {
            Slot& s = slots_[(start + k) % kSlots];
            bool expected = false;
            if (!s.taken.load(std::memory_order_relaxed) &&
                s.taken.compare_exchange_strong(expected, true, std::memory_order_acquire))
                return &s;
        }
        return nullptr;
    }

    // Claims and runs indices of loop `gen` in `s` until none is left.
    static void work(Slot& s, std::uint64_t gen) {
        const std::function<void(int)>* body = s.body.load(std::memory_order_relaxed);
        std::uint64_t v = s.next.load(std::memory_order_acquire);
        for (;;) {
            if ((v >> 32) != (gen & 0xffffffffu) || !open(v)) return;
            if (!s.next.compare_exchange_weak(v, v + 1, std::memory_order_acq_rel)) continue;
            (*body)(static_cast<int>(v & 0xffff));
            s.done.fetch_add(1, std::memory_order_release);
            v = s.next.load(std::memory_order_acquire);
        }
    }

    // Joins one loop with indices left, if a core is free; false when there was none to join.
    bool joinOne(int id) {
        for (int k = 0; k < kSlots; ++k) {
            Slot& s = slots_[(id + k) % kSlots];
            const std::uint64_t v = s.next.load(std::memory_order_acquire);
            if (!open(v)) continue;
            if (active_.fetch_add(1, std::memory_order_acq_rel) >= cores_) {
                active_.fetch_sub(1, std::memory_order_acq_rel);
                return false;
            }
            const bool room = s.joined.fetch_add(1, std::memory_order_acq_rel) <
                              s.maxHelpers.load(std::memory_order_relaxed);
            if (room) work(s, v >> 32);
            active_.fetch_sub(1, std::memory_order_acq_rel);
            if (room) return true;
        }
        return false;
    }

    void helper(int id) {
        omp_set_num_threads(1);
        for (;;) {
            const std::uint64_t seen = epoch_.load(std::memory_order_seq_cst);
            if (joinOne(id)) continue;
            // Nothing to claim: watch for the next loop for a moment while a core is idle.
            bool moved = false;
            for (int spins = 0; spins < 20000; ++spins) {
                if (epoch_.load(std::memory_order_acquire) != seen) {
                    moved = true;
                    break;
                }
                if (active_.load(std::memory_order_relaxed) >= cores_) break;
                relax();
            }
            if (moved) continue;
            std::unique_lock<std::mutex> lock(wake_);
            sleep_.wait(lock, [&] { return epoch_.load(std::memory_order_seq_cst) != seen; });
        }
    }

    const int cores_;
    std::array<Slot, kSlots> slots_;
    std::atomic<int> active_{0};
    std::atomic<std::uint64_t> epoch_{0};
    std::mutex wake_;
    std::condition_variable sleep_;
};

}  // namespace

int threads() {
    return Pool::shared().threads();
}

void forEach(int threads, int count, const std::function<void(int)>& body) {
    if (threads <= 1 || count <= 1) {
        for (int i = 0; i < count; ++i) body(i);
        return;
    }
    if (count > kMaxCount) {
        const int per = (count + kMaxCount - 1) / kMaxCount;
        const int runs = (count + per - 1) / per;
        forEach(threads, runs, [&](int r) {
            for (int i = r * per, end = std::min(count, i + per); i < end; ++i) body(i);
        });
        return;
    }
    Pool::shared().run(threads, count, body);
}

}  // namespace platform::parallel
