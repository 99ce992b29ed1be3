// The worker pool: spawning, the request and reply over a socket pair, the limit, and
// ending workers that failed.

#include "Platform/Image/ImageWorkers.hpp"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <system_error>
#include <thread>

#include "Platform/Image/WorkerProtocol.hpp"

extern char** environ;

namespace platform {

namespace fs = std::filesystem;
using namespace detail::worker;

namespace {

constexpr const char* kProgram = "sakvel-goruntu-iscisi";

// The worker's environment: ours, with the C library's heap made to fill every block it
// hands out with one fixed byte (no per-thread cache that would skip the filling, no
// moving threshold for mapped blocks), so that a decoder reading memory it never wrote
// sees the same bytes every time, whatever this process's environment says.
std::vector<std::string> workerEnvironment(bool fixedHeap) {
    std::vector<std::string> env;
    for (char** e = environ; e && *e; ++e) {
        const std::string_view entry(*e);
        if (fixedHeap &&
            (entry.starts_with("MALLOC_PERTURB_=") || entry.starts_with("GLIBC_TUNABLES=")))
            continue;
        env.emplace_back(entry);
    }
    if (fixedHeap)
        env.emplace_back(
            "GLIBC_TUNABLES=glibc.malloc.tcache_count=0:glibc.malloc.perturb=165:"
            "glibc.malloc.mmap_threshold=131072");
    return env;
}

void reap(pid_t pid) {
    while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
}

}  // namespace

// One worker process and the application's end of its socket.
class ImageWorkers::Worker {
public:
    // Starts the program; nullptr when it cannot be started.
    static std::unique_ptr<Worker> start(const Options& options) {
        int pair[2];
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) return nullptr;
        // The child's end goes to descriptor 3; keep it off the low numbers so the
        // duplication really happens (and clears close-on-exec).
        int child = ::fcntl(pair[1], F_DUPFD_CLOEXEC, 10);
        ::close(pair[1]);
        if (child < 0) {
            ::close(pair[0]);
            return nullptr;
        }
        // Room for a whole picture in flight (the system may grant less).
        const int buffer = 4 << 20;
        ::setsockopt(pair[0], SOL_SOCKET, SO_RCVBUF, &buffer, sizeof buffer);
        ::setsockopt(child, SOL_SOCKET, SO_SNDBUF, &buffer, sizeof buffer);

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_adddup2(&actions, child, kChannel);
        posix_spawn_file_actions_addclosefrom_np(&actions, kChannel + 1);
        // Default signal handling and nothing blocked, whatever this thread has set.
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        sigset_t none, all;
        sigemptyset(&none);
        sigfillset(&all);
        posix_spawnattr_setsigmask(&attributes, &none);
        posix_spawnattr_setsigdefault(&attributes, &all);
        // A process group of its own: a Ctrl-C or hang-up meant for the application (which
        // ends it in order) does not kill the photos in flight first. A worker ends when
        // its socket closes, whatever ends the application.
        posix_spawnattr_setpgroup(&attributes, 0);
        posix_spawnattr_setflags(
            &attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP);

        // The worker's own watchdog: well past the limit, so it only matters when this
        // process is gone.
        const auto watchdog =
            std::chrono::duration_cast<std::chrono::seconds>(options.limit).count() * 2 + 10;
        std::vector<std::string> args = {options.executable, std::to_string(watchdog)};
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        std::vector<std::string> env = workerEnvironment(options.fixedHeap);
        std::vector<char*> envp;
        for (auto& e : env) envp.push_back(e.data());
        envp.push_back(nullptr);

        pid_t pid = 0;
        const int rc = ::posix_spawn(&pid, options.executable.c_str(), &actions, &attributes,
                                     argv.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attributes);
        ::close(child);
        if (rc != 0) {
            ::close(pair[0]);
            return nullptr;
        }
        return std::unique_ptr<Worker>(new Worker(pid, pair[0]));
    }

