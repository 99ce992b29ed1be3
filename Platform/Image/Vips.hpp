#pragma once
// Internal to the image layer: starting the image library once per process and the
// steps every decoded picture goes through (fit to a size, sRGB at 8 bits, upright).

#include <vips/vips8>

#include <optional>

#include "Platform/Image/Image.hpp"

namespace platform::detail {

// Starts the image library once (thread-safe): operation cache off so no decoded
// pixels outlive a call, untrusted loaders blocked, one worker per pipeline (callers
// decode several photos at once on their own threads). Returns false if it failed.
bool ensureVips();

// Turns the image library's run-time generated vector code on or off (ensureVips turns it
// off). On only in a process that never runs two image pipelines at once: the image
// worker, or a test while no other thread of it decodes.
void setVectorCode(bool on);

// An image holding its own copy of `size` bytes of pixels (band-interleaved rows).
vips::VImage copyOfMemory(const void* data, std::size_t size, int width, int height, int bands,
                          VipsBandFormat format);

// Shrinks `image` so its longer side is at most `maxPixelSize` (0: no limit) with a
// Lanczos filter, alpha premultiplied while resizing. Never enlarges.
vips::VImage fitWithin(vips::VImage image, int maxPixelSize);

// Converts to sRGB at 8 bits per channel, honouring an embedded ICC profile; grey,
// 16-bit and CMYK pictures are converted. The result has 3 or 4 (alpha) bands.
vips::VImage toSrgb8(vips::VImage image);

// Applies an EXIF orientation (1-8) so that the picture is upright.
vips::VImage orient(vips::VImage image, int orientation);

// The pixels of an sRGB 8-bit 3- or 4-band image in memory.
std::optional<Image> toImage(const vips::VImage& image);

}  // namespace platform::detail
