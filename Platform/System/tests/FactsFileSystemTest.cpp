// The facts file: strict reading, named facts answered, everything else forwarded,
// and the environment variable that makes it the process's system.

#include "Platform/System/FactsFileSystem.hpp"
#include "Platform/System/FakeSystem.hpp"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <fstream>

namespace platform {
namespace {

// Covers a comment line, a blank line, a CRLF line end and a key carrying a name ("application
// <identifier>"); "os = 14.5" leaves patch at 0, and 17179869184 is 2^34.
TEST(FactsFileSystem, ReadsEveryKnownKey) {
    std::string error;
    auto facts = FactsFileSystem::parse(
        "# a Mac for the end-to-end run\n"
        "processor = Apple M2 Pro\n"
        "arm64 = 1\n"
        "\n"
        "os = 14.5\r\n"
        "memory = 17179869184\n"
        "available = 3200000000\n"
        "power = Battery Power\n"
        "application com.adobe.LightroomClassicCC7 = /opt/Lightroom Classic.app\n",
        &error);
    ASSERT_TRUE(facts) << error;
    EXPECT_EQ(facts->processor, "Apple M2 Pro");
    EXPECT_EQ(facts->arm64, 1);
    ASSERT_TRUE(facts->os);
    EXPECT_EQ(facts->os->major, 14);
    EXPECT_EQ(facts->os->minor, 5);
    EXPECT_EQ(facts->os->patch, 0);
    EXPECT_EQ(facts->memory, std::uint64_t{1} << 34);
    EXPECT_EQ(facts->available, 3200000000u);
    EXPECT_EQ(facts->power, "Battery Power");
    EXPECT_EQ(facts->applications.at("com.adobe.LightroomClassicCC7"),
              "/opt/Lightroom Classic.app");
}

TEST(FactsFileSystem, RejectsALineItCannotRead) {
    // Each case is an unreadable value (non-integer arm64, os without a minor or with a
    // non-numeric one, negative or suffixed memory, a power text other than the two known ones),
    // an unknown key, a missing '=' or value, or an application without an identifier.
    const char* bad[] = {
        "arm64 = yes\n",   "os = 14\n",      "os = 14.x\n", "memory = -5\n", "memory = 12GB\n",
        "power = Mains\n", "color = blue\n", "processor\n", "processor =\n", "application = /x\n",
    };
    for (const char* text : bad) {
        std::string error;
        EXPECT_FALSE(FactsFileSystem::parse(std::string("os = 14.1\n") + text, &error)) << text;
        EXPECT_NE(error.find("line 2"), std::string::npos) << error;
    }
}

// Facts that are set (arm64, os, applications) are answered from the file; unset ones (processor,
// memory, available, power, version) and actions like moveToTrash reach the base.
TEST(FactsFileSystem, AnswersNamedFactsAndForwardsTheRest) {
    auto base = std::make_unique<FakeSystem>();
    base->texts["machdep.cpu.brand_string"] = "AMD EPYC";
    base->os = {6, 1, 0};
    base->memory = 8;
    base->available = 1;
    base->power = "AC Power";
    base->version = "0.1.0";
    // The raw pointer is taken before `base` moves into the FactsFileSystem; it lets the test
    // inspect the fake afterwards and stays valid while `system` lives.
    auto* fake = base.get();

    FactsFileSystem::Facts facts;
    facts.arm64 = 1;
    facts.os = OsVersion{14, 0, 0};
    facts.applications["com.adobe.LightroomClassicCC7"] = "/tmp/LR.app";
    FactsFileSystem system(facts, std::move(base));

    EXPECT_EQ(system.controlText("machdep.cpu.brand_string"), "AMD EPYC");
    EXPECT_EQ(system.controlInteger("hw.optional.arm64"), 1);
    EXPECT_EQ(system.osVersion().major, 14);
    EXPECT_EQ(system.physicalMemory(), 8u);
    EXPECT_EQ(system.availableBytes("/x"), 1u);
    EXPECT_EQ(system.powerSource(), "AC Power");
    EXPECT_EQ(system.appVersion(), "0.1.0");
    EXPECT_EQ(system.applicationFor("com.adobe.LightroomClassicCC7"), "/tmp/LR.app");
    // An identifier missing from `applications` gives nothing.
    EXPECT_FALSE(system.applicationFor("com.example.other"));
    EXPECT_TRUE(system.moveToTrash("/tmp/a"));
    EXPECT_EQ(fake->trashed, std::vector<std::filesystem::path>{"/tmp/a"});
}

TEST(FactsFileSystem, EnvironmentVariableNamesTheFile) {
    auto file =
        std::filesystem::temp_directory_path() / ("sakvel-facts-" + std::to_string(::getpid()));
    std::ofstream(file) << "arm64 = 1\nos = 15.2\n";
    ::setenv("SAKVEL_FACTS_FILE", file.c_str(), 1);
    auto system = makeDefaultSystem();
    EXPECT_EQ(system->controlInteger("hw.optional.arm64"), 1);
    EXPECT_EQ(system->osVersion().major, 15);
    // The file names no memory, so this value comes from the real LinuxSystem base.
    EXPECT_GT(system->physicalMemory(), 0u);  // from this machine

    // Rewriting the file makes parsing fail, so makeDefaultSystem() returns the real system and
    // the os version no longer comes from the file.
    std::ofstream(file) << "arm64 = maybe\n";  // unreadable: this machine's facts
    auto fallback = makeDefaultSystem();
    EXPECT_NE(fallback->osVersion().major, 15);
    ::unsetenv("SAKVEL_FACTS_FILE");
    std::filesystem::remove(file);
}

}  // namespace
}  // namespace platform
