// The fake that the application's tests lean on: keep-awake tokens and mount
// watches end when their objects go, also when the fake goes first.

#include "Platform/System/FakeSystem.hpp"

#include <gtest/gtest.h>

namespace platform {
namespace {

TEST(FakeSystem, TokensAndWatchesEndWithTheirObjects) {
    auto fake = std::make_unique<FakeSystem>();
    std::vector<std::string> seen;
    auto awake = fake->keepAwake("Sakvel tarıyor");
    auto second = fake->keepAwake("Sakvel tarıyor");
    EXPECT_EQ(fake->activeKeepAwakes(), 2);
    awake.reset();
    EXPECT_EQ(fake->activeKeepAwakes(), 1);

    auto watch = fake->watchMounts([&](const std::string& name) { seen.push_back(name); });
    fake->mount("Yedek");
    watch.reset();
    fake->mount("Arşiv");
    EXPECT_EQ(seen, std::vector<std::string>{"Yedek"});

    fake->canKeepAwake = false;
    EXPECT_EQ(fake->keepAwake("x"), nullptr);
    auto late = fake->watchMounts([](const std::string&) {});
    fake.reset();  // tokens outlive the fake safely
    second.reset();
    late.reset();
}

}  // namespace
}  // namespace platform
