// Linux facts: the text readers on prepared inputs, the power source on prepared
// sysfs folders, a live mount in a private mount namespace, and a smoke run of the
// real facts of this machine.

#include "Platform/System/LinuxSystem.hpp"
#include "Platform/testing/TempFolder.hpp"
#include "Platform/testing/TimeLimits.hpp"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>
#include <sched.h>
#include <stdlib.h>
#include <sys/mount.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <optional>
#include <sstream>
#include <thread>

namespace platform {
namespace {
namespace fs = std::filesystem;

using TempDir = platform::testing::TempFolder;

// Creates the parent folders first so a case can write a file deep inside a fresh temporary
// folder. The stream is a temporary, so the text is flushed and the file closed before the
// function returns.
void write(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    std::ofstream(file) << text;
}

// Each case feeds a whole cpuinfo text to processorName. The expected results show the order: a
// non-empty "model name" wins, then "Processor", then "Hardware". An empty value is passed over,
// and a text with none of these gives an empty name.
TEST(LinuxSystem, ProcessorNameFromCpuinfo) {
    struct Case {
        const char* cpuinfo;
        const char* name;
    } cases[] = {
        {"processor\t: 0\nvendor_id\t: GenuineIntel\nmodel name\t: Intel(R) Core(TM) i7-8700\n"
         "processor\t: 1\nmodel name\t: Intel(R) Core(TM) i7-8700\n",
         "Intel(R) Core(TM) i7-8700"},
        {"processor\t: 0\nBogoMIPS\t: 48.00\nCPU implementer\t: 0x41\n\nHardware\t: BCM2835\n",
         "BCM2835"},
        {"Processor\t: AArch64 Processor rev 4 (aarch64)\nHardware\t: Qualcomm\n",
         "AArch64 Processor rev 4 (aarch64)"},
        {"model name\t:\nHardware\t: Board\n", "Board"},  // an empty value is no name
        {"processor\t: 0\nBogoMIPS\t: 48.00\n", ""},
        {"", ""},
    };
    // The input is streamed into the failure message, so a failing case shows which cpuinfo text
    // it came from.
    for (const auto& c : cases)
        EXPECT_EQ(LinuxSystem::processorName(c.cpuinfo), c.name) << c.cpuinfo;
}

// parseRelease keeps only the leading dotted numbers. Anything after the third number is ignored,
// and a missing patch reads as 0. A release that does not start with a number gives all zeros, so
// "x.1" is 0.0.0 and not 0.1.0.
TEST(LinuxSystem, KernelReleaseNumbers) {
    struct Case {
        const char* release;
        int major, minor, patch;
    } cases[] = {
        {"6.1.0-18-amd64", 6, 1, 0},
        {"6.18.44-fc-v1607", 6, 18, 44},
        {"5.15", 5, 15, 0},
        {"14.2.1", 14, 2, 1},
        {"", 0, 0, 0},
        {"x.1", 0, 0, 0},
    };
    for (const auto& c : cases) {
        auto v = LinuxSystem::parseRelease(c.release);
        EXPECT_EQ(v.major, c.major) << c.release;
        EXPECT_EQ(v.minor, c.minor) << c.release;
        EXPECT_EQ(v.patch, c.patch) << c.release;
    }
}

// mountPoints counts the mounts at each point of a mountinfo text. newVolumes names, by last path
// component, each point whose count grew between two readings.
TEST(LinuxSystem, NewVolumesFromTheMountTable) {
    const char* before =
        "22 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n"
        "30 22 0:26 / /proc rw shared:5 - proc proc rw\n"
        "41 22 8:17 / /media/ayse/Yedek rw shared:9 - ext4 /dev/sdb1 rw\n";
    // Two changes are added here. One is a new device whose point uses the mountinfo octal
    // escapes, where \040 is a space and \134 a backslash. The other is a second mount stacked
    // over a point that already exists.
    const char* after =
        "22 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n"
        "30 22 0:26 / /proc rw shared:5 - proc proc rw\n"
        "41 22 8:17 / /media/ayse/Yedek rw shared:9 - ext4 /dev/sdb1 rw\n"
        "42 22 8:33 / /media/ayse/Foto\\040Ar\\134siv rw shared:10 - exfat /dev/sdc1 rw\n"
        "43 41 0:40 / /media/ayse/Yedek rw shared:11 - tmpfs none rw\n";  // mounted over
    auto b = LinuxSystem::mountPoints(before);
    auto a = LinuxSystem::mountPoints(after);
    // The escapes are decoded in the map key. A point mounted twice counts 2, which is how a mount
    // over an existing point still shows up as new.
    EXPECT_EQ(a.at("/media/ayse/Foto Ar\\siv"), 1);
    EXPECT_EQ(a.at("/media/ayse/Yedek"), 2);
    EXPECT_EQ(LinuxSystem::newVolumes(b, a), (std::vector<std::string>{"Foto Ar\\siv", "Yedek"}));
    // An unmount is no new volume, and neither is the root.
    EXPECT_TRUE(LinuxSystem::newVolumes(a, b).empty());
    EXPECT_TRUE(
        LinuxSystem::newVolumes({}, LinuxSystem::mountPoints("1 0 8:1 / / rw - ext4 x rw\n"))
            .empty());
    // Lines with too few fields and empty lines are skipped rather than reported as errors, so a
    // table of only such lines gives an empty map.
    EXPECT_TRUE(LinuxSystem::mountPoints("garbage\n\n1 2\n").empty());
}

// Each case builds a fake power_supply folder with one subfolder per supply. Going by the cases, a
// discharging battery means battery power unless a Mains or USB supply is online. A battery whose
// scope is Device is ignored, and no supplies at all reads as AC.
TEST(LinuxSystem, PowerSourceFromPowerSupplies) {
    struct Supply {
        const char* name;
        const char* type;
        const char* file;  // "status" for batteries, "online" otherwise
        const char* value;
        const char* scope;
    };
    struct Case {
        const char* what;
        std::vector<Supply> supplies;
        std::string_view expected;
    } cases[] = {
        {"no supplies at all", {}, kAcPower},
        {"battery discharging",
         {{"BAT0", "Battery", "status", "Discharging", nullptr}},
         kBatteryPower},
        {"battery charging", {{"BAT0", "Battery", "status", "Charging", nullptr}}, kAcPower},
        {"battery full, mains online",
         {{"BAT0", "Battery", "status", "Full", nullptr}, {"AC", "Mains", "online", "1", nullptr}},
         kAcPower},
        {"discharging with mains online",
         {{"BAT0", "Battery", "status", "Discharging", nullptr},
          {"AC", "Mains", "online", "1", nullptr}},
         kAcPower},
        {"discharging with mains offline",
         {{"BAT0", "Battery", "status", "Discharging", nullptr},
          {"AC", "Mains", "online", "0", nullptr}},
         kBatteryPower},
        {"discharging with a USB-C charger online",
         {{"BAT1", "Battery", "status", "Discharging", nullptr},
          {"ucsi-source-psy-1", "USB", "online", "1", nullptr}},
         kAcPower},
        {"only a mouse battery discharging",
         {{"hidpp_battery_0", "Battery", "status", "Discharging", "Device"}},
         kAcPower},
    };
    // A fresh temporary folder for each case keeps the supplies of one case out of the next.
    for (const auto& c : cases) {
        TempDir dir;
        for (const auto& s : c.supplies) {
            write(dir.path() / s.name / "type", std::string(s.type) + "\n");
            write(dir.path() / s.name / s.file, std::string(s.value) + "\n");
            // The scope file is written only when a case gives one, so most cases check the answer
            // when it is absent.
            if (s.scope) write(dir.path() / s.name / "scope", std::string(s.scope) + "\n");
        }
        EXPECT_EQ(LinuxSystem::powerSourceIn(dir.path()), c.expected) << c.what;
    }
    // A folder that cannot be read falls back to AC power rather than giving no answer.
    EXPECT_EQ(LinuxSystem::powerSourceIn("/nonexistent/power_supply"), kAcPower);
}

// volumeOf is checked against a fake sys tree, a fake proc/self/mountinfo and a fake label folder,
// so no real disk or card is needed.
TEST(LinuxSystem, VolumeOfAnItem) {
    TempDir dir;
    // A disk on a USB bus with a label, an internal disk without one, a removable card,
    // a file system without a block device.
    const fs::path sys = dir.path() / "sys";
    // Mirrors sys/dev/block/<major:minor>, a link to the device folder under sys/devices. The
    // device numbers in mountinfo lead through these links to the partition folder.
    const auto device = [&](const std::string& number, const std::string& where) {
        fs::create_directories(sys / "devices" / where);
        fs::create_directories(sys / "dev" / "block");
        fs::create_directory_symlink(sys / "devices" / where, sys / "dev" / "block" / number);
    };
    device("8:17", "pci0/usb2/2-1/block/sdb/sdb1");
    // The removable flag sits in the whole-disk folder, one level above the partition. The USB
    // disk says 0 here, yet below it is expected not internal, while the card says 1.
    write(sys / "devices/pci0/usb2/2-1/block/sdb/removable", "0\n");
    device("259:2", "pci0/nvme/nvme0n1/nvme0n1p2");
    write(sys / "devices/pci0/nvme/nvme0n1/removable", "0\n");
    device("179:1", "platform/mmc/mmcblk0/mmcblk0p1");
    write(sys / "devices/platform/mmc/mmcblk0/removable", "1\n");
    fs::create_directories(dir.path() / "labels");
    // The label link names use \xNN escapes and point at the partition's device name. The name
    // expected below is this label decoded.
    fs::create_symlink("../../sdb1", dir.path() / "labels" / "Foto\\x20Ar\\xc5\\x9fivi");
    // A label for a device that is mounted nowhere in the fake table must not be given to any
    // other volume.
    fs::create_symlink("../../sda1", dir.path() / "labels" / "Other");

    // canonical resolves any link in the temporary path. The fake mount points are written from
    // this resolved root and the lookups below use it too, so both sides match.
    const fs::path root = fs::canonical(dir.path());
    for (const char* folder : {"ic/Sakvel", "usb/Sakvel", "kart", "bellek/x"})
        fs::create_directories(root / folder);
    // The device numbers in this table match the links made above. The tmpfs line has 0:45, for
    // which no link exists.
    write(dir.path() / "proc/self/mountinfo",
          "22 1 259:2 / / rw - ext4 /dev/nvme0n1p2 rw\n"
          "30 22 259:2 / " +
              root.string() +
              "/ic rw - ext4 /dev/nvme0n1p2 rw\n"
              "31 22 8:17 / " +
              root.string() +
              "/usb rw - exfat /dev/sdb1 rw\n"
              "32 22 179:1 / " +
              root.string() +
              "/kart rw - vfat /dev/mmcblk0p1 rw\n"
              "33 22 0:45 / " +
              root.string() + "/bellek rw - tmpfs none rw\n");
    // Paths redirects where the system object reads proc, sys and the disk labels, so every lookup
    // below stays inside the temporary folder.
    LinuxSystem::Paths paths;
    paths.proc = dir.path() / "proc";
    paths.sys = sys;
    paths.diskLabels = dir.path() / "labels";
    const LinuxSystem system(paths);

    auto usb = system.volumeOf(root / "usb/Sakvel");
    ASSERT_TRUE(usb);
    EXPECT_EQ(usb->name, "Foto Arşivi");
    EXPECT_EQ(usb->internal, false);
    auto internal = system.volumeOf(root / "ic/Sakvel");
    ASSERT_TRUE(internal);
    EXPECT_EQ(internal->internal, true);
    // Without a label, the name falls back to the last component of the mount point.
    EXPECT_EQ(internal->name, "ic");
    auto card = system.volumeOf(root / "kart");
    ASSERT_TRUE(card);
    EXPECT_EQ(card->internal, false);
    EXPECT_EQ(card->name, "kart");
    auto memory = system.volumeOf(root / "bellek/x");
    ASSERT_TRUE(memory);
    // The tmpfs has no block device link to follow, and it counts as not internal.
    EXPECT_FALSE(memory->internal);
    // The root file system has no name of its own; a missing item has no volume.
    auto top = system.volumeOf(root);
    ASSERT_TRUE(top);
    // The temporary root itself lies only under the table's / entry, which is internal but has no
    // last component to use as a name.
    EXPECT_EQ(top->internal, true);
    EXPECT_FALSE(top->name);
    EXPECT_FALSE(system.volumeOf(root / "yok"));

    // The latest of two mounts at one point counts; a longer point wins over a shorter.
    const auto m = LinuxSystem::mountOf(
        "1 0 8:1 / / rw - ext4 a rw\n"
        "2 1 8:2 / /media/x rw - ext4 b rw\n"
        "3 1 8:3 / /media/x rw - ext4 c rw\n"
        "4 1 8:4 / /media/xy rw - ext4 d rw\n",
        "/media/x/y");
    ASSERT_TRUE(m);
    // 8:4 at /media/xy has the longer point, but it is not a whole-component prefix of /media/x/y.
    // Of the two mounts at /media/x, the later line wins, so the answer is 8:3 and not 8:2.
    EXPECT_EQ(m->device, "8:3");
    // When no longer point matches, any absolute path falls back to the root mount.
    EXPECT_EQ(LinuxSystem::mountOf("1 0 8:1 / / rw - ext4 a rw\n", "/a")->point, "/");
}

// The answer follows the disk at each call. The same system object first finds no share folder
// beside bin, and then finds it once it has been created.
TEST(LinuxSystem, ResourcesFolderOnlyInAnInstalledLayout) {
    TempDir prefix;
    fs::create_directories(prefix.path() / "bin");
    LinuxSystem::Paths paths;
    paths.executableFolder = prefix.path() / "bin";
    LinuxSystem system(paths);
    EXPECT_FALSE(system.resourcesFolder());
    fs::create_directories(prefix.path() / "share" / "sakvel");
    ASSERT_TRUE(system.resourcesFolder());
    EXPECT_EQ(*system.resourcesFolder(), prefix.path() / "share" / "sakvel");
}

// Runs against the real machine, so it checks shapes and relations between facts rather than exact
// values.
TEST(LinuxSystem, RealFactsOfThisMachine) {
    LinuxSystem system;
    utsname u{};
    ASSERT_EQ(uname(&u), 0);
    std::string machine = u.machine;

    // The control keys are sysctl names. On this machine the brand string must still come back
    // non-empty, and a key it does not know gives nothing.
    auto brand = system.controlText("machdep.cpu.brand_string");
    ASSERT_TRUE(brand);
    EXPECT_FALSE(brand->empty());
    EXPECT_FALSE(system.controlText("kern.unknown"));
    // The arm64 flag is 1 only on an aarch64 machine. Elsewhere it is absent rather than 0.
    auto arm64 = system.controlInteger("hw.optional.arm64");
    if (machine == "aarch64")
        EXPECT_EQ(arm64, 1);
    else
        EXPECT_FALSE(arm64);
    // osVersion must agree with the release uname reports, read through the same parseRelease.
    EXPECT_EQ(system.osVersion().major, LinuxSystem::parseRelease(u.release).major);
    EXPECT_GT(system.osVersion().major, 0);
    // 1 << 26 bytes is 64 MiB, a floor any real machine is above.
    EXPECT_GT(system.physicalMemory(), std::uint64_t{1} << 26);

    TempDir dir;
    auto available = system.availableBytes(dir.path());
    ASSERT_TRUE(available);
    EXPECT_GT(*available, 0u);
    // A path that does not exist gives no figure rather than zero.
    EXPECT_FALSE(system.availableBytes(dir.path() / "missing"));

    auto power = system.powerSource();
    ASSERT_TRUE(power);
    EXPECT_TRUE(*power == kAcPower || *power == kBatteryPower);
    EXPECT_TRUE(system.appVersion());
    // An application identifier with no handler on this machine gives no application.
    EXPECT_FALSE(system.applicationFor("com.adobe.LightroomClassicCC7"));

    // Without a system bus there is nothing to hold the machine awake with. (Qt's D-Bus
    // thread is not built for the thread sanitizer, so a real bus is left alone there.)
    const bool bus = fs::exists("/run/dbus/system_bus_socket") ||
                     fs::exists("/var/run/dbus/system_bus_socket") ||
                     std::getenv("DBUS_SYSTEM_BUS_ADDRESS") != nullptr;
    if (!bus) {
        // With no system bus, keepAwake hands back a null holder instead of failing.
        EXPECT_EQ(system.keepAwake("Sakvel tarıyor"), nullptr);
    }
#if !defined(__SANITIZE_THREAD__)
    if (bus) system.keepAwake("Sakvel tarıyor").reset();  // taken and given back
#endif

    char self[4096] = {};
    // readlink does not end the text with a zero byte, so the buffer starts zeroed and one byte is
    // kept free.
    ASSERT_GT(::readlink("/proc/self/exe", self, sizeof self - 1), 0);
    EXPECT_EQ(system.executableFolder(), fs::path(self).parent_path());
}

// unshare and the recursive private remount of / need privileges. Without them either call fails
// and the test is skipped rather than failed.
TEST(LinuxSystem, ReportsAVolumeMountedWhileWatching) {
    // A private mount namespace keeps the test's mount away from the machine.
    if (::unshare(CLONE_NEWNS) != 0 ||
        ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        GTEST_SKIP() << "no permission to mount here";
    TempDir dir;
    auto point = dir.path() / "Foto Arşivi";
    fs::create_directories(point);

    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::string> names;
    LinuxSystem system;
    {
        // The callback runs on the watcher's thread, so names is guarded by the mutex, and the
        // condition variable wakes the test thread when a name arrives.
        auto watch = system.watchMounts([&](const std::string& name) {
            std::lock_guard lock(mutex);
            names.push_back(name);
            changed.notify_all();
        });
        ASSERT_EQ(::mount("none", point.c_str(), "tmpfs", 0, nullptr), 0);
        std::unique_lock lock(mutex);
        // The predicate guards against spurious wakeups and ends the wait as soon as a name is in.
        // The limit only bounds a report that never comes.
        changed.wait_for(lock, platform::testing::kStateLimit, [&] { return !names.empty(); });
        // The reported name is the last component of the mount point, unescaped.
        EXPECT_EQ(names, std::vector<std::string>{"Foto Arşivi"});
    }
    // After the watch ends, mounts are no longer reported: a second watch, started after
    // the first ended, reports the next mount, and by then the first has had its chance.
    ::umount(point.c_str());
    bool witnessed = false;
    {
        auto witness = system.watchMounts([&](const std::string&) {
            std::lock_guard lock(mutex);
            witnessed = true;
            changed.notify_all();
        });
        ASSERT_EQ(::mount("none", point.c_str(), "tmpfs", 0, nullptr), 0);
        std::unique_lock lock(mutex);
        changed.wait_for(lock, platform::testing::kStateLimit, [&] { return witnessed; });
    }
    // The pause gives any late report from the ended first watch time to land before names is
    // counted.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    {
        std::lock_guard lock(mutex);
        EXPECT_TRUE(witnessed);
        // The first watch saw only its own mount, so the second mount added nothing to names.
        EXPECT_EQ(names.size(), 1u);
    }
    ::umount(point.c_str());
}

// XDG_DATA_HOME points the trash into the temporary folder, and it is set before the system object
// is made and the item moved.
TEST(LinuxSystem, MovesAnItemToTheTrash) {
    TempDir dir;
    auto item = dir.path() / "eski.txt";
    write(item, "x");
    auto data = dir.path() / "data";
    fs::create_directories(data);
    ::setenv("XDG_DATA_HOME", data.c_str(), 1);
    LinuxSystem system;
    ASSERT_TRUE(system.moveToTrash(item));
    EXPECT_FALSE(fs::exists(item));
    EXPECT_FALSE(system.moveToTrash(item));  // nothing left to move
}

// The desktop's opener decides whether an address or a folder was opened: its exit status
// 0, or still running after the patience (it waits for the program it started). An opener
// that ends otherwise (xdg-open: no program for this kind of address, or the program
// failed) or cannot start opened nothing. Each answer comes once, through the event loop.
TEST(LinuxSystem, OpenerDecidesWhetherAnAddressOpened) {
    // The temporary folder also serves as XDG_RUNTIME_DIR, so nothing from the real session is
    // found there.
    TempDir dir;
    // No session bus named: the file manager is asked through the opener, with the folder.
    ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
    ::setenv("XDG_RUNTIME_DIR", dir.path().c_str(), 1);
    // QCoreApplication keeps a reference to argc and uses argv, so both are locals that outlive
    // the application object.
    int argc = 1;
    char ad[] = "LinuxSystemTest";
    char* argv[] = {ad, nullptr};
    QCoreApplication app(argc, argv);
    const fs::path asked = dir.path() / "asked";
    const fs::path stop = dir.path() / "stop";
    const fs::path exited = dir.path() / "exited";
    // Each fake opener first writes its first argument to asked, so the test sees exactly what it
    // was handed, and then runs its body. owner_all makes the script executable.
    auto script = [&](const std::string& name, const std::string& body) {
        const fs::path p = dir.path() / name;
        write(p, "#!/bin/sh\nprintf '%s' \"$1\" > '" + asked.string() + "'\n" + body);
        fs::permissions(p, fs::perms::owner_all);
        return p.string();
    };
    using namespace std::chrono_literals;
    // Exit 0 means opened, while exits 3 and 4 and a missing opener mean not opened. The waiting
    // script loops until stop exists or the folder is gone, then touches exited. Its 300 ms
    // patience runs out while it still loops, which counts as opened.
    struct Case {
        const char* what;
        std::string opener;
        std::chrono::milliseconds patience;  // long where it only bounds a hang
        bool opened;
    } cases[] = {
        {"a program took it", script("ok", "exit 0\n"), 120s, true},
        {"no program for it", script("none", "exit 3\n"), 120s, false},
        {"the program failed", script("failed", "exit 4\n"), 120s, false},
        {"waits for the program it started",
         script("waits", "while [ ! -e '" + stop.string() + "' ] && [ -d '" +
                             dir.path().string() + "' ]; do sleep 0.05; done\ntouch '" +
                             exited.string() + "'\n"),
         300ms, true},
        {"no opener installed", (dir.path() / "no-such-opener").string(), 120s, false},
    };
    // The answer comes through the Qt event loop, so the wait must keep processing events, or the
    // callback would never run. The three-minute bound only ends a hang.
    auto wait = [](const std::optional<bool>& result) {
        QDeadlineTimer bound(std::chrono::minutes(3));  // only against a hang
        while (!result && !bound.hasExpired()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            QThread::msleep(5);
        }
    };
    // The address carries a query and percent escapes, to check that it reaches the opener as one
    // argument, unchanged.
    const std::string mail = "mailto:destek@sakvel.app?subject=Sakvel%20report&body=a%0Ab";
    const fs::path report = dir.path() / "Desktop" / "Sakvel-tani-1.txt";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LinuxSystem::Paths paths;
        paths.opener = c.opener;
        paths.openerPatience = c.patience;
        LinuxSystem system(paths);
        // Every opener is tried both for opening an address and for revealing an item.
        for (const bool reveal : {false, true}) {
            // The old asked and stop files are removed, so each run reads only what its own opener
            // wrote.
            fs::remove(asked);
            fs::remove(stop);
            std::optional<bool> result;
            int calls = 0;
            auto done = [&](bool opened) {
                result = opened;
                ++calls;
            };
            if (reveal)
                system.revealInFileManager(report, done);
            else
                system.openUrl(mail, done);
            wait(result);
            ASSERT_TRUE(result.has_value());
            EXPECT_EQ(*result, c.opened);
            // The case with no opener runs no script and writes no asked file, so the argument
            // check is skipped there.
            if (fs::exists(c.opener)) {
                // The address as one argument, unchanged; the folder holding the item.
                std::ifstream in(asked);
                std::stringstream got;
                got << in.rdbuf();
                EXPECT_EQ(got.str(), reveal ? "file://" + report.parent_path().string() : mail);
            }
            // The waiting opener ends now; its late end reports nothing more.
            write(stop, "");
            // Only the waiting case has a short patience. Waiting for exited makes sure its script
            // has really ended before the count of answers is checked.
            if (c.patience < 120s) {
                QDeadlineTimer bound(std::chrono::minutes(3));  // only against a hang
                while (!fs::exists(exited) && !bound.hasExpired()) QThread::msleep(10);
                fs::remove(exited);
            }
            // 200 ms of event processing gives a second, late answer the chance to arrive, so a
            // count of 1 shows none was sent.
            QDeadlineTimer settle(200);
            while (!settle.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            EXPECT_EQ(calls, 1);
        }
    }
    // An address that names nothing to hand over.
    LinuxSystem system;
    std::optional<bool> result;
    // A system with default paths must answer false for a text that has no scheme.
    system.openUrl("not an address", [&](bool opened) { result = opened; });
    wait(result);
    EXPECT_EQ(result, std::optional<bool>(false));
}

}  // namespace
}  // namespace platform
