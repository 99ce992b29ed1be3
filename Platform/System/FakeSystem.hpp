#pragma once
// A System whose facts are plain fields, for tests and for the facts file: every
// fact is what the fields say, and actions are recorded instead of performed.

#include "Platform/System/System.hpp"

#include <map>
#include <mutex>
#include <vector>

namespace platform {

class FakeSystem : public System {
public:
    std::map<std::string, std::string, std::less<>> texts;      // controlText entries
    std::map<std::string, std::int64_t, std::less<>> integers;  // controlInteger entries
    OsVersion os{};
    std::uint64_t memory = 0;
    // Available bytes for every folder; nothing = cannot be read.
    std::optional<std::uint64_t> available;
    // The power source; tests that change it while other threads read it use setPower.
    std::optional<std::string> power;
    // Volumes by the folder they are mounted at; an item lies on the volume of the longest
    // of these folders that contains it, and on none when no folder contains it.
    std::map<std::filesystem::path, Volume> volumes;
    bool canKeepAwake = true;
    bool actionsSucceed = true;
    // Why a move to the Trash failed, while actions do not succeed.
    std::string trashFailure = "Permission denied";
    // Whether a file manager shows items and whether a program takes URLs; false: as on a
    // desktop without one. The answer comes at once.
    bool fileManagerShows = true;
    bool urlsOpen = true;
    std::optional<std::string> version;
    std::optional<std::filesystem::path> resources;
    std::filesystem::path executable;
    std::map<std::string, std::filesystem::path, std::less<>> applications;

    // What the actions were asked to do, in order.
    std::vector<std::filesystem::path> trashed, revealed;
    mutable std::vector<std::filesystem::path> availableAsked;
    std::vector<std::string> opened;
    int activeKeepAwakes() const;
    // The reasons of every keep-awake begun so far, in order.
    std::vector<std::string> keepAwakeReasons() const;
    // Sets `power` under the fake's lock, so a reader on another thread sees no race.
    void setPower(std::optional<std::string> source);
    // Reports a mounted volume to every live watch, on the calling thread.
    void mount(const std::string& name);

    std::optional<std::string> controlText(std::string_view name) const override;
    std::optional<std::int64_t> controlInteger(std::string_view name) const override;
    OsVersion osVersion() const override { return os; }
    std::uint64_t physicalMemory() const override { return memory; }
    std::optional<std::uint64_t> availableBytes(const std::filesystem::path& folder) const override;
    std::optional<Volume> volumeOf(const std::filesystem::path& item) const override;
    std::optional<std::string> powerSource() const override;
    std::unique_ptr<Activity> keepAwake(const std::string& reason) override;
    std::unique_ptr<Watch> watchMounts(std::function<void(const std::string&)> onMount) override;
    Trashed moveToTrash(const std::filesystem::path& item) override;
    void revealInFileManager(const std::filesystem::path& item, Opened done) override;
    void openUrl(const std::string& url, Opened done) override;
    std::optional<std::string> appVersion() const override { return version; }
    std::optional<std::filesystem::path> resourcesFolder() const override { return resources; }
    std::filesystem::path executableFolder() const override { return executable; }
    std::optional<std::filesystem::path> applicationFor(std::string_view bundleId) const override;

private:
    struct Shared;
    std::shared_ptr<Shared> shared_;

public:
    FakeSystem();
    ~FakeSystem() override;
};

}  // namespace platform
