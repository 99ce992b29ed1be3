// The image worker: a small program that decodes photos for the application, one at a
// time, so that a file that crashes or hangs a decoder ends only this process. It reads
// requests from descriptor 3 until the application closes it (see WorkerProtocol.hpp).
//
//   sakvel-goruntu-iscisi <seconds>
//
// <seconds> is the worker's own watchdog for one photo: should the application be gone
// while a decoder hangs, the worker still ends.

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "Platform/Image/UprightPicture.hpp"
#include "Platform/Image/Vips.hpp"
#include "Platform/Image/WorkerProtocol.hpp"

#ifdef SAKVEL_IMAGE_WORKER_FAULTS
#include <fcntl.h>

#include <cstring>
#endif

namespace {

using namespace platform::detail::worker;

#ifdef SAKVEL_IMAGE_WORKER_FAULTS
// Test builds only: a file that begins with "sakvel-ariza:abort" aborts this process and
// one that begins with "sakvel-ariza:hang" never returns, standing for decoders that do.
void faultHook(const std::string& path) {
    char head[32] = {};
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return;
    const ssize_t n = ::read(fd, head, sizeof head - 1);
    ::close(fd);
    if (n <= 0) return;
    if (std::strncmp(head, "sakvel-ariza:abort", 18) == 0) std::abort();
    if (std::strncmp(head, "sakvel-ariza:hang", 17) == 0)
        for (;;) ::pause();
}
#endif

bool answer(const std::optional<platform::Image>& picture) {
    if (!picture || !picture->valid()) return sendAll(kChannel, &kNone, sizeof kNone);
    const std::int32_t header[3] = {picture->width, picture->height, picture->channels};
    return sendAll(kChannel, &kPicture, sizeof kPicture) &&
           sendAll(kChannel, header, sizeof header) &&
           sendAll(kChannel, picture->pixels.data(), picture->pixels.size());
}

}  // namespace

int main(int argc, char** argv) {
    const unsigned watchdog =
        argc > 1 ? static_cast<unsigned>(std::strtoul(argv[1], nullptr, 10)) : 0;
    if (!platform::detail::ensureVips()) return 2;
    // The image library's run-time generated vector code, off in every process that may
    // resize on several threads at once (freeing it there corrupts the heap), is safe in
    // this one: it decodes one photo at a time, one pipeline after the other. It makes the
    // vertical Lanczos pass about ten times cheaper, and the same pixels.
    platform::detail::setVectorCode(true);
    for (;;) {
        std::uint32_t length = 0;
        if (receiveAll(kChannel, &length, sizeof length) != Received::all) break;
        if (length > kMaxPathBytes) return 3;
        platform::PictureRequest request;
        request.path.resize(length);
        std::int32_t sizes[2] = {};
        if (receiveAll(kChannel, request.path.data(), length) != Received::all ||
            receiveAll(kChannel, sizes, sizeof sizes) != Received::all)
            return 3;
        request.maxPixelSize = sizes[0];
        request.minStoredShorterSide = sizes[1];
#ifdef SAKVEL_IMAGE_WORKER_FAULTS
        faultHook(request.path);
#endif
        ::alarm(watchdog);
        const std::optional<platform::Image> picture = platform::uprightPicture(request);
        ::alarm(0);
        if (!answer(picture)) break;
    }
    vips_shutdown();
    return 0;
}

#if defined(__SANITIZE_THREAD__)
// libvips and GLib are not built for ThreadSanitizer and synchronise through futexes it
// cannot see; memory functions called from them are left out of race detection.
extern "C" const char* __tsan_default_options() {
    return "ignore_noninstrumented_modules=1";
}
#endif
