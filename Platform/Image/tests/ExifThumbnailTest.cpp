// The EXIF thumbnail finder on well-formed and damaged EXIF blocks.

#include "Platform/Image/ExifThumbnail.hpp"

#include <gtest/gtest.h>

#include <functional>

namespace platform::detail {
namespace {

// "Exif\0\0" + a little-endian TIFF block: IFD0 with one entry, IFD1 with the
// thumbnail's compression, offset and length, then the thumbnail bytes.
std::vector<std::uint8_t> exifBlock(const std::vector<std::uint8_t>& jpeg) {
    // TIFF header: "II" for little-endian, magic 42, and IFD0 at offset 8. All offsets count from
    // this header, which is why the "Exif" prefix is inserted only at the end.
    std::vector<std::uint8_t> t = {'I', 'I', 42, 0, 8, 0, 0, 0};
    auto p16 = [&](unsigned v) {
        t.push_back(static_cast<std::uint8_t>(v));
        t.push_back(static_cast<std::uint8_t>(v >> 8));
    };
    auto p32 = [&](unsigned v) {
        for (int i = 0; i < 4; ++i) t.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    };
    // IFD0 at 8: 1 entry (Orientation = 1), next IFD at 26.
    p16(1);
    // Each entry is tag, type (3 = SHORT, 4 = LONG), count and value: 12 bytes. IFD0 is 2 + 12 + 4
    // = 18 bytes long, so IFD1 begins at 8 + 18 = 26.
    p16(0x112), p16(3), p32(1), p32(1);
    p32(26);
    // IFD1 at 26: 3 entries, next 0; thumbnail at 26 + 2 + 36 + 4 = 68.
    p16(3);
    // Compression 6 marks a JPEG thumbnail. Tags 0x201 and 0x202 give its offset and its length.
    p16(0x103), p16(3), p32(1), p32(6);
    p16(0x201), p16(4), p32(1), p32(68);
    p16(0x202), p16(4), p32(1), p32(static_cast<unsigned>(jpeg.size()));
    // A next-IFD offset of 0 ends the chain after IFD1.
    p32(0);
    t.insert(t.end(), jpeg.begin(), jpeg.end());
    // Prepending the six prefix bytes shifts every byte by 6, which the damage cases below add to
    // their positions.
    t.insert(t.begin(), {'E', 'x', 'i', 'f', 0, 0});
    return t;
}

// The JPEG start marker FF D8 and end marker FF D9 around a few arbitrary bytes: enough to pass as
// JPEG bytes.
const std::vector<std::uint8_t> kJpeg = {0xFF, 0xD8, 0xFF, 0xE0, 1, 2, 3, 0xFF, 0xD9};

TEST(ExifThumbnail, FindsTheThumbnailBytes) {
    auto thumb = exifThumbnail(exifBlock(kJpeg));
    ASSERT_TRUE(thumb.has_value());
    EXPECT_EQ(*thumb, kJpeg);
    // Without the "Exif" prefix too.
    auto block = exifBlock(kJpeg);
    // Strips the six prefix bytes to check that a bare TIFF block is accepted too.
    block.erase(block.begin(), block.begin() + 6);
    EXPECT_EQ(exifThumbnail(block), kJpeg);
}

TEST(ExifThumbnail, DamagedBlocksGiveNothing) {
    const auto good = exifBlock(kJpeg);
    struct Case {
        const char* name;
        std::function<void(std::vector<std::uint8_t>&)> damage;
    };
    // Positions include the 6-byte prefix. Byte order is at 6, magic at 8 and the IFD0 offset at
    // 10. The IFD1 pointer is at 6 + 22, and IFD1's count is at 6 + 26. Its entries start at 6 +
    // 28, 12 bytes apart, with the value field 8 bytes into each: the offset is entry 1 and the
    // length entry 2.
    const std::vector<Case> cases = {
        {"empty", [](auto& b) { b.clear(); }},
        {"byte order", [](auto& b) { b[6] = 'X'; }},
        {"magic", [](auto& b) { b[8] = 43; }},
        {"IFD0 past the end", [](auto& b) { b[10] = 0xF0, b[11] = 0xFF; }},
        {"no IFD1", [](auto& b) { b[6 + 22] = 0, b[6 + 23] = 0; }},
        {"IFD1 is IFD0", [](auto& b) { b[6 + 22] = 8; }},
        {"IFD1 past the end", [](auto& b) { b[6 + 22] = 0xFF, b[6 + 23] = 0x7F; }},
        {"huge entry count", [](auto& b) { b[6 + 26] = 0xFF, b[6 + 27] = 0xFF; }},
        {"thumbnail offset past the end",
         [](auto& b) { b[6 + 26 + 2 + 12 + 8] = 0xFF, b[6 + 26 + 2 + 12 + 11] = 0x7F; }},
        {"length past the end",
         [](auto& b) { b[6 + 26 + 2 + 24 + 8] = 0xFF, b[6 + 26 + 2 + 24 + 10] = 0xFF; }},
        {"length wraps around",
         [](auto& b) {
             // A length of 0xFFFFFFFF makes offset + length overflow 32 bits.
             for (int i = 8; i < 12; ++i) b[6 + 26 + 2 + 24 + i] = 0xFF;
         }},
        {"not JPEG compression", [](auto& b) { b[6 + 26 + 2 + 8] = 1; }},
        {"not JPEG bytes", [](auto& b) { b[6 + 68] = 0; }},
        {"cut short", [](auto& b) { b.resize(b.size() - 3); }},
        {"cut inside IFD1", [](auto& b) { b.resize(6 + 40); }},
    };
    // Each case damages its own copy of the good block, so the cases never affect one another.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto block = good;
        c.damage(block);
        EXPECT_FALSE(exifThumbnail(block).has_value());
    }
}

}  // namespace
}  // namespace platform::detail
