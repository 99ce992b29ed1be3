// Worker processes: the same pictures as decoding in process, one worker per photo in
// flight started once and reused, a worker that aborts, hangs or is killed costs only its
// photo and is replaced, and the worker program is found in the build tree and in an
// installed layout.

#include "Platform/Image/ImageWorkers.hpp"

#include <gtest/gtest.h>
#include <signal.h>
#include <vips/vips.h>
// After vips.h, which it needs.
#include <vips/vector.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <thread>

#include "Platform/Image/testing/Fixtures.hpp"
#include "Platform/Image/testing/Workers.hpp"
#include "Platform/testing/TimeLimits.hpp"

namespace platform {
namespace {

using namespace fixtures;
using namespace std::chrono_literals;
using testing::kStateLimit;
using testing::kWorkerCutOff;
using testing::kWorkLimit;
namespace fs = std::filesystem;

PictureRequest request(const std::string& path) {
    return {.path = path, .maxPixelSize = 1024, .minStoredShorterSide = 499};
}

bool alive(pid_t pid) {
    return ::kill(pid, 0) == 0;
}

// Dead, with every thread gone and its files closed, but not yet reaped by its parent
// (the pool); or gone altogether.
bool ended(pid_t pid) {
    const fs::path proc = "/proc/" + std::to_string(pid);
    std::ifstream stat(proc / "stat");
    std::string line;
    if (!std::getline(stat, line)) return true;
    const auto close = line.rfind(')');
    if (close == std::string::npos || line.size() <= close + 2 || line[close + 2] != 'Z')
        return false;
    // The main thread is a zombie once it has ended; the others may still be leaving.
    std::error_code error;
    return std::distance(fs::directory_iterator(proc / "task", error), fs::directory_iterator()) ==
           1;
}

class ImageWorkersTest : public ::testing::Test {
protected:
    void SetUp() override {
        initVips();
        writeJpeg(quadrants(1600, 1200), photo());
    }
    ImageWorkers workers(std::chrono::milliseconds limit = 60s,
                         std::chrono::milliseconds idleLimit = 30s) {
        return ImageWorkers(
            {.executable = testWorkerProgram(), .limit = limit, .idleLimit = idleLimit});
    }
    std::string photo() const { return dir.file("photo.jpg"); }
    TempDir dir;
};

// The largest difference between two pictures' samples (256 when their sizes differ).
int largestDifference(const Image& a, const Image& b) {
    if (a.width != b.width || a.height != b.height || a.channels != b.channels) return 256;
    int largest = 0;
    for (std::size_t i = 0; i < a.pixels.size(); ++i)
        largest = std::max(largest, std::abs(int{a.pixels[i]} - int{b.pixels[i]}));
    return largest;
}

TEST_F(ImageWorkersTest, WorkersGiveThePicturesOfDecodingInProcessWithTheirVectorCode) {
    solid(300, 200, {40, 50, 60}).bandjoin_const({128}).pngsave(dir.file("alpha.png").c_str());
    writeBytes(dir.file("preview.dng"), makeDng(withPreview(solid(1620, 1080, {255, 0, 0}))));
    writeBytes(dir.file("bare.dng"), makeDng(DngSpec{}));
    writeBytes(dir.file("text.jpg"), {'n', 'o', 't'});
    ImageWorkers pool = workers();
    for (const std::string name :
         {"photo.jpg", "alpha.png", "preview.dng", "bare.dng", "text.jpg", "missing.jpg"}) {
        SCOPED_TRACE(name);
        const std::optional<Image> here = pictureAsAWorkerMakesIt(request(dir.file(name)));
        const std::optional<Image> there = pool.decode(request(dir.file(name)));
        ASSERT_EQ(here.has_value(), there.has_value());
        if (!here) continue;
        EXPECT_EQ(there->width, here->width);
        EXPECT_EQ(there->height, here->height);
        EXPECT_EQ(there->channels, here->channels);
        EXPECT_TRUE(there->pixels == here->pixels);
        // Without the vector code (as this process decodes) the same picture, up to the
        // rounding of a sample.
        const std::optional<Image> plain = uprightPicture(request(dir.file(name)));
        ASSERT_TRUE(plain.has_value());
        EXPECT_LE(largestDifference(*plain, *there), 1);
    }
    // The vector code stays off in this process, which decodes on many threads.
    EXPECT_FALSE(vips_vector_isenabled());
    // One photo at a time: one worker did all of it.
    EXPECT_EQ(pool.started(), 1u);
    EXPECT_EQ(pool.processes().size(), 1u);
}

TEST_F(ImageWorkersTest, OneWorkerPerPhotoInFlightStartedOnceAndReused) {
    const std::optional<Image> expected = pictureAsAWorkerMakesIt(request(photo()));
    ASSERT_TRUE(expected.has_value());
    ImageWorkers pool = workers();
    std::atomic<int> wrong{0};
    auto round = [&] {
        std::vector<std::thread> threads;
        for (int t = 0; t < 6; ++t)
            threads.emplace_back([&] {
                for (int i = 0; i < 4; ++i) {
                    auto picture = pool.decode(request(photo()));
                    if (!picture || picture->pixels != expected->pixels) ++wrong;
                }
            });
        for (auto& t : threads) t.join();
    };
    round();
    const std::size_t afterFirst = pool.started();
    EXPECT_GE(afterFirst, 1u);
    EXPECT_LE(afterFirst, 6u);
    round();
    EXPECT_EQ(pool.started(), afterFirst);  // reused, none started again
    EXPECT_EQ(pool.processes().size(), afterFirst);
    EXPECT_EQ(wrong.load(), 0);
}

TEST_F(ImageWorkersTest, AWorkerThatAbortsOrOverrunsTheLimitCostsOnlyItsPhoto) {
    writeFaultFile(dir.file("abort.jpg"), WorkerFault::abort);
    writeFaultFile(dir.file("hang.jpg"), WorkerFault::hang);
    ImageWorkers pool = workers(kWorkerCutOff);
    ASSERT_TRUE(pool.decode(request(photo())).has_value());
    for (const char* name : {"abort.jpg", "hang.jpg"}) {
        SCOPED_TRACE(name);
        const std::size_t before = pool.started();
        const pid_t pid = pool.processes().at(0);
        const auto start = std::chrono::steady_clock::now();
        EXPECT_FALSE(pool.decode(request(dir.file(name))).has_value());
        // Cut off at the limit, before the worker's own watchdog (twice the limit) ends it.
        EXPECT_LT(std::chrono::steady_clock::now() - start, 2 * kWorkerCutOff);
        EXPECT_FALSE(alive(pid)) << "ended and reaped";
        EXPECT_TRUE(pool.processes().empty());
        // The next photo gets a new worker and decodes.
        EXPECT_TRUE(pool.decode(request(photo())).has_value());
        EXPECT_EQ(pool.started(), before + 1);
    }
}

TEST_F(ImageWorkersTest, AWorkerKilledWhileDecodingCostsOnlyItsPhoto) {
    writeFaultFile(dir.file("hang.jpg"), WorkerFault::hang);
    // A limit far beyond the wait below: only the kill can end the decode in time.
    ImageWorkers pool = workers(kWorkLimit);
    auto hung =
        std::async(std::launch::async, [&] { return pool.decode(request(dir.file("hang.jpg"))); });
    const auto give = std::chrono::steady_clock::now() + kStateLimit;
    while (pool.processes().empty() && std::chrono::steady_clock::now() < give)
        std::this_thread::sleep_for(5ms);
    ASSERT_EQ(pool.processes().size(), 1u);
    std::this_thread::sleep_for(100ms);  // let it reach the decoder
    ASSERT_EQ(::kill(pool.processes().at(0), SIGKILL), 0);
    ASSERT_EQ(hung.wait_for(kStateLimit), std::future_status::ready) << "waited for the limit";
    EXPECT_FALSE(hung.get().has_value());
    EXPECT_TRUE(pool.decode(request(photo())).has_value());
    EXPECT_EQ(pool.started(), 2u);
}

TEST_F(ImageWorkersTest, AnIdleWorkerThatDiedIsNotHandedAPhoto) {
    ImageWorkers pool = workers();
    ASSERT_TRUE(pool.decode(request(photo())).has_value());
    const pid_t pid = pool.processes().at(0);
    ASSERT_EQ(::kill(pid, SIGKILL), 0);
    const auto give = std::chrono::steady_clock::now() + kStateLimit;
    while (!ended(pid) && std::chrono::steady_clock::now() < give) std::this_thread::sleep_for(1ms);
    ASSERT_TRUE(ended(pid));
    EXPECT_TRUE(pool.decode(request(photo())).has_value());
    EXPECT_EQ(pool.started(), 2u);
}

TEST_F(ImageWorkersTest, IdleWorkersAreEndedAndReapedAndTheNextCallStartsAFreshOne) {
    // Long enough that the workers are still there when the three calls have returned.
    ImageWorkers pool = workers(60s, 2s);
    std::vector<std::thread> threads;
    std::atomic<int> failed{0};
    for (int t = 0; t < 3; ++t)
        threads.emplace_back([&] {
            if (!pool.decode(request(photo()))) ++failed;
        });
    for (auto& t : threads) t.join();
    ASSERT_EQ(failed.load(), 0);
    const std::vector<pid_t> before = pool.processes();
    ASSERT_FALSE(before.empty());
    const std::size_t started = pool.started();

    const auto give = std::chrono::steady_clock::now() + kStateLimit;
    while (!pool.processes().empty() && std::chrono::steady_clock::now() < give)
        std::this_thread::sleep_for(20ms);
    EXPECT_TRUE(pool.processes().empty());
    // Ended and reaped: not even a zombie is left of any.
    for (const pid_t pid : before) {
        while (alive(pid) && std::chrono::steady_clock::now() < give)
            std::this_thread::sleep_for(20ms);
        EXPECT_FALSE(alive(pid)) << pid;
        EXPECT_FALSE(fs::exists("/proc/" + std::to_string(pid))) << pid;
    }
    const std::optional<Image> again = pool.decode(request(photo()));
    ASSERT_TRUE(again.has_value());
    EXPECT_EQ(again->pixels, pictureAsAWorkerMakesIt(request(photo()))->pixels);
    EXPECT_EQ(pool.started(), started + 1);
}

TEST_F(ImageWorkersTest, CallsWhileIdleWorkersAreBeingEndedAllGetTheirPictures) {
    // Workers idle past a limit of 1 ms between many pairs of calls: the ending and the
    // calls cross all the time, and no call may lose its worker to it.
    const std::optional<Image> expected = pictureAsAWorkerMakesIt(request(photo()));
    ASSERT_TRUE(expected.has_value());
    ImageWorkers pool = workers(60s, 1ms);
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 6; ++i) {
                auto picture = pool.decode(request(photo()));
                if (!picture || picture->pixels != expected->pixels) ++wrong;
                std::this_thread::sleep_for((i + t) % 2 ? 20ms : 0ms);
            }
        });
    for (auto& t : threads) t.join();
    EXPECT_EQ(wrong.load(), 0);
    EXPECT_GT(pool.started(), 1u);  // some were ended on the way and replaced
}

