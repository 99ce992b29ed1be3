// The fake that the application's tests lean on: keep-awake tokens and mount
// watches end when their objects go, also when the fake goes first.

#include "Platform/System/FakeSystem.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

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

    EXPECT_EQ(fake->keepAwakeReasons(),
              (std::vector<std::string>{"Sakvel tarıyor", "Sakvel tarıyor"}));

    fake->canKeepAwake = false;
    EXPECT_EQ(fake->keepAwake("x"), nullptr);
    auto late = fake->watchMounts([](const std::string&) {});
    fake.reset();  // tokens outlive the fake safely
    second.reset();
    late.reset();
}

// The power source changes on one thread while a scan's thread reads it.
TEST(FakeSystem, PowerSourceSetUnderTheLockWhileAnotherThreadReads) {
    FakeSystem fake;
    std::atomic<bool> stop{false};
    std::atomic<int> batteryReads{0};
    std::thread reader([&] {
        while (!stop.load()) {
            if (fake.powerSource() == std::optional<std::string>(kBatteryPower)) ++batteryReads;
        }
    });
    for (int i = 0; i < 1000; ++i) {
        fake.setPower(std::string(i % 2 ? kAcPower : kBatteryPower));
    }
    fake.setPower(std::string(kBatteryPower));
    while (batteryReads.load() == 0) std::this_thread::yield();
    stop = true;
    reader.join();
    EXPECT_EQ(fake.powerSource(), std::optional<std::string>(kBatteryPower));
}

}  // namespace
}  // namespace platform

namespace platform {
namespace {

TEST(FakeSystem, VolumeOfTheLongestContainingFolder) {
    FakeSystem fake;
    fake.volumes["/"] = Volume{std::nullopt, true};
    fake.volumes["/media/Archive"] = Volume{"Archive", false};
    EXPECT_EQ(fake.volumeOf("/media/Archive/Sakvel")->name, "Archive");
    EXPECT_EQ(fake.volumeOf("/media/Archive")->internal, false);
    EXPECT_EQ(fake.volumeOf("/media/ArchiveX")->internal, true);
    EXPECT_EQ(fake.volumeOf("/home/a")->internal, true);
    fake.volumes.clear();
    EXPECT_FALSE(fake.volumeOf("/home/a"));
}

}  // namespace
}  // namespace platform
