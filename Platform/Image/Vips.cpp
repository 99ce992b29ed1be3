// Shared image library plumbing for the decoders and the bitmap drawing.

#include "Platform/Image/Vips.hpp"

#include <algorithm>
#include <cstring>
#include <mutex>

#include <vips/vector.h>

namespace platform::detail {

bool ensureVips() {
    static std::once_flag once;
    static bool ok = false;
    std::call_once(once, [] {
        if (VIPS_INIT("sakvel") != 0) return;
        // Cached operations would keep decoded images (tens of megabytes each) alive
        // after the call that made them.
        vips_cache_set_max(0);
        vips_cache_set_max_mem(0);
        vips_cache_set_max_files(0);
        // Loaders built on large third-party parsers (ImageMagick and the like)
        // are not used for photos from disk.
        vips_block_untrusted_set(TRUE);
        // Photos are decoded several at a time on the caller's threads.
        vips_concurrency_set(1);
        // No run-time generated vector code: freeing it while other threads resize
        // pictures corrupts the heap (seen as crashes inside the vector library's
        // code-memory release during scans). The plain C paths give the same pictures.
        vips_vector_set_enabled(FALSE);
        ok = true;
    });
    return ok;
}

void setVectorCode(bool on) {
    vips_vector_set_enabled(on ? TRUE : FALSE);
}

vips::VImage copyOfMemory(const void* data, std::size_t size, int width, int height, int bands,
                          VipsBandFormat format) {
    // Not new_from_memory + copy_memory: copy_memory of an image that is already in
    // memory only adds a reference to the caller's buffer.
    VipsImage* image = vips_image_new_from_memory_copy(data, size, width, height, bands, format);
    if (!image) throw vips::VError();
    return vips::VImage(image);
}

vips::VImage fitWithin(vips::VImage image, int maxPixelSize) {
    const int longer = std::max(image.width(), image.height());
    if (maxPixelSize <= 0 || longer <= maxPixelSize) return image;
    const double scale = static_cast<double>(maxPixelSize) / longer;
    auto options = [] { return vips::VImage::option()->set("kernel", VIPS_KERNEL_LANCZOS3); };
    if (!image.has_alpha()) return image.resize(scale, options());
    const VipsBandFormat format = image.format();
    return image.premultiply().resize(scale, options()).unpremultiply().cast(format);
}

vips::VImage toSrgb8(vips::VImage image) {
    if (image.get_typeof(VIPS_META_ICC_NAME) != 0) {
        try {
            image = image.icc_transform("srgb", vips::VImage::option()
                                                    ->set("embedded", true)
                                                    ->set("intent", VIPS_INTENT_RELATIVE)
                                                    ->set("depth", 8));
        } catch (const vips::VError&) {
            // A damaged profile: convert as if there were none.
            vips_error_clear();
            image = image.copy();
            image.remove(VIPS_META_ICC_NAME);
        }
    }
    const VipsInterpretation interpretation = image.guess_interpretation();
    if (interpretation != VIPS_INTERPRETATION_sRGB || image.format() != VIPS_FORMAT_UCHAR) {
        if (image.format() == VIPS_FORMAT_UCHAR &&
            interpretation == VIPS_INTERPRETATION_MULTIBAND && image.bands() >= 3) {
            // Unlabelled 8-bit colour: already what we want.
        } else {
            image = image.colourspace(VIPS_INTERPRETATION_sRGB);
        }
    }
    if (image.format() != VIPS_FORMAT_UCHAR) image = image.cast(VIPS_FORMAT_UCHAR);
    // Keep colour (3 bands) and, when there is one, alpha as the fourth.
    if (image.bands() == 1) image = image.bandjoin({image, image});
    if (image.bands() == 2) {
        vips::VImage grey = image.extract_band(0);
        image = grey.bandjoin({grey, grey, image.extract_band(1)});
    }
    if (image.bands() > 4) image = image.extract_band(0, vips::VImage::option()->set("n", 4));
    if (image.bands() == 4 && !image.has_alpha())
        image = image.extract_band(0, vips::VImage::option()->set("n", 3));
    return image;
}

vips::VImage orient(vips::VImage image, int orientation) {
    switch (orientation) {
        case 2:
            return image.flip(VIPS_DIRECTION_HORIZONTAL);
        case 3:
            return image.rot(VIPS_ANGLE_D180);
        case 4:
            return image.flip(VIPS_DIRECTION_VERTICAL);
        case 5:
            return image.rot(VIPS_ANGLE_D90).flip(VIPS_DIRECTION_HORIZONTAL);
        case 6:
            return image.rot(VIPS_ANGLE_D90);
        case 7:
            return image.rot(VIPS_ANGLE_D90).flip(VIPS_DIRECTION_VERTICAL);
        case 8:
            return image.rot(VIPS_ANGLE_D270);
        default:
            return image;
    }
}

std::optional<Image> toImage(const vips::VImage& image) {
    if (image.format() != VIPS_FORMAT_UCHAR || (image.bands() != 3 && image.bands() != 4))
        return std::nullopt;
    Image out;
    out.width = image.width();
    out.height = image.height();
    out.channels = image.bands();
    std::size_t size = 0;
    void* bytes = image.write_to_memory(&size);
    if (!bytes) return std::nullopt;
    if (size == out.rowBytes() * static_cast<std::size_t>(out.height)) {
        out.pixels.resize(size);
        std::memcpy(out.pixels.data(), bytes, size);
    }
    g_free(bytes);
    if (!out.valid()) return std::nullopt;
    return out;
}

}  // namespace platform::detail
