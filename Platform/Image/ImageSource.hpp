#pragma once
// An image file opened for decoding, and the one way pictures come out of it: a
// thumbnail of image 0 with the stored orientation applied, at most a given number
// of pixels on its longer side, never enlarged.
//
// A thumbnail is either the picture stored in the file for that purpose (the
// embedded preview of a camera raw file, the EXIF thumbnail of a JPEG, the reduced
// page of a TIFF, the thumbnail item of a HEIF file) or one made from the full image
// with shrink-on-load. Colours always end in sRGB at 8 bits per channel.
//
// Formats: JPEG, PNG, TIFF and BigTIFF (8/16 bit, grey, RGB, CMYK), WebP, HEIF/HEIC/AVIF, GIF,
// and camera raw files (DNG, CR2, CR3, NEF, ARW, RAF, ORF, RW2, ...).
//
// Every call is independent: sources may be used from many threads at once (one
// source per thread). Nothing decoded is kept between calls.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "Platform/Image/Image.hpp"

namespace platform {

struct ThumbnailOptions {
    // Use the stored thumbnail when the file has one, else make one from the image.
    bool createFromImageIfAbsent = false;
    // Ignore any stored thumbnail; always make the thumbnail from the full image.
    bool createFromImageAlways = false;
    // Apply the stored orientation (EXIF / TIFF / raw flip) so the result is upright.
    bool withTransform = false;
    // Longer side of the result at most this many pixels (0: no limit).
    int maxPixelSize = 0;
};

class ImageSource {
public:
    // The file's kind as found from its first bytes.
    enum class Kind { Jpeg, Png, Tiff, WebP, Heif, Gif, Raw };

    // Opens the file. nullptr when it cannot be read (missing, a directory, no read
    // permission) or is of no kind this source decodes.
    static std::unique_ptr<ImageSource> createWithFile(const std::string& path);

    ~ImageSource();
    ImageSource(const ImageSource&) = delete;
    ImageSource& operator=(const ImageSource&) = delete;

    Kind kind() const noexcept { return kind_; }

    // A thumbnail of image 0, or nothing when none can be had (no stored thumbnail
    // and no permission to make one, a corrupt or truncated file, an image too large
    // to decode safely). Never throws. When `fromStored` is given it is set to whether
    // the result is the thumbnail stored in the file.
    std::optional<Image> createThumbnail(const ThumbnailOptions& options,
                                         bool* fromStored = nullptr) const;

    // Images with more pixels than this are refused rather than decoded.
    static constexpr std::int64_t kMaxPixels = std::int64_t{1} << 29;  // 536,870,912

private:
    ImageSource(std::string path, Kind kind) : path_(std::move(path)), kind_(kind) {}

    std::string path_;
    Kind kind_;
};

}  // namespace platform
