// The fake System: facts from fields, actions recorded, mounts reported on demand.

#include "Platform/System/FakeSystem.hpp"

namespace platform {

// Kept behind a shared_ptr so the release deleters of activities and watches can still reach it
// after the FakeSystem is gone; the mutex guards these fields and the power field.
struct FakeSystem::Shared {
    std::mutex mutex;
    int awake = 0;
    std::vector<std::string> reasons;
    int nextWatch = 0;
    std::map<int, std::function<void(const std::string&)>> watches;
};

namespace {

class FakeActivity : public Activity {
public:
    explicit FakeActivity(std::shared_ptr<void> release) : release_(std::move(release)) {}

private:
    std::shared_ptr<void> release_;
};

class FakeWatch : public Watch {
public:
    explicit FakeWatch(std::shared_ptr<void> release) : release_(std::move(release)) {}

private:
    std::shared_ptr<void> release_;
};

}  // namespace

FakeSystem::FakeSystem() : shared_(std::make_shared<Shared>()) {}
FakeSystem::~FakeSystem() = default;

std::optional<std::string> FakeSystem::controlText(std::string_view name) const {
    auto it = texts.find(name);
    if (it == texts.end()) return std::nullopt;
    return it->second;
}

std::optional<std::int64_t> FakeSystem::controlInteger(std::string_view name) const {
    auto it = integers.find(name);
    if (it == integers.end()) return std::nullopt;
    return it->second;
}

// Records each folder asked about, in order, then gives the same answer for every folder.
std::optional<std::uint64_t> FakeSystem::availableBytes(const std::filesystem::path& folder) const {
    availableAsked.push_back(folder);
    return available;
}

// Picks the longest mount folder that is the item or an ancestor of it, both normalized first. The
// check after starts_with needs a slash boundary: "/media/a" contains "/media/a/x" but not
// "/media/ab", while a folder ending in "/", such as "/", contains everything below it.
std::optional<Volume> FakeSystem::volumeOf(const std::filesystem::path& item) const {
    const auto text = item.lexically_normal().generic_string();
    std::optional<Volume> found;
    std::size_t longest = 0;
    for (const auto& [point, volume] : volumes) {
        const auto p = point.lexically_normal().generic_string();
        const bool inside =
            text == p || (text.starts_with(p) && (p.ends_with('/') || text[p.size()] == '/'));
        if (inside && (!found || p.size() > longest)) {
            found = volume;
            longest = p.size();
        }
    }
    return found;
}

int FakeSystem::activeKeepAwakes() const {
    std::lock_guard lock(shared_->mutex);
    return shared_->awake;
}

std::vector<std::string> FakeSystem::keepAwakeReasons() const {
    std::lock_guard lock(shared_->mutex);
    return shared_->reasons;
}

std::optional<std::string> FakeSystem::powerSource() const {
    std::lock_guard lock(shared_->mutex);
    return power;
}

void FakeSystem::setPower(std::optional<std::string> source) {
    std::lock_guard lock(shared_->mutex);
    power = std::move(source);
}

// canKeepAwake is read without the lock. Each accepted call adds one to the live count and appends
// its reason; destroying the returned activity runs the deleter below, which lowers the count but
// keeps the reason.
std::unique_ptr<Activity> FakeSystem::keepAwake(const std::string& reason) {
    if (!canKeepAwake) return nullptr;
    auto shared = shared_;
    {
        std::lock_guard lock(shared->mutex);
        ++shared->awake;
        shared->reasons.push_back(reason);
    }
    // A null shared_ptr with a custom deleter: the deleter still runs when the last copy is
    // dropped, which is when the activity is destroyed.
    auto release = std::shared_ptr<void>(nullptr, [shared](void*) {
        std::lock_guard lock(shared->mutex);
        --shared->awake;
    });
    return std::make_unique<FakeActivity>(std::move(release));
}

// Ids come from a counter and are never reused, so releasing one watch cannot erase a later one.
std::unique_ptr<Watch> FakeSystem::watchMounts(std::function<void(const std::string&)> onMount) {
    auto shared = shared_;
    int id = 0;
    {
        std::lock_guard lock(shared->mutex);
        id = shared->nextWatch++;
        shared->watches.emplace(id, std::move(onMount));
    }
    auto release = std::shared_ptr<void>(nullptr, [shared, id](void*) {
        std::lock_guard lock(shared->mutex);
        shared->watches.erase(id);
    });
    return std::make_unique<FakeWatch>(std::move(release));
}

// Copies the callbacks under the lock and calls them after releasing it, so a callback may begin
// or end a watch without deadlocking; a watch ended during these calls may still be called this
// once.
void FakeSystem::mount(const std::string& name) {
    std::vector<std::function<void(const std::string&)>> calls;
    {
        std::lock_guard lock(shared_->mutex);
        for (const auto& [id, call] : shared_->watches) calls.push_back(call);
    }
    for (const auto& call : calls) call(name);
}

// Every attempt is recorded, failed or not; a success carries an empty message.
System::Trashed FakeSystem::moveToTrash(const std::filesystem::path& item) {
    trashed.push_back(item);
    if (actionsSucceed) return {true, {}};
    return {false, trashFailure};
}

// done is called at once on this thread, true only when both actionsSucceed and fileManagerShows
// hold.
void FakeSystem::revealInFileManager(const std::filesystem::path& item, Opened done) {
    revealed.push_back(item);
    if (done) done(actionsSucceed && fileManagerShows);
}

void FakeSystem::openUrl(const std::string& url, Opened done) {
    opened.push_back(url);
    if (done) done(actionsSucceed && urlsOpen);
}

std::optional<std::filesystem::path> FakeSystem::applicationFor(std::string_view bundleId) const {
    auto it = applications.find(bundleId);
    if (it == applications.end()) return std::nullopt;
    return it->second;
}

}  // namespace platform
