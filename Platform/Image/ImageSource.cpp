// Image sources: the file's kind from its first bytes, then thumbnails of image 0.
// Camera raw files go to LibRaw (the general image library would open a DNG through
// its TIFF loader and return whatever image comes first); everything else is decoded
// by libvips with shrink-on-load where the format has it.

#include "Platform/Image/ImageSource.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <span>

#include "Platform/Image/ExifThumbnail.hpp"
#include "Platform/Image/RawDecoder.hpp"
#include "Platform/Image/Vips.hpp"

namespace platform {

using vips::VImage;
using vips::VOption;

namespace {

// The first bytes of a regular, readable file; nothing for anything else. Opened without
// blocking, so a pipe or device with no writer is refused instead of waited on.
std::optional<std::vector<std::uint8_t>> readHead(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return std::nullopt;
    struct stat st {};
    std::optional<std::vector<std::uint8_t>> head;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        std::vector<std::uint8_t> bytes(32);
        const ssize_t n = ::read(fd, bytes.data(), bytes.size());
        if (n >= 0) {
            bytes.resize(static_cast<std::size_t>(n));
            head = std::move(bytes);
        }
    }
    ::close(fd);
    return head;
}

bool startsWith(std::span<const std::uint8_t> bytes, std::string_view magic, std::size_t at = 0) {
    return bytes.size() >= at + magic.size() &&
           std::memcmp(bytes.data() + at, magic.data(), magic.size()) == 0;
}

enum class Magic { Jpeg, Png, Gif, WebP, Heif, IsoRaw, Tiff, Other };

Magic magicOf(std::span<const std::uint8_t> h) {
    using namespace std::string_view_literals;
    if (startsWith(h, "\xFF\xD8\xFF"sv)) return Magic::Jpeg;
    if (startsWith(h, "\x89PNG\r\n\x1A\n"sv)) return Magic::Png;
    if (startsWith(h, "GIF87a"sv) || startsWith(h, "GIF89a"sv)) return Magic::Gif;
    if (startsWith(h, "RIFF"sv) && startsWith(h, "WEBP"sv, 8)) return Magic::WebP;
    if (startsWith(h, "ftyp"sv, 4)) {
        if (startsWith(h, "crx "sv, 8)) return Magic::IsoRaw;  // Canon CR3
        for (std::string_view brand : {"heic"sv, "heix"sv, "hevc"sv, "hevx"sv, "heim"sv, "heis"sv,
                                       "hevm"sv, "hevs"sv, "mif1"sv, "msf1"sv, "avif"sv, "avis"sv})
            if (startsWith(h, brand, 8)) return Magic::Heif;
        return Magic::Other;
    }
    // Classic TIFF and BigTIFF (64-bit offsets), either byte order.
    for (std::string_view tiff : {"II*\0"sv, "MM\0*"sv, "II+\0"sv, "MM\0+"sv})
        if (startsWith(h, tiff)) return Magic::Tiff;
    return Magic::Other;
}

VOption* loadOptions() {
    // A truncated or damaged file is an error, not a picture with a grey band.
    return VImage::option()->set("fail_on", VIPS_FAIL_ON_TRUNCATED);
}

bool tooLarge(const VImage& image) {
    return std::int64_t{image.width()} * image.height() > ImageSource::kMaxPixels;
}

int orientationOf(const VImage& image) {
    if (image.get_typeof(VIPS_META_ORIENTATION) == 0) return 1;
    const int orientation = image.get_int(VIPS_META_ORIENTATION);
    return orientation >= 1 && orientation <= 8 ? orientation : 1;
}

// Everything after loading: fit, run the pipeline into memory, sRGB 8-bit, upright.
std::optional<Image> finish(VImage image, const ThumbnailOptions& options, int orientation) {
    image = detail::fitWithin(image, options.maxPixelSize).copy_memory();
    image = detail::toSrgb8(image);
    if (options.withTransform) image = detail::orient(image, orientation);
    return detail::toImage(image);
}

// The largest JPEG load shrink (8, 4, 2) that keeps the longer side at or above the
// target and is no larger than the shorter side; the Lanczos resize then does the
// rest. (The decoder cannot shrink a side below one pixel: a strip of 3 x 4096 pixels
// shrunk by 4 would have no width at all.)
int jpegShrink(int width, int height, int maxPixelSize) {
    const int longer = std::max(width, height);
    const int shorter = std::min(width, height);
    if (maxPixelSize <= 0) return 1;
    for (int shrink : {8, 4, 2})
        if (shrink <= shorter && (longer + shrink - 1) / shrink >= maxPixelSize) return shrink;
    return 1;
}

std::optional<Image> storedThumbnail(const std::string& path, ImageSource::Kind kind,
                                     const ThumbnailOptions& options) {
    switch (kind) {
        case ImageSource::Kind::Jpeg: {
            VImage main = VImage::new_from_file(path.c_str(), loadOptions());
            if (main.get_typeof(VIPS_META_EXIF_NAME) == 0) return std::nullopt;
            std::size_t length = 0;
            const void* exif = main.get_blob(VIPS_META_EXIF_NAME, &length);
            auto jpeg =
                detail::exifThumbnail(std::span(static_cast<const std::uint8_t*>(exif), length));
            if (!jpeg) return std::nullopt;
            VImage thumb = VImage::new_from_buffer(jpeg->data(), jpeg->size(), "", loadOptions());
            if (tooLarge(thumb)) return std::nullopt;
            // The thumbnail is stored the way the main image is; the main image's
            // orientation applies to it.
            return finish(thumb, options, orientationOf(main));
        }
        case ImageSource::Kind::Tiff: {
            // A reduced-resolution second page is the TIFF way of storing a preview.
            VImage main = VImage::new_from_file(path.c_str(), loadOptions());
            const int pages =
                main.get_typeof(VIPS_META_N_PAGES) ? main.get_int(VIPS_META_N_PAGES) : 1;
            if (pages < 2) return std::nullopt;
            VImage thumb = VImage::tiffload(path.c_str(), loadOptions()->set("page", 1));
            if (thumb.width() >= main.width() || thumb.height() >= main.height())
                return std::nullopt;
            return finish(thumb, options, orientationOf(main));
        }
        case ImageSource::Kind::Heif: {
            VImage main = VImage::heifload(path.c_str(), loadOptions());
            VImage thumb = VImage::heifload(path.c_str(), loadOptions()->set("thumbnail", true));
            if (thumb.width() >= main.width() && thumb.height() >= main.height())
                return std::nullopt;
            // The HEIF decoder applies the stored rotation and mirroring itself.
            return finish(thumb, options, 1);
        }
        default:
            return std::nullopt;
    }
}

std::optional<Image> fromFullImage(const std::string& path, ImageSource::Kind kind,
                                   const ThumbnailOptions& options) {
    VImage header = VImage::new_from_file(path.c_str(), loadOptions());
    if (tooLarge(header)) return std::nullopt;
    const int orientation = orientationOf(header);
    VOption* load = loadOptions()->set("access", VIPS_ACCESS_SEQUENTIAL);
    if (kind == ImageSource::Kind::Jpeg) {
        const int shrink = jpegShrink(header.width(), header.height(), options.maxPixelSize);
        if (shrink > 1) load->set("shrink", shrink);
    }
    VImage image = VImage::new_from_file(path.c_str(), load);
    return finish(image, options, orientation);
}

std::optional<detail::RawIdentity> identifyRaw(const std::string& path) {
    try {
        return detail::identifyRaw(path);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// A TIFF file goes to LibRaw only when it holds camera sensor data: a DNG, or a raw
// format whose sensor data is not simply the file's first picture. LibRaw also takes a
// plain single-channel 16-bit TIFF with a maker name for a colour-filter image and
// develops it at half size into nonsense; the image library reads that picture as it is
// meant (photometric grey), which is how it is decoded.
bool tiffHoldsSensorData(const std::string& path) {
    const auto raw = identifyRaw(path);
    if (!raw) return false;
    if (raw->dng) return true;
    if (!detail::ensureVips()) return true;
    try {
        const VImage page = VImage::new_from_file(path.c_str(), loadOptions());
        const VipsInterpretation kind = page.interpretation();
        const bool grey = kind == VIPS_INTERPRETATION_B_W || kind == VIPS_INTERPRETATION_GREY16;
        return !(grey && page.bands() == 1 && page.width() == raw->rawWidth &&
                 page.height() == raw->rawHeight);
    } catch (const vips::VError&) {
        vips_error_clear();
        return true;
    }
}

}  // namespace

std::unique_ptr<ImageSource> ImageSource::createWithFile(const std::string& path) {
    const auto head = readHead(path);
    if (!head) return nullptr;
    std::optional<Kind> kind;
    switch (magicOf(*head)) {
        case Magic::Jpeg:
            kind = Kind::Jpeg;
            break;
        case Magic::Png:
            kind = Kind::Png;
            break;
        case Magic::Gif:
            kind = Kind::Gif;
            break;
        case Magic::WebP:
            kind = Kind::WebP;
            break;
        case Magic::Heif:
            kind = Kind::Heif;
            break;
        case Magic::IsoRaw:
        case Magic::Other:
            if (!head->empty() && identifyRaw(path)) kind = Kind::Raw;
            break;
        case Magic::Tiff:
            // DNG and most raw formats are TIFF files too; a plain TIFF is not raw.
            kind = tiffHoldsSensorData(path) ? Kind::Raw : Kind::Tiff;
            break;
    }
    if (!kind || !detail::ensureVips()) return nullptr;
    return std::unique_ptr<ImageSource>(new ImageSource(path, *kind));
}

ImageSource::~ImageSource() = default;

std::optional<Image> ImageSource::createThumbnail(const ThumbnailOptions& options,
                                                  bool* fromStored) const {
    bool stored = false;
    std::optional<Image> result;
    if (kind_ == Kind::Raw) {
        result = detail::rawThumbnail(path_, options, stored);
    } else {
        if (!options.createFromImageAlways) {
            try {
                result = storedThumbnail(path_, kind_, options);
                stored = result.has_value();
            } catch (const std::exception&) {
                // A damaged stored thumbnail counts as none.
                vips_error_clear();
            }
        }
        if (!result && (options.createFromImageAlways || options.createFromImageIfAbsent)) {
            try {
                result = fromFullImage(path_, kind_, options);
            } catch (const std::exception&) {
                // Damaged or truncated data, or no memory: no image.
                vips_error_clear();
            }
        }
    }
    if (fromStored) *fromStored = result.has_value() && stored;
    return result;
}

}  // namespace platform
