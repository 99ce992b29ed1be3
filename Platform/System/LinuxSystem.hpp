#pragma once
// This machine's facts as Linux keeps them: /proc for the processor, the mount
// table and the executable, uname for the kernel, statvfs for free space,
// /sys/class/power_supply for the power source; systemd-logind over D-Bus keeps
// the machine awake; freedesktop trash, FileManager1 and xdg-open for the desktop (an
// address counts as opened only when xdg-open found a program for it).

#include "Platform/System/System.hpp"

#include <chrono>
#include <map>
#include <vector>

namespace platform {

class LinuxSystem : public System {
public:
    // Where the facts are read; tests point them at prepared folders.
    struct Paths {
        std::filesystem::path proc = "/proc";
        std::filesystem::path powerSupply = "/sys/class/power_supply";
        std::filesystem::path sys = "/sys";
        std::filesystem::path diskLabels = "/dev/disk/by-label";
        // Empty: the folder of /proc/self/exe.
        std::filesystem::path executableFolder;
        // The desktop's opener of URLs and folders (found on PATH when it has no slash).
        std::string opener = "xdg-open";
        // An opener still running after this long waits for the program it started: the
        // address counts as opened.
        std::chrono::milliseconds openerPatience{5000};
    };

    LinuxSystem();
    explicit LinuxSystem(Paths paths);

    std::optional<std::string> controlText(std::string_view name) const override;
    std::optional<std::int64_t> controlInteger(std::string_view name) const override;
    OsVersion osVersion() const override;
    std::uint64_t physicalMemory() const override;
    std::optional<std::uint64_t> availableBytes(const std::filesystem::path& folder) const override;
    std::optional<Volume> volumeOf(const std::filesystem::path& item) const override;
    std::optional<std::string> powerSource() const override;
    std::unique_ptr<Activity> keepAwake(const std::string& reason) override;
    std::unique_ptr<Watch> watchMounts(std::function<void(const std::string&)> onMount) override;
    Trashed moveToTrash(const std::filesystem::path& item) override;
    void revealInFileManager(const std::filesystem::path& item, Opened done) override;
    void openUrl(const std::string& url, Opened done) override;
    std::optional<std::string> appVersion() const override;
    std::optional<std::filesystem::path> resourcesFolder() const override;
    std::filesystem::path executableFolder() const override;
    std::optional<std::filesystem::path> applicationFor(std::string_view bundleId) const override;

    // The pieces that read text, open for tests.
    // The processor's name from /proc/cpuinfo text; empty when it names none.
    static std::string processorName(std::string_view cpuinfo);
    // "6.1.0-18-amd64" -> 6.1.0.
    static OsVersion parseRelease(std::string_view release);
    // Mount points of /proc/self/mountinfo text, each as often as it is mounted.
    static std::map<std::string, int> mountPoints(std::string_view mountinfo);
    // Names of the volumes whose mount count grew from before to after.
    static std::vector<std::string> newVolumes(const std::map<std::string, int>& before,
                                               const std::map<std::string, int>& after);
    // The mount that holds an absolute path without links in it: the longest mount point
    // containing it, the latest such mount when several share that point.
    struct Mount {
        std::string point;
        std::string device;  // "major:minor"
    };
    static std::optional<Mount> mountOf(std::string_view mountinfo,
                                        const std::filesystem::path& item);
    // The power source that a power_supply folder describes.
    static std::string powerSourceIn(const std::filesystem::path& powerSupply);

private:
    Paths paths_;
};

}  // namespace platform
