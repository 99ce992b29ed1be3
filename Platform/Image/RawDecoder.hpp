#pragma once
// Internal to the image layer: camera raw files through LibRaw (the thread-safe
// libraw_r, one decoder per call).

#include <optional>
#include <string>

#include "Platform/Image/Image.hpp"
#include "Platform/Image/ImageSource.hpp"

namespace platform::detail {

// What LibRaw makes of a file it recognises as a camera raw file: whether it is a DNG,
// and the size of the sensor data it would unpack.
struct RawIdentity {
    bool dng = false;
    int rawWidth = 0;
    int rawHeight = 0;
};
std::optional<RawIdentity> identifyRaw(const std::string& path);

// A thumbnail of a raw file: its embedded preview (JPEG or bitmap) when it has one and
// the options allow it, else the raw data developed at half size. `fromStored` tells
// which one it is. Sensor data that lies past the end of the file, a DNG whose strip
// or tile table misses pieces or points outside the file, or data that LibRaw reports
// as cut short or damaged while unpacking, gives nothing: never a picture made partly
// of zeros or of whatever the memory held.
std::optional<Image> rawThumbnail(const std::string& path, const ThumbnailOptions& options,
                                  bool& fromStored);

}  // namespace platform::detail
