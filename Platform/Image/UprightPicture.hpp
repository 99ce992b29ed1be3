#pragma once
// The one picture the engine asks of a photo file: upright, at most a given number of
// pixels on its longer side, from the thumbnail stored in the file when that is large
// enough, else made from the full image with shrink-on-load.

#include <optional>
#include <string>

#include "Platform/Image/Image.hpp"

namespace platform {

struct PictureRequest {
    std::string path;
    int maxPixelSize = 0;  // longer side at most this many pixels (0: no limit)
    // A stored thumbnail is taken only when its shorter side is longer than this;
    // otherwise the picture is made from the full image.
    int minStoredShorterSide = 0;
};

// Decodes in the calling process: first the stored thumbnail (or one made from the
// image when the file has none), orientation applied; when that is a stored thumbnail
// too small to use, the full image. Nothing when the file cannot be opened or decoded.
// Never throws.
std::optional<Image> uprightPicture(const PictureRequest& request);

}  // namespace platform
