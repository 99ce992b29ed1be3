#pragma once
// A decoded picture as the engine sees it: 8 bits per channel, sRGB, rows from the
// top, pixels left to right, either RGB or RGBA (straight, not premultiplied alpha).
// A plain value: copying copies the pixels.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace platform {

struct Image {
    int width = 0;
    int height = 0;
    int channels = 0;                  // 3 (RGB) or 4 (RGBA)
    std::vector<std::uint8_t> pixels;  // width * height * channels bytes, no row padding

    bool hasAlpha() const noexcept { return channels == 4; }
    std::size_t rowBytes() const noexcept {
        return static_cast<std::size_t>(width) * static_cast<std::size_t>(channels);
    }
    // True when the dimensions, the channel count and the pixel buffer agree.
    bool valid() const noexcept {
        return width > 0 && height > 0 && (channels == 3 || channels == 4) &&
               pixels.size() == rowBytes() * static_cast<std::size_t>(height);
    }
    const std::uint8_t* pixel(int x, int y) const noexcept {
        return pixels.data() + static_cast<std::size_t>(y) * rowBytes() +
               static_cast<std::size_t>(x) * static_cast<std::size_t>(channels);
    }
};

}  // namespace platform
