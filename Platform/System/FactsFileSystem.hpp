#pragma once
// A System that answers the facts named in a small text file and asks another
// System for everything else. Lets one end-to-end run see a chosen machine.
//
// The file holds "key = value" lines; blank lines and lines starting with "#" are
// skipped. Keys:
//   processor = <text>                   "machdep.cpu.brand_string"
//   arm64 = <integer>                    "hw.optional.arm64"
//   os = <major>.<minor>[.<patch>]
//   memory = <bytes>
//   available = <bytes>                  for every folder
//   power = Battery Power | AC Power
//   application <bundle id> = <path>     an installed application

#include "Platform/System/System.hpp"

#include <map>

namespace platform {

class FactsFileSystem : public System {
public:
    struct Facts {
        std::optional<std::string> processor;
        std::optional<std::int64_t> arm64;
        std::optional<OsVersion> os;
        std::optional<std::uint64_t> memory;
        std::optional<std::uint64_t> available;
        std::optional<std::string> power;
        std::map<std::string, std::filesystem::path, std::less<>> applications;
    };

    // Reads the facts; on a line it cannot read, nothing and *error says which.
    static std::optional<Facts> parse(std::string_view text, std::string* error);

    FactsFileSystem(Facts facts, std::unique_ptr<System> base);

    std::optional<std::string> controlText(std::string_view name) const override;
    std::optional<std::int64_t> controlInteger(std::string_view name) const override;
    OsVersion osVersion() const override;
    std::uint64_t physicalMemory() const override;
    std::optional<std::uint64_t> availableBytes(const std::filesystem::path& folder) const override;
    std::optional<Volume> volumeOf(const std::filesystem::path& item) const override {
        return base_->volumeOf(item);
    }
    std::optional<std::string> powerSource() const override;
    std::unique_ptr<Activity> keepAwake(const std::string& reason) override {
        return base_->keepAwake(reason);
    }
    std::unique_ptr<Watch> watchMounts(std::function<void(const std::string&)> onMount) override {
        return base_->watchMounts(std::move(onMount));
    }
    Trashed moveToTrash(const std::filesystem::path& item) override {
        return base_->moveToTrash(item);
    }
    void revealInFileManager(const std::filesystem::path& item, Opened done) override {
        base_->revealInFileManager(item, std::move(done));
    }
    void openUrl(const std::string& url, Opened done) override {
        base_->openUrl(url, std::move(done));
    }
    std::optional<std::string> appVersion() const override { return base_->appVersion(); }
    std::optional<std::filesystem::path> resourcesFolder() const override {
        return base_->resourcesFolder();
    }
    std::filesystem::path executableFolder() const override { return base_->executableFolder(); }
    std::optional<std::filesystem::path> applicationFor(std::string_view bundleId) const override;

private:
    Facts facts_;
    std::unique_ptr<System> base_;
};

}  // namespace platform
