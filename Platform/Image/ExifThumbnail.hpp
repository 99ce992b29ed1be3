#pragma once
// Internal to the image layer: the JPEG thumbnail stored in an EXIF block (IFD1,
// JPEGInterchangeFormat / JPEGInterchangeFormatLength).

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace platform::detail {

// `exif` is the EXIF block as found in a JPEG APP1 segment, with or without its
// leading "Exif\0\0". Returns the thumbnail's JPEG bytes, or nothing when there is
// no thumbnail or the block is damaged. Every offset is checked against the block.
std::optional<std::vector<std::uint8_t>> exifThumbnail(std::span<const std::uint8_t> exif);

}  // namespace platform::detail
