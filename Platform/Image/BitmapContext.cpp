// Stretching a picture into a bitmap of a fixed size with a high-quality filter, the
// way a drawing context with high interpolation quality draws into a rectangle.

#include "Platform/Image/BitmapContext.hpp"

#include "Platform/Image/Vips.hpp"

namespace platform {

namespace {
constexpr int kMaxSide = 16384;
}

std::optional<Image> drawStretched(const Image& image, int width, int height) {
    if (!image.valid() || width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide)
        return std::nullopt;
    if (!detail::ensureVips()) return std::nullopt;
    try {
        vips::VImage in = vips::VImage::new_from_memory(
            const_cast<std::uint8_t*>(image.pixels.data()), image.pixels.size(), image.width,
            image.height, image.channels, VIPS_FORMAT_UCHAR);
        in = in.copy(vips::VImage::option()->set("interpretation", VIPS_INTERPRETATION_sRGB));
        // Drawing onto a black, empty bitmap: colour times coverage.
        if (image.hasAlpha()) in = in.premultiply();
        const double hscale = static_cast<double>(width) / image.width;
        const double vscale = static_cast<double>(height) / image.height;
        vips::VImage out = in.resize(
            hscale,
            vips::VImage::option()->set("vscale", vscale)->set("kernel", VIPS_KERNEL_LANCZOS3));
        if (out.width() != width || out.height() != height) {
            // Rounding of the scale factors: pad with edge pixels or trim to size.
            out = out.embed(0, 0, width, height,
                            vips::VImage::option()->set("extend", VIPS_EXTEND_COPY));
        }
        if (image.hasAlpha()) out = out.extract_band(0, vips::VImage::option()->set("n", 3));
        if (out.format() != VIPS_FORMAT_UCHAR)
            out = out.round(VIPS_OPERATION_ROUND_RINT).cast(VIPS_FORMAT_UCHAR);
        return detail::toImage(out.copy_memory());
    } catch (const vips::VError&) {
        vips_error_clear();
        return std::nullopt;
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    }
}

}  // namespace platform