TEST_F(ImageWorkersTest, TheWorkerProgramIsFoundInTheBuildTreeAndInAnInstalledLayout) {
    const fs::path bin = fs::path(testWorkerProgram()).parent_path();
    const std::string built = ImageWorkers::findExecutable(bin);
    ASSERT_EQ(built, (bin / "sakvel-goruntu-iscisi").string());

    // prefix/bin/<program> with prefix/libexec/sakvel/sakvel-goruntu-iscisi
    fs::create_directories(dir.path() / "bin");
    fs::create_directories(dir.path() / "libexec" / "sakvel");
    EXPECT_EQ(ImageWorkers::findExecutable(dir.path() / "bin"), "");
    const fs::path installed = dir.path() / "libexec" / "sakvel" / "sakvel-goruntu-iscisi";
    fs::copy_file(built, installed);
    EXPECT_EQ(ImageWorkers::findExecutable(dir.path() / "bin"), installed.string());

    // The installed program decodes; a fault file is only an unreadable file to it.
    writeFaultFile(dir.file("abort.jpg"), WorkerFault::abort);
    ImageWorkers pool({.executable = ImageWorkers::findExecutable(dir.path() / "bin")});
    EXPECT_TRUE(pool.decode(request(photo())).has_value());
    EXPECT_FALSE(pool.decode(request(dir.file("abort.jpg"))).has_value());
    EXPECT_EQ(pool.started(), 1u);
}

TEST_F(ImageWorkersTest, AProgramThatCannotBeStartedDecodesInProcess) {
    ImageWorkers pool({.executable = dir.file("no-such-worker")});
    const auto picture = pool.decode(request(photo()));
    ASSERT_TRUE(picture.has_value());
    EXPECT_EQ(picture->width, 1024);
    EXPECT_EQ(pool.started(), 0u);
}

}  // namespace
}  // namespace platform
