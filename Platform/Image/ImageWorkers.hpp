#pragma once
// Photos are decoded in worker processes, never in the application's own: a file that
// makes a decoder crash, abort or hang costs only that photo. A worker is a small
// separate program (sakvel-goruntu-iscisi) started with posix_spawn, not a copy of the
// threaded application. There is one worker per photo in flight: each call takes an idle
// worker or starts a new one, and gives it back when its picture has arrived, so a scan
// with six photos in flight keeps six workers, started once and reused. A worker that
// dies, or takes longer than the limit on a photo, is ended and dropped: that photo gives
// no picture, and the next call starts a replacement. Workers left idle for a while
// (after a scan) are ended by a thread of the pool that runs only while there are idle
// workers; a call after that starts a fresh one.
//
// Calls may come from any number of threads at once.

#include <sys/types.h>

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "Platform/Image/Image.hpp"
#include "Platform/Image/UprightPicture.hpp"

namespace platform {

class ImageWorkers {
public:
    struct Options {
        // The worker program. Empty: decode in the calling process, without protection
        // (the way to measure what the workers cost).
        std::string executable;
        // How long one photo may take.
        std::chrono::milliseconds limit{std::chrono::seconds(60)};
        // Every heap block a worker's C library hands out is filled with one fixed byte,
        // so that a decoder reading memory it never wrote gets the same outcome every
        // time. Off (tests only): the heap is as this process's environment makes it.
        bool fixedHeap = true;
        // How long a worker may stay idle before it is ended.
        std::chrono::milliseconds idleLimit{std::chrono::seconds(30)};
    };

    explicit ImageWorkers(Options options);
    // Ends the idle workers. Calls in flight must have returned.
    ~ImageWorkers();
    ImageWorkers(const ImageWorkers&) = delete;
    ImageWorkers& operator=(const ImageWorkers&) = delete;

    // The picture of `request`, or nothing when the file gives none, or its worker died
    // or ran past the limit. When the worker program cannot be started at all, the photo
    // is decoded in this process (and this is said once on standard error), so that a
    // broken installation does not turn every photo into an unreadable one.
    std::optional<Image> decode(const PictureRequest& request);

    const Options& options() const noexcept { return options_; }
    // Workers started so far, and the process ids of those alive now (idle or busy).
    std::size_t started() const;
    std::vector<pid_t> processes() const;

    // The worker program that belongs with a program in `programFolder`: beside it (the
    // build tree's bin folder) or in ../libexec/sakvel (an installed layout). Empty when
    // there is none.
    static std::string findExecutable(const std::filesystem::path& programFolder);
    // findExecutable for the running program; when there is none, the path beside it.
    static std::string defaultExecutable();

    class Worker;

private:
    std::unique_ptr<Worker> take();
    void giveBack(std::unique_ptr<Worker> worker);
    // The idle-worker thread: ends workers idle past the limit, leaves when none is idle.
    void endIdleWorkers();
    void forgetParentsWorkers();

    const Options options_;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    // Idle workers, each with the time it was given back (the latest last).
    std::vector<std::pair<std::unique_ptr<Worker>, std::chrono::steady_clock::time_point>> idle_;
    std::vector<pid_t> busy_;
    std::size_t started_ = 0;
    std::unique_ptr<std::thread> ender_;
    bool enderRunning_ = false;
    bool closing_ = false;
    pid_t owner_;  // the process that started the workers (a forked child does not own them)
};

// The process's workers, made on first use with defaultExecutable() and a limit of 60 s.
// Callers keep the pointer for the length of a call.
std::shared_ptr<ImageWorkers> imageWorkers();
// Replaces the process's workers (tests, benchmarks): later calls use new ones; calls in
// flight finish with the old.
void setImageWorkers(ImageWorkers::Options options);

}  // namespace platform
