// Finds the JPEG thumbnail in an EXIF block: a small TIFF structure whose second
// image directory points at the thumbnail's bytes.

#include "Platform/Image/ExifThumbnail.hpp"

#include <cstring>

namespace platform::detail {

namespace {

class Reader {
public:
    Reader(std::span<const std::uint8_t> tiff, bool bigEndian) : tiff_(tiff), big_(bigEndian) {}

    // Written as a subtraction so that offset + length cannot overflow. Example: with a size of
    // 100, offset 98 and length 4, 4 <= 2 is false.
    bool has(std::size_t offset, std::size_t length) const {
        return offset <= tiff_.size() && length <= tiff_.size() - offset;
    }
    // u16 and u32 do no bounds checks of their own, so callers must first confirm the range with
    // has.
    std::uint16_t u16(std::size_t at) const {
        const auto* p = tiff_.data() + at;
        return big_ ? static_cast<std::uint16_t>(p[0] << 8 | p[1])
                    : static_cast<std::uint16_t>(p[1] << 8 | p[0]);
    }
    std::uint32_t u32(std::size_t at) const {
        const auto* p = tiff_.data() + at;
        return big_ ? (std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 |
                       std::uint32_t{p[2]} << 8 | p[3])
                    : (std::uint32_t{p[3]} << 24 | std::uint32_t{p[2]} << 16 |
                       std::uint32_t{p[1]} << 8 | p[0]);
    }
    // The value of a SHORT or LONG entry holding one number.
    std::optional<std::uint32_t> number(std::size_t entry) const {
        const std::uint16_t type = u16(entry + 2);
        // Only a count of exactly 1 is accepted. The number is then read from the entry's inline
        // value field at entry + 8.
        if (u32(entry + 4) != 1) return std::nullopt;
        if (type == 3) return u16(entry + 8);
        if (type == 4) return u32(entry + 8);
        return std::nullopt;
    }

private:
    std::span<const std::uint8_t> tiff_;
    bool big_;
};

}  // namespace

std::optional<std::vector<std::uint8_t>> exifThumbnail(std::span<const std::uint8_t> exif) {
    // Leaves the span at the TIFF header, because every offset below is relative to it.
    if (exif.size() >= 6 && std::memcmp(exif.data(), "Exif\0\0", 6) == 0) exif = exif.subspan(6);
    if (exif.size() < 8) return std::nullopt;
    bool big;
    if (exif[0] == 'I' && exif[1] == 'I') {
        big = false;
    } else if (exif[0] == 'M' && exif[1] == 'M') {
        big = true;
    } else {
        return std::nullopt;
    }
    const Reader r(exif, big);
    if (r.u16(2) != 42) return std::nullopt;

    // IFD0, then the offset of the next directory (IFD1) right after its entries.
    const std::size_t ifd0 = r.u32(4);
    if (!r.has(ifd0, 2)) return std::nullopt;
    const std::size_t entries0 = r.u16(ifd0);
    // Each directory entry is 12 bytes, and the 4-byte offset of the next directory follows the
    // last entry.
    const std::size_t next = ifd0 + 2 + 12 * entries0;
    if (!r.has(next, 4)) return std::nullopt;
    const std::size_t ifd1 = r.u32(next);
    // Zero means there is no next directory. A value equal to IFD0 would point back to the
    // directory just read.
    if (ifd1 == 0 || ifd1 == ifd0 || !r.has(ifd1, 2)) return std::nullopt;
    const std::size_t entries1 = r.u16(ifd1);
    // Checks the whole entry table at once, so each read in the loop, which goes up to entry + 12,
    // stays in bounds.
    if (!r.has(ifd1 + 2, 12 * entries1)) return std::nullopt;

    std::optional<std::uint32_t> offset, length, compression;
    for (std::size_t i = 0; i < entries1; ++i) {
        const std::size_t entry = ifd1 + 2 + 12 * i;
        // If a tag appears more than once, the last entry wins.
        switch (r.u16(entry)) {
            case 0x0103:
                compression = r.number(entry);
                break;
            case 0x0201:
                offset = r.number(entry);
                break;
            case 0x0202:
                length = r.number(entry);
                break;
            default:
                break;
        }
    }
    // A length of at least 4 guarantees that the two marker bytes read below exist once has()
    // passes.
    if (!offset || !length || *length < 4) return std::nullopt;
    // 6 is the TIFF compression code for JPEG. A missing Compression tag is tolerated.
    if (compression && *compression != 6) return std::nullopt;
    if (!r.has(*offset, *length)) return std::nullopt;
    const auto* start = exif.data() + *offset;
    // The data must begin with the JPEG start-of-image marker FF D8.
    if (start[0] != 0xFF || start[1] != 0xD8) return std::nullopt;
    return std::vector<std::uint8_t>(start, start + *length);
}

}  // namespace platform::detail
