// The test workers and their fault files.

#include "Platform/Image/testing/Workers.hpp"

#include <fstream>
#include <stdexcept>

#include "Platform/Image/ImageWorkers.hpp"
#include "Platform/Image/Vips.hpp"

namespace platform::fixtures {

// The path is whatever the SAKVEL_TEST_IMAGE_WORKER macro expands to in this build.
std::string testWorkerProgram() {
    return SAKVEL_TEST_IMAGE_WORKER;
}

// Replaces the process-wide worker settings: every later decode goes to the test program with this
// per-photo limit and heap choice.
void useTestWorkers(std::chrono::milliseconds limit, bool fixedHeap) {
    setImageWorkers({.executable = testWorkerProgram(), .limit = limit, .fixedHeap = fixedHeap});
}

// Gives nothing when the image library cannot be started. Vector code is switched on for this one
// decode only, and switched off before the result, empty or not, is returned.
std::optional<Image> pictureAsAWorkerMakesIt(const PictureRequest& request) {
    if (!detail::ensureVips()) return std::nullopt;
    detail::setVectorCode(true);
    std::optional<Image> picture = uprightPicture(request);
    detail::setVectorCode(false);
    return picture;
}

// Truncates any existing file and writes one marker line. The stream is checked only after
// writing, so a failed open or a failed write both throw.
void writeFaultFile(const std::string& path, WorkerFault fault) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << (fault == WorkerFault::abort ? "sakvel-ariza:abort\n" : "sakvel-ariza:hang\n");
    if (!out) throw std::runtime_error("cannot write " + path);
}

}  // namespace platform::fixtures
