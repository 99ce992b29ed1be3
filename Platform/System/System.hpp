#pragma once
// The machine facts and desktop actions the application needs from the operating
// system, behind one small interface: a Linux implementation reports this machine,
// a fake stands in for tests. The process holds one current instance.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

struct OsVersion {
    int major = 0;
    int minor = 0;
    int patch = 0;
};

// A running activity (keep-awake); it ends when the object is destroyed.
class Activity {
public:
    virtual ~Activity() = default;
};

// A running watch (mounted volumes); it stops when the object is destroyed.
class Watch {
public:
    virtual ~Watch() = default;
};

// The volume holding an item, as the user knows it.
struct Volume {
    std::optional<std::string> name;  // the volume's own name (its label); nothing when it has none
    std::optional<bool> internal;     // built into the machine; nothing when unknown
};

// Power source texts, as the power-source information names them.
inline constexpr std::string_view kBatteryPower = "Battery Power";
inline constexpr std::string_view kAcPower = "AC Power";

class System {
public:
    virtual ~System() = default;

    // Named system-control entries. Known names: "machdep.cpu.brand_string" (text,
    // the processor's name) and "hw.optional.arm64" (integer, 1 on a 64-bit ARM
    // processor). An entry the machine does not have gives nothing.
    virtual std::optional<std::string> controlText(std::string_view name) const = 0;
    virtual std::optional<std::int64_t> controlInteger(std::string_view name) const = 0;

    virtual OsVersion osVersion() const = 0;
    // Physical memory in bytes.
    virtual std::uint64_t physicalMemory() const = 0;
    // Bytes available to this user on the volume of an existing folder.
    virtual std::optional<std::uint64_t> availableBytes(
        const std::filesystem::path& folder) const = 0;
    // The volume that holds an existing item; nothing when the item does not exist or
    // its volume cannot be read.
    virtual std::optional<Volume> volumeOf(const std::filesystem::path& item) const = 0;
    // The providing power source: kBatteryPower or kAcPower; nothing when unknown.
    virtual std::optional<std::string> powerSource() const = 0;

    // Keeps the machine from idle sleep while the returned object lives; nothing
    // when the machine offers no way to do so.
    virtual std::unique_ptr<Activity> keepAwake(const std::string& reason) = 0;
    // Calls onMount with the volume's name (the last component of its mount point)
    // for every volume mounted while the returned object lives. The call comes on
    // the watch's own thread; the caller hands it over to its own thread.
    virtual std::unique_ptr<Watch> watchMounts(std::function<void(const std::string&)> onMount) = 0;

    // What became of a move to the Trash: true when the item moved; else the system's
    // description of why it did not.
    struct Trashed {
        bool moved = false;
        std::string failure;
        explicit operator bool() const { return moved; }
    };
    // Moves an item to the user's Trash.
    virtual Trashed moveToTrash(const std::filesystem::path& item) = 0;
    // The desktop actions report whether a program took them through `done`, called once
    // on the calling thread (whose event loop runs), at once or later: a desktop without a
    // program for the kind of address is found out only after the attempt.
    using Opened = std::function<void(bool opened)>;
    // Shows an item selected in the file manager, else opens the folder holding it.
    virtual void revealInFileManager(const std::filesystem::path& item, Opened done) = 0;
    // Opens a URL (web page, mail message, folder) with the user's program for it.
    virtual void openUrl(const std::string& url, Opened done) = 0;

    // The application's short version text; nothing for an unversioned build.
    virtual std::optional<std::string> appVersion() const = 0;
    // The application's resources folder in an installed layout; nothing otherwise.
    virtual std::optional<std::filesystem::path> resourcesFolder() const = 0;
    // The folder of the running executable, symbolic links resolved.
    virtual std::filesystem::path executableFolder() const = 0;
    // Where the application registered for a bundle identifier is installed.
    virtual std::optional<std::filesystem::path> applicationFor(
        std::string_view bundleId) const = 0;
};

// The process's current instance: made on first use by makeDefaultSystem().
System& system();
// Replaces the current instance (tests); returns the previous one.
std::unique_ptr<System> setSystem(std::unique_ptr<System> replacement);

// This machine's real facts; when the environment variable SAKVEL_FACTS_FILE names
// a readable facts file, its facts take the place of the real ones.
std::unique_ptr<System> makeDefaultSystem();

}  // namespace platform
