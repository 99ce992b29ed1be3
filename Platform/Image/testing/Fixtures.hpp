#pragma once
// Test fixtures for the image layer, made on the fly: solid and quadrant pictures,
// pictures filled with one pixel value, files in every supported format, EXIF
// thumbnails and orientations (exiftool), HEIF files with a thumbnail item, and small
// DNG files with an embedded JPEG preview.

#include <vips/vips8>

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Image/Image.hpp"
#include "Platform/testing/TempFolder.hpp"

namespace platform::fixtures {

using Rgb = std::array<int, 3>;

// Starts the image library for fixture making (idempotent).
void initVips();

// A fresh folder under the system temporary folder, readable by everyone, removed
// with its contents at the end.
using TempDir = platform::testing::TempFolder;

vips::VImage solid(int width, int height, Rgb colour);
// A decoded picture of width x height whose every pixel is `pixel` (3 or 4 bytes).
Image filled(int width, int height, std::vector<std::uint8_t> pixel);
// Top-left red, top-right green, bottom-left blue, bottom-right white.
vips::VImage quadrants(int width, int height);
// The same picture as stored by a camera that records EXIF orientation `orientation`:
// shown with that orientation applied it looks like `upright`.
vips::VImage storedForOrientation(const vips::VImage& upright, int orientation);

void writeJpeg(const vips::VImage& image, const std::string& path, int quality = 90);
std::vector<std::uint8_t> jpegBytes(const vips::VImage& image, int quality = 90);
void writeBytes(const std::string& path, const std::vector<std::uint8_t>& bytes);
std::vector<std::uint8_t> readBytes(const std::string& path);

// Runs a program with arguments (no shell); true when it exits with status 0.
bool run(const std::vector<std::string>& argv);
bool haveExiftool();
// Sets the EXIF orientation tag of a JPEG in place.
bool setOrientation(const std::string& jpeg, int orientation);
// Embeds `thumbnail` (a JPEG file) as the EXIF thumbnail of `jpeg`, in place.
bool embedThumbnail(const std::string& jpeg, const std::string& thumbnail);

// Writes a HEIF (HEVC) file of `image`, optionally with a thumbnail item made from
// `thumbnail`. False when no HEVC encoder is available.
bool writeHeif(const std::string& path, const vips::VImage& image,
               const std::optional<vips::VImage>& thumbnail);

struct DngSpec {
    int rawWidth = 256;  // sensor pixels, RGGB pattern (an even width)
    int rawHeight = 172;
    int bits = 16;                                         // 16, or 12 packed big-endian
    std::uint16_t rawLevel = 20000;                        // every sensor value (< 4096 for 12)
    std::optional<std::vector<std::uint8_t>> previewJpeg;  // stored in IFD0
    int previewWidth = 0;
    int previewHeight = 0;
    int orientation = 1;
    std::optional<std::uint32_t> rawOffset;  // overrides where the raw data is said to be
    // When not 0: the sensor data is the last thing in the file and this many of its
    // bytes are missing, as in a copy cut short; every directory stays intact.
    std::size_t sensorBytesMissing = 0;
    // How the sensor data is laid out: square tiles of this side (a multiple of 16) when
    // not 0, else strips of `rowsPerStrip` rows (0: one strip of every row).
    int tileSide = 0;
    int rowsPerStrip = 0;
    // Each piece compressed as a lossless JPEG (16 bits, one component, predictor 1), as
    // raw converters store tiles; else the samples are stored as they are.
    bool losslessJpeg = false;
    // When set, the offset and byte-count tables hold only their first this many entries.
    std::optional<std::size_t> tableEntries;
    // When set, this entry of the offset table says its piece begins past the file's end.
    std::optional<std::size_t> entryPastEnd;
};
// The number of strips or tiles the sensor data of `spec` is cut into.
std::size_t sensorPieces(const DngSpec& spec);
// A DNG set-up whose stored preview is `preview` as a JPEG of the given quality.
DngSpec withPreview(const vips::VImage& preview, int quality = 90);
// The bytes of a small DNG: IFD0 holds the preview (when given), a sub-IFD the raw
// colour-filter data.
std::vector<std::uint8_t> makeDng(const DngSpec& spec);

// A plain single-channel 16-bit TIFF (BlackIsZero, uncompressed) of one grey level,
// with a maker name in its Make tag: the kind of file LibRaw mistakes for sensor data.
std::vector<std::uint8_t> greyTiff16(int width, int height, std::uint16_t level,
                                     const std::string& make);
// A big-endian BigTIFF ("MM\0+") of an 8-bit RGB picture in one uncompressed strip.
std::vector<std::uint8_t> bigEndianBigTiff(int width, int height, Rgb colour);

// The mean colour of a rectangle of a decoded image.
Rgb meanColour(const Image& image, int x, int y, int width, int height);
Rgb centreColour(const Image& image);
// True when every channel is within `tolerance`.
bool near(const Rgb& a, const Rgb& b, int tolerance);

}  // namespace platform::fixtures
