// The compute pool: every index runs exactly once, for loops of any size, back to back, nested
// and from several callers at once; helpers serve several callers at the same time.

#include "Platform/Parallel.hpp"
#include "Platform/testing/TimeLimits.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace platform::parallel {
namespace {

void expectEachOnce(int threads, int count) {
    std::vector<std::atomic<int>> hits(static_cast<std::size_t>(count));
    forEach(threads, count, [&](int i) { hits[static_cast<std::size_t>(i)].fetch_add(1); });
    for (int i = 0; i < count; ++i)
        ASSERT_EQ(hits[static_cast<std::size_t>(i)].load(), 1) << "index " << i << " of " << count;
}

TEST(Parallel, EveryIndexRunsExactlyOnce) {
    for (int threads : {1, 2, 8, 64})
        for (int count : {0, 1, 2, 7, 100, 1000, 65535, 65536, 200001})
            expectEachOnce(threads, count);
    // Many short loops in a row: a helper still busy with one loop never takes part in the next.
    for (int round = 0; round < 2000; ++round) expectEachOnce(4, 1 + round % 13);
}

TEST(Parallel, CallersAtOnceEachGetTheirWholeLoop) {
    std::vector<std::thread> callers;
    std::atomic<int> failures{0};
    for (int c = 0; c < 4; ++c)
        callers.emplace_back([&, c] {
            for (int round = 0; round < 300; ++round) {
                const int count = 5 + (round + c) % 40;
                std::vector<std::atomic<int>> hits(static_cast<std::size_t>(count));
                forEach(8, count, [&](int i) { hits[static_cast<std::size_t>(i)].fetch_add(1); });
                for (auto& h : hits)
                    if (h.load() != 1) failures.fetch_add(1);
            }
        });
    for (auto& t : callers) t.join();
    EXPECT_EQ(failures.load(), 0);
}

TEST(Parallel, NestedLoopsRunEveryIndex) {
    std::vector<std::atomic<int>> hits(64 * 9);
    forEach(8, 64, [&](int i) {
        forEach(4, 9, [&](int j) { hits[static_cast<std::size_t>(i * 9 + j)].fetch_add(1); });
    });
    for (auto& h : hits) ASSERT_EQ(h.load(), 1);
}

// Two callers at once each get a helper: every loop of two indices holds both of its indices
// running at the same time while the other caller's loop runs too. (A pool that serves one
// loop at a time leaves the second caller alone, and its two indices never overlap.)
TEST(Parallel, HelpersServeSeveralCallersAtOnce) {
    if (threads() < 3) GTEST_SKIP() << "needs at least two helpers";
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + platform::testing::kStateLimit;
    std::atomic<int> overlapping{0};  // loops whose two indices have met
    std::atomic<int> ready{0};
    auto caller = [&] {
        ready.fetch_add(1);
        while (ready.load() < 2 && Clock::now() < deadline) std::this_thread::yield();
        std::atomic<int> running{0};
        std::atomic<bool> met{false};
        forEach(2, 2, [&](int) {
            running.fetch_add(1);
            while (running.load() < 2 && Clock::now() < deadline) std::this_thread::yield();
            // Keep this loop open until the other caller's loop has met as well.
            while (overlapping.load() < 2 && Clock::now() < deadline) {
                if (running.load() == 2 && !met.exchange(true)) overlapping.fetch_add(1);
                std::this_thread::yield();
            }
        });
    };
    std::thread a(caller), b(caller);
    a.join();
    b.join();
    EXPECT_EQ(overlapping.load(), 2);
}

}  // namespace
}  // namespace platform::parallel