    ~Worker() {
        if (::getpid() != owner_) {
            // Inherited by a forked child: the worker belongs to the parent.
            ::close(fd_);
            return;
        }
        if (kill_) ::kill(pid_, SIGKILL);
        ::close(fd_);  // an idle worker ends when its socket closes
        if (!kill_) {
            // Give it a moment to end on its own, then make sure.
            for (int i = 0; i < 200; ++i) {
                const pid_t done = ::waitpid(pid_, nullptr, WNOHANG);
                if (done == pid_ || (done < 0 && errno != EINTR)) return;
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
            ::kill(pid_, SIGKILL);
        }
        reap(pid_);
    }

    pid_t pid() const noexcept { return pid_; }

    // True while the worker is alive and has nothing to say: an idle worker that has
    // been killed (by the system running out of memory, by a user) is not handed a photo.
    bool healthy() const {
        pollfd state{.fd = fd_, .events = POLLIN, .revents = 0};
        return ::poll(&state, 1, 0) == 0;
    }

    // The worker's answer to `request`, or the worker failed (`lost` is set; it is then
    // killed when destroyed).
    std::optional<Image> run(const PictureRequest& request, std::chrono::milliseconds limit) {
        const Clock::time_point deadline = Clock::now() + limit;
        const auto length = static_cast<std::uint32_t>(request.path.size());
        const std::int32_t sizes[2] = {request.maxPixelSize, request.minStoredShorterSide};
        if (length > kMaxPathBytes) return std::nullopt;  // no such file; the worker is fine
        if (!sendAll(fd_, &length, sizeof length) || !sendAll(fd_, request.path.data(), length) ||
            !sendAll(fd_, sizes, sizeof sizes))
            return fail();
        std::uint32_t status = 0;
        if (receiveAll(fd_, &status, sizeof status, &deadline) != Received::all) return fail();
        if (status == kNone) return std::nullopt;
        std::int32_t header[3] = {};
        if (status != kPicture ||
            receiveAll(fd_, header, sizeof header, &deadline) != Received::all)
            return fail();
        Image picture;
        picture.width = header[0];
        picture.height = header[1];
        picture.channels = header[2];
        if (picture.width <= 0 || picture.height <= 0 || picture.width > kMaxSide ||
            picture.height > kMaxSide || (picture.channels != 3 && picture.channels != 4))
            return fail();
        picture.pixels.resize(picture.rowBytes() * static_cast<std::size_t>(picture.height));
        if (receiveAll(fd_, picture.pixels.data(), picture.pixels.size(), &deadline) !=
            Received::all)
            return fail();
        return picture;
    }

    bool lost() const noexcept { return kill_; }
    // Marks the worker as failed: it is killed when destroyed.
    std::nullopt_t fail() {
        kill_ = true;
        return std::nullopt;
    }

private:
    Worker(pid_t pid, int fd) : pid_(pid), fd_(fd), owner_(::getpid()) {}

    pid_t pid_;
    int fd_;
    pid_t owner_;
    bool kill_ = false;
};

ImageWorkers::ImageWorkers(Options options) : options_(std::move(options)), owner_(::getpid()) {}

ImageWorkers::~ImageWorkers() {
    std::unique_lock<std::mutex> lock(mutex_);
    if (::getpid() != owner_) {
        forgetParentsWorkers();
        return;
    }
    closing_ = true;
    changed_.notify_all();
    std::unique_ptr<std::thread> ender = std::move(ender_);
    lock.unlock();
    if (ender) ender->join();
    // The idle workers end with their members.
}

void ImageWorkers::forgetParentsWorkers() {
    // A forked child: the workers and the thread ending them are the parent's. Drop the
    // workers (closing only our copies of their sockets) and start our own.
    idle_.clear();
    busy_.clear();
    (void)ender_.release();  // no such thread runs here: never joined
    enderRunning_ = false;
    owner_ = ::getpid();
}

void ImageWorkers::endIdleWorkers() {
    std::unique_lock<std::mutex> lock(mutex_);
    while (!closing_ && !idle_.empty()) {
        // The worker idle longest is the first.
        const auto due = idle_.front().second + options_.idleLimit;
        if (std::chrono::steady_clock::now() < due) {
            changed_.wait_until(lock, due);
            continue;
        }
        // Taken out under the lock, so a call that comes now starts a new worker instead
        // of getting one that is being ended.
        const auto now = std::chrono::steady_clock::now();
        std::vector<std::unique_ptr<Worker>> expired;
        while (!idle_.empty() && idle_.front().second + options_.idleLimit <= now) {
            expired.push_back(std::move(idle_.front().first));
            idle_.erase(idle_.begin());
        }
        lock.unlock();
        expired.clear();  // each ends when its socket closes, and is reaped
        lock.lock();
    }
    enderRunning_ = false;
}

std::unique_ptr<ImageWorkers::Worker> ImageWorkers::take() {
    std::vector<std::unique_ptr<Worker>> dead;  // ended outside the lock
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (::getpid() != owner_) forgetParentsWorkers();
        while (!idle_.empty()) {
            // The one given back last: the others keep idling towards their end.
            std::unique_ptr<Worker> worker = std::move(idle_.back().first);
            idle_.pop_back();
            if (worker->healthy()) {
                busy_.push_back(worker->pid());
                return worker;
            }
            worker->fail();
            dead.push_back(std::move(worker));
        }
    }
    std::unique_ptr<Worker> worker = Worker::start(options_);
    if (worker) {
        std::lock_guard<std::mutex> lock(mutex_);
        ++started_;
        busy_.push_back(worker->pid());
    }
    return worker;
}

