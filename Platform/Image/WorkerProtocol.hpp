#pragma once
// Internal to the image layer: what passes between the application and an image
// worker over their socket. All numbers are 32-bit in the machine's own byte order
// (both ends are the same build on the same machine).
//
//   request:  path length, path bytes, maxPixelSize, minStoredShorterSide
//   reply:    status (0 picture, 1 none); for a picture: width, height, channels,
//             then width * height * channels bytes of pixels
//
// The worker reads requests from file descriptor 3 until it is closed and answers
// each one on the same descriptor.

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstdint>

namespace platform::detail::worker {

constexpr int kChannel = 3;
constexpr std::uint32_t kMaxPathBytes = 1 << 16;
constexpr std::uint32_t kPicture = 0;
constexpr std::uint32_t kNone = 1;
// Largest side a reply may claim; pictures are at most a few thousand pixels.
constexpr std::int32_t kMaxSide = 1 << 16;

using Clock = std::chrono::steady_clock;

// Sends every byte; false when the other end is gone. Never raises SIGPIPE.
inline bool sendAll(int fd, const void* data, std::size_t size) {
    const auto* p = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t n = ::send(fd, p, size, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        p += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

enum class Received { all, closed, late };

// Receives exactly `size` bytes before `deadline` (none: wait as long as it takes).
inline Received receiveAll(int fd, void* data, std::size_t size,
                           const Clock::time_point* deadline = nullptr) {
    auto* p = static_cast<char*>(data);
    while (size > 0) {
        if (deadline) {
            const auto left =
                std::chrono::ceil<std::chrono::milliseconds>(*deadline - Clock::now());
            if (left.count() <= 0) return Received::late;
            pollfd waitFor{.fd = fd, .events = POLLIN, .revents = 0};
            const int ready = ::poll(&waitFor, 1, static_cast<int>(left.count()));
            if (ready < 0 && errno == EINTR) continue;
            if (ready < 0) return Received::closed;
            if (ready == 0) return Received::late;
        }
        const ssize_t n = ::recv(fd, p, size, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return Received::closed;
        p += n;
        size -= static_cast<std::size_t>(n);
    }
    return Received::all;
}

}  // namespace platform::detail::worker
