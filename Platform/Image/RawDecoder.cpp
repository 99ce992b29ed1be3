// Camera raw files: the embedded preview is what a raw file offers cheaply; without a
// usable one the sensor data is developed at half size (one output pixel per 2x2
// block of the colour filter, so no demosaicing cost), camera white balance, sRGB.

#include "Platform/Image/RawDecoder.hpp"

#include <libraw/libraw.h>
#include <sys/stat.h>

#include <cstdint>
#include <memory>

#include "Platform/Image/SensorTables.hpp"
#include "Platform/Image/Vips.hpp"

namespace platform::detail {

namespace {

struct ClearMem {
    void operator()(libraw_processed_image_t* p) const noexcept { LibRaw::dcraw_clear_mem(p); }
};
using Processed = std::unique_ptr<libraw_processed_image_t, ClearMem>;

// A decoder that remembers whether LibRaw met cut-off or damaged data (it reports
// them through a callback, at the end of the file or at the damaged offset, and often
// goes on with whatever its buffers held). Nothing is printed.
struct Raw {
    LibRaw decoder{LIBRAW_OPTIONS_NONE};
    bool damaged = false;
    std::int64_t fileSize = 0;

    static void dataError(void* self, const char*, int) { static_cast<Raw*>(self)->damaged = true; }
};

std::unique_ptr<Raw> openRaw(const std::string& path) {
    auto raw = std::make_unique<Raw>();
    raw->decoder.set_dataerror_handler(&Raw::dataError, raw.get());
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return nullptr;
    raw->fileSize = st.st_size;
    if (raw->decoder.open_file(path.c_str()) != LIBRAW_SUCCESS) return nullptr;
    const auto& sizes = raw->decoder.imgdata.sizes;
    if (sizes.raw_width == 0 || sizes.raw_height == 0) return nullptr;
    if (std::int64_t{sizes.raw_width} * sizes.raw_height > ImageSource::kMaxPixels) return nullptr;
    return raw;
}

// Whether the sensor data LibRaw is about to unpack lies inside the file, as far as
// the file says where it is and how long it is. A DNG's table must hold every strip or
// tile its size needs, each inside the file; other formats lay their data out in their
// makers' own ways, and only where it starts and the length LibRaw reads are checked.
bool sensorDataInFile(Raw& raw, const std::string& path) {
    const auto& unpacker = raw.decoder.get_internal_data_pointer()->unpacker_data;
    if (raw.decoder.imgdata.idata.dng_version != 0) {
        switch (sensorTables(path, unpacker.data_offset, raw.fileSize)) {
            case SensorTables::complete:
                return true;
            case SensorTables::incomplete:
                return false;
            case SensorTables::unknown:
                break;
        }
    }
    if (unpacker.data_offset >= raw.fileSize) return false;
    return unpacker.data_size == 0 ||
           unpacker.data_offset + std::int64_t{unpacker.data_size} <= raw.fileSize;
}

// LibRaw's flip code (bit 4 transpose, 2 vertical, 1 horizontal) as an EXIF
// orientation.
int orientationOfFlip(int flip) {
    switch (flip) {
        case 1:
            return 2;
        case 2:
            return 4;
        case 3:
            return 3;
        case 4:
            return 5;
        case 5:
            return 8;
        case 6:
            return 6;
        case 7:
            return 7;
        default:
            return 1;
    }
}

// An 8-bit bitmap handed out by LibRaw, copied into an image.
vips::VImage fromBitmap(const libraw_processed_image_t& bitmap) {
    if (bitmap.bits != 8 || (bitmap.colors != 1 && bitmap.colors != 3))
        throw vips::VError("raw bitmap of an unexpected kind");
    const std::size_t size = std::size_t{bitmap.width} * bitmap.height * bitmap.colors;
    if (bitmap.data_size < size) throw vips::VError("raw bitmap too short");
    // A copy: LibRaw's buffer is freed before the image is used.
    vips::VImage image = copyOfMemory(bitmap.data, size, bitmap.width, bitmap.height, bitmap.colors,
                                      VIPS_FORMAT_UCHAR);
    return image.copy(vips::VImage::option()->set(
        "interpretation", bitmap.colors == 1 ? VIPS_INTERPRETATION_B_W : VIPS_INTERPRETATION_sRGB));
}

std::optional<Image> storedPreview(LibRaw& raw, const ThumbnailOptions& options) {
    if (raw.unpack_thumb() != LIBRAW_SUCCESS) return std::nullopt;
    int error = 0;
    Processed thumb(raw.dcraw_make_mem_thumb(&error));
    if (!thumb || error != LIBRAW_SUCCESS) return std::nullopt;
    try {
        vips::VImage image;
        if (thumb->type == LIBRAW_IMAGE_JPEG) {
            image = vips::VImage::new_from_buffer(
                thumb->data, thumb->data_size, "",
                vips::VImage::option()->set("fail_on", VIPS_FAIL_ON_TRUNCATED));
            if (std::int64_t{image.width()} * image.height() > ImageSource::kMaxPixels)
                return std::nullopt;
        } else if (thumb->type == LIBRAW_IMAGE_BITMAP) {
            image = fromBitmap(*thumb);
        } else {
            return std::nullopt;
        }
        image = fitWithin(image, options.maxPixelSize).copy_memory();
        image = toSrgb8(image);
        if (options.withTransform) image = orient(image, orientationOfFlip(raw.imgdata.sizes.flip));
        return toImage(image);
    } catch (const vips::VError&) {
        vips_error_clear();
        return std::nullopt;
    }
}

std::optional<Image> developed(Raw& r, const std::string& path, const ThumbnailOptions& options) {
    LibRaw& raw = r.decoder;
    auto& params = raw.imgdata.params;
    params.half_size = 1;
    params.use_camera_wb = 1;
    params.output_bps = 8;
    params.output_color = 1;  // sRGB
    params.user_flip = options.withTransform ? -1 : 0;
    if (!sensorDataInFile(r, path)) return std::nullopt;
    if (raw.unpack() != LIBRAW_SUCCESS || r.damaged || raw.error_count() > 0) return std::nullopt;
    if (raw.dcraw_process() != LIBRAW_SUCCESS || r.damaged) return std::nullopt;
    int error = 0;
    Processed bitmap(raw.dcraw_make_mem_image(&error));
    if (!bitmap || error != LIBRAW_SUCCESS || bitmap->type != LIBRAW_IMAGE_BITMAP)
        return std::nullopt;
    try {
        vips::VImage image = fromBitmap(*bitmap);
        bitmap.reset();
        image = fitWithin(image, options.maxPixelSize).copy_memory();
        return toImage(toSrgb8(image));
    } catch (const vips::VError&) {
        vips_error_clear();
        return std::nullopt;
    }
}

}  // namespace

std::optional<RawIdentity> identifyRaw(const std::string& path) {
    std::unique_ptr<Raw> raw = openRaw(path);
    if (!raw) return std::nullopt;
    const auto& data = raw->decoder.imgdata;
    return RawIdentity{.dng = data.idata.dng_version != 0,
                       .rawWidth = data.sizes.raw_width,
                       .rawHeight = data.sizes.raw_height};
}

std::optional<Image> rawThumbnail(const std::string& path, const ThumbnailOptions& options,
                                  bool& fromStored) {
    fromStored = false;
    if (!ensureVips()) return std::nullopt;
    try {
        std::unique_ptr<Raw> raw = openRaw(path);
        if (!raw) return std::nullopt;
        if (!options.createFromImageAlways) {
            if (auto preview = storedPreview(raw->decoder, options)) {
                fromStored = true;
                return preview;
            }
            if (!options.createFromImageIfAbsent) return std::nullopt;
        }
        return developed(*raw, path, options);
    } catch (const std::exception&) {
        // LibRaw reports damaged data and exhausted memory by throwing.
        return std::nullopt;
    }
}

}  // namespace platform::detail
