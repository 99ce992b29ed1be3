#pragma once
// Drawing an image into a bitmap of a fixed size: the whole image scaled to fill the
// bitmap (the aspect ratio is not kept, nothing is cropped), with a high-quality
// filter; transparent parts come out black.

#include <optional>

#include "Platform/Image/Image.hpp"

namespace platform {

// An RGB image of width x height, or nothing when the bitmap cannot be made
// (a non-positive or too large size, an invalid image, no memory). Never throws.
std::optional<Image> drawStretched(const Image& image, int width, int height);

}  // namespace platform