void ImageWorkers::giveBack(std::unique_ptr<Worker> worker) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        busy_.erase(std::remove(busy_.begin(), busy_.end(), worker->pid()), busy_.end());
        if (!worker->lost() && !closing_) {
            idle_.emplace_back(std::move(worker), std::chrono::steady_clock::now());
            if (!enderRunning_) {
                // The previous thread has left its loop (or there was none): join it, then
                // start one for this idle spell.
                if (ender_) ender_->join();
                ender_.reset();
                try {
                    ender_ = std::make_unique<std::thread>([this] { endIdleWorkers(); });
                    enderRunning_ = true;
                } catch (const std::system_error&) {
                    // No thread to be had: the workers idle until the next call or the end.
                }
            }
            return;
        }
    }
    worker.reset();  // killed and reaped, outside the lock
}

std::optional<Image> ImageWorkers::decode(const PictureRequest& request) {
    if (options_.executable.empty()) return uprightPicture(request);
    std::unique_ptr<Worker> worker = take();
    if (!worker) {
        static std::once_flag said;
        std::call_once(said, [&] {
            std::fprintf(stderr,
                         "sakvel: the image worker %s cannot be started; decoding in process\n",
                         options_.executable.c_str());
        });
        return uprightPicture(request);
    }
    std::optional<Image> picture = worker->run(request, options_.limit);
    giveBack(std::move(worker));  // a lost worker is killed and reaped here
    return picture;
}

std::size_t ImageWorkers::started() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return started_;
}

std::vector<pid_t> ImageWorkers::processes() const {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<pid_t> pids = busy_;
    for (const auto& [worker, since] : idle_) pids.push_back(worker->pid());
    return pids;
}

std::string ImageWorkers::findExecutable(const fs::path& programFolder) {
    for (const fs::path& candidate :
         {programFolder / kProgram, programFolder / ".." / "libexec" / "sakvel" / kProgram}) {
        if (::access(candidate.c_str(), X_OK) == 0 && fs::is_regular_file(candidate))
            return fs::weakly_canonical(candidate).string();
    }
    return {};
}

std::string ImageWorkers::defaultExecutable() {
    std::error_code error;
    const fs::path program = fs::read_symlink("/proc/self/exe", error);
    if (error) return kProgram;
    std::string found = findExecutable(program.parent_path());
    // Not found: the place it belongs, so that the failure to start it names it.
    return found.empty() ? (program.parent_path() / kProgram).string() : found;
}

namespace {

std::mutex& globalMutex() {
    static std::mutex m;
    return m;
}

std::shared_ptr<ImageWorkers>& global() {
    static std::shared_ptr<ImageWorkers> workers;
    return workers;
}

}  // namespace

std::shared_ptr<ImageWorkers> imageWorkers() {
    std::lock_guard<std::mutex> lock(globalMutex());
    if (!global())
        global() = std::make_shared<ImageWorkers>(
            ImageWorkers::Options{.executable = ImageWorkers::defaultExecutable()});
    return global();
}

void setImageWorkers(ImageWorkers::Options options) {
    auto workers = std::make_shared<ImageWorkers>(std::move(options));
    std::lock_guard<std::mutex> lock(globalMutex());
    global().swap(workers);
    // The old workers end here, or with the last call still using them.
}

}  // namespace platform
