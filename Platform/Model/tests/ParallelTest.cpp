// Parallel loops: every index runs exactly once, for loops of any size, back to back and from
// several callers at once (a caller that finds the helpers busy runs its loop alone).

#include "Platform/Model/Parallel.hpp"

#include <gtest/gtest.h>

#include <atomic>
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
        for (int count : {0, 1, 2, 7, 100, 1000}) expectEachOnce(threads, count);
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

}  // namespace
}  // namespace platform::parallel
