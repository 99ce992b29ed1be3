#pragma once
// Internal to the image layer: camera raw files through LibRaw (the thread-safe
// libraw_r, one decoder per call).

#include <optional>
#include <string>

#include "Platform/Image/Image.hpp"
#include "Platform/Image/ImageSource.hpp"

namespace platform::detail {

// True when LibRaw recognises the file as a camera raw file.
bool isRawFile(const std::string& path);

// A thumbnail of a raw file: its embedded preview (JPEG or bitmap) when it has one and
// the options allow it, else the raw data developed at half size. `fromStored` tells
// which one it is.
std::optional<Image> rawThumbnail(const std::string& path, const ThumbnailOptions& options,
                                  bool& fromStored);

}  // namespace platform::detail
