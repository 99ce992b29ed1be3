// Fixture makers for the image loading tests.

#include "Platform/Image/testing/Fixtures.hpp"

#include <libheif/heif.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <mutex>
#include <stdexcept>

// Declared by hand because POSIX lets programs refer to it without any header declaring it; run
// passes it so spawned tools inherit the test process's environment, including PATH.
extern char** environ;

namespace platform::fixtures {

using vips::VImage;

// Starts the image library for fixture building. If init fails, the lambda throws and
// std::call_once leaves the flag unset, so the next call tries again rather than silently going on
// with a library that was never started.
void initVips() {
    static std::once_flag once;
    std::call_once(once, [] {
        if (VIPS_INIT("sakvel-tests") != 0) throw std::runtime_error("vips init failed");
    });
}

// A one-band black image plus a three-element vector gives a three-band image whose bands hold the
// colour. The image is cast to 8 bits and labelled sRGB so that savers and the conversion under
// test treat it as plain colour.
VImage solid(int width, int height, Rgb colour) {
    initVips();
    std::vector<double> c(colour.begin(), colour.end());
    return (VImage::black(width, height) + c)
        .cast(VIPS_FORMAT_UCHAR)
        .copy(VImage::option()->set("interpretation", VIPS_INTERPRETATION_sRGB));
}

// Builds an Image directly, without the image library. Its channel count is the length of `pixel`,
// and that pixel is repeated width*height times in row order. For example, filled(2, 1, {1, 2, 3})
// gives the pixel bytes 1 2 3 1 2 3.
Image filled(int width, int height, std::vector<std::uint8_t> pixel) {
    Image image;
    image.width = width;
    image.height = height;
    image.channels = static_cast<int>(pixel.size());
    image.pixels.reserve(static_cast<std::size_t>(width) * height * pixel.size());
    for (int i = 0; i < width * height; ++i)
        image.pixels.insert(image.pixels.end(), pixel.begin(), pixel.end());
    return image;
}

// Red top-left, green top-right, blue bottom-left and white bottom-right. For an odd size, the
// right and bottom halves take the extra column or row. For example, 5x3 gives a left width of 2
// and a right width of 3, a top height of 1 and a bottom height of 2.
VImage quadrants(int width, int height) {
    const int w = width / 2, h = height / 2;
    VImage top =
        solid(w, h, {255, 0, 0}).join(solid(width - w, h, {0, 255, 0}), VIPS_DIRECTION_HORIZONTAL);
    VImage bottom =
        solid(w, height - h, {0, 0, 255})
            .join(solid(width - w, height - h, {255, 255, 255}), VIPS_DIRECTION_HORIZONTAL);
    return top.join(bottom, VIPS_DIRECTION_VERTICAL)
        .copy(VImage::option()->set("interpretation", VIPS_INTERPRETATION_sRGB));
}

VImage storedForOrientation(const VImage& upright, int orientation) {
    // Built pixel by pixel from the EXIF definition of where row 0 and column 0 of
    // the stored picture lie in the upright one.
    const int W = upright.width(), H = upright.height(), B = upright.bands();
    // Orientations 5 to 8 swap the axes, so a W x H upright picture is stored as H x W.
    const bool swap = orientation >= 5;
    const int sw = swap ? H : W, sh = swap ? W : H;
    std::size_t size = 0;
    // write_to_memory gives tightly packed, band-interleaved 8-bit rows, which the index
    // arithmetic below relies on. The buffer comes from GLib and is freed with g_free.
    auto* src = static_cast<std::uint8_t*>(upright.cast(VIPS_FORMAT_UCHAR).write_to_memory(&size));
    std::vector<std::uint8_t> dst(static_cast<std::size_t>(sw) * sh * B);
    // For each stored pixel (r, c), the switch finds the upright pixel (x, y) it must show. For
    // example, with orientation 6 and a 4x2 upright picture, stored (0, 0) takes upright (3, 0),
    // the top-right corner.
    for (int r = 0; r < sh; ++r) {
        for (int c = 0; c < sw; ++c) {
            int x = c, y = r;
            switch (orientation) {
                case 2:
                    x = W - 1 - c;
                    y = r;
                    break;
                case 3:
                    x = W - 1 - c;
                    y = H - 1 - r;
                    break;
                case 4:
                    x = c;
                    y = H - 1 - r;
                    break;
                case 5:
                    x = r;
                    y = c;
                    break;
                case 6:
                    x = W - 1 - r;
                    y = c;
                    break;
                case 7:
                    x = W - 1 - r;
                    y = H - 1 - c;
                    break;
                case 8:
                    x = r;
                    y = H - 1 - c;
                    break;
                default:
                    break;
            }
            // Copies all B bands of one pixel from the upright position to the stored position.
            std::memcpy(&dst[(static_cast<std::size_t>(r) * sw + c) * B],
                        &src[(static_cast<std::size_t>(y) * W + x) * B], B);
        }
    }
    g_free(src);
    // The _copy constructor takes its own copy of dst, so the vector may go out of scope when this
    // function returns.
    VImage out(
        vips_image_new_from_memory_copy(dst.data(), dst.size(), sw, sh, B, VIPS_FORMAT_UCHAR));
    return out.copy(VImage::option()->set("interpretation", VIPS_INTERPRETATION_sRGB));
}

// Q is the JPEG quality setting passed to the library's saver.
void writeJpeg(const VImage& image, const std::string& path, int quality) {
    image.jpegsave(path.c_str(), VImage::option()->set("Q", quality));
}

// The ".jpg" suffix selects the JPEG saver, and the bracketed options carry the quality, e.g.
// ".jpg[Q=90]". The library's buffer is copied into the vector and then freed with g_free.
std::vector<std::uint8_t> jpegBytes(const VImage& image, int quality) {
    void* buf = nullptr;
    std::size_t size = 0;
    image.write_to_buffer((".jpg[Q=" + std::to_string(quality) + "]").c_str(), &buf, &size);
    std::vector<std::uint8_t> bytes(static_cast<std::uint8_t*>(buf),
                                    static_cast<std::uint8_t*>(buf) + size);
    g_free(buf);
    return bytes;
}

// The stream check comes after the write, so a file that could not be opened and a failed write
// both raise the same error.
void writeBytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + path);
}

// An unopened stream yields no characters, so a missing file reads as an empty vector rather than
// raising an error.
std::vector<std::uint8_t> readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// posix_spawnp searches PATH for argv[0]. Standard output goes to /dev/null, while standard error
// is left alone. The const_cast is needed because posix_spawnp takes char* const[]; the strings
// are not written to.
bool run(const std::vector<std::string>& argv) {
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    // rc reports only spawn failure. The tool's own failure shows up in its exit status, which is
    // checked below.
    const int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) return false;
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid) return false;
    // True only when the child exited normally with status 0. A signal or a non-zero exit counts
    // as failure.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The function-local static runs `exiftool -ver` once, on the first call, and caches the answer
// for the rest of the process, so tests can skip cheaply when the tool is absent.
bool haveExiftool() {
    static const bool have = run({"exiftool", "-ver"});
    return have;
}

// -n writes the orientation as a number (1 to 8) rather than as text. -overwrite_original edits
// the file in place and leaves no backup copy. The two -q flags silence the tool's messages.
bool setOrientation(const std::string& jpeg, int orientation) {
    return run({"exiftool", "-q", "-q", "-overwrite_original", "-n",
                "-IFD0:Orientation=" + std::to_string(orientation), jpeg});
}

// The "<=" form makes exiftool read the tag's value from the file named after it, so the thumbnail
// JPEG's bytes become the embedded thumbnail.
bool embedThumbnail(const std::string& jpeg, const std::string& thumbnail) {
    return run(
        {"exiftool", "-q", "-q", "-overwrite_original", "-ThumbnailImage<=" + thumbnail, jpeg});
}

namespace {

// Returns an 8-bit interleaved RGB libheif image, or nullptr if creation fails. The caller owns
// the result and releases it with heif_image_release.
heif_image* toHeifImage(const VImage& picture) {
    VImage rgb = picture.cast(VIPS_FORMAT_UCHAR);
    const int w = rgb.width(), h = rgb.height();
    heif_image* image = nullptr;
    if (heif_image_create(w, h, heif_colorspace_RGB, heif_chroma_interleaved_RGB, &image).code)
        return nullptr;
    heif_image_add_plane(image, heif_channel_interleaved, w, h, 8);
    int stride = 0;
    std::uint8_t* plane = heif_image_get_plane(image, heif_channel_interleaved, &stride);
    std::size_t size = 0;
    auto* src = static_cast<std::uint8_t*>(rgb.write_to_memory(&size));
    // Copies one row at a time because the plane's stride may be wider than w*3 bytes, while the
    // source rows are packed.
    for (int y = 0; y < h; ++y)
        std::memcpy(plane + static_cast<std::size_t>(y) * stride,
                    src + static_cast<std::size_t>(y) * w * 3, static_cast<std::size_t>(w) * 3);
    g_free(src);
    return image;
}

}  // namespace

// Returns false when no HEVC encoder is available, so callers can skip HEIF cases. The thumbnail,
// when given, is encoded as a thumbnail of the main image's handle.
bool writeHeif(const std::string& path, const VImage& picture,
               const std::optional<VImage>& thumbnail) {
    if (!heif_have_encoder_for_format(heif_compression_HEVC)) return false;
    heif_context* ctx = heif_context_alloc();
    heif_encoder* encoder = nullptr;
    bool ok = false;
    // Everything obtained inside this block is released at its end, whether encoding succeeded or
    // not. The context is freed after the block.
    if (heif_context_get_encoder_for_format(ctx, heif_compression_HEVC, &encoder).code == 0) {
        heif_encoder_set_lossy_quality(encoder, 80);
        heif_image* image = toHeifImage(picture);
        heif_image_handle* handle = nullptr;
        ok = image && heif_context_encode_image(ctx, image, encoder, nullptr, &handle).code == 0;
        if (ok && thumbnail) {
            heif_image* small = toHeifImage(*thumbnail);
            heif_image_handle* thumb = nullptr;
            const int bbox = std::max(thumbnail->width(), thumbnail->height()) - 1;
            // Success also needs a thumbnail handle to come back, not just a zero error code.
            ok = small &&
                 heif_context_encode_thumbnail(ctx, small, handle, encoder, nullptr, bbox, &thumb)
                         .code == 0 &&
                 thumb;
            if (thumb) heif_image_handle_release(thumb);
            if (small) heif_image_release(small);
        }
        // The file is written only when every encode step has succeeded.
        if (ok) ok = heif_context_write_to_file(ctx, path.c_str()).code == 0;
        if (handle) heif_image_handle_release(handle);
        if (image) heif_image_release(image);
        heif_encoder_release(encoder);
    }
    heif_context_free(ctx);
    return ok;
}

namespace {

// A little-endian TIFF writer, just enough for DNG fixtures.
class Tiff {
public:
    // One directory entry. data holds the value already laid out in little-endian bytes, and count
    // is the number of values, not the number of bytes.
    struct Entry {
        std::uint16_t tag, type;
        std::uint32_t count;
        std::vector<std::uint8_t> data;  // the value bytes
    };

    // Type code 3 with two bytes per value.
    static Entry shorts(std::uint16_t tag, std::vector<std::uint16_t> values) {
        Entry e{tag, 3, static_cast<std::uint32_t>(values.size()), {}};
        for (auto v : values) put16(e.data, v);
        return e;
    }
    // Type code 4 with four bytes per value.
    static Entry longs(std::uint16_t tag, std::vector<std::uint32_t> values) {
        Entry e{tag, 4, static_cast<std::uint32_t>(values.size()), {}};
        for (auto v : values) put32(e.data, v);
        return e;
    }
    static Entry bytes(std::uint16_t tag, std::vector<std::uint8_t> values) {
        return {tag, 1, static_cast<std::uint32_t>(values.size()), std::move(values)};
    }
    // The count includes the terminating zero byte, so "Sakvel" has a count of 7.
    static Entry ascii(std::uint16_t tag, const std::string& text) {
        std::vector<std::uint8_t> v(text.begin(), text.end());
        v.push_back(0);
        return {tag, 2, static_cast<std::uint32_t>(v.size()), v};
    }
    // Each value is a numerator and denominator pair of four bytes each, so one value takes 8
    // bytes and is always stored after the directory.
    static Entry srationals(std::uint16_t tag, std::vector<std::pair<int, int>> values) {
        Entry e{tag, 10, static_cast<std::uint32_t>(values.size()), {}};
        for (auto [n, d] : values) {
            put32(e.data, static_cast<std::uint32_t>(n));
            put32(e.data, static_cast<std::uint32_t>(d));
        }
        return e;
    }
    // Same bytes as the signed form; only the type code changes, to 5.
    static Entry rationals(std::uint16_t tag, std::vector<std::pair<int, int>> values) {
        Entry e = srationals(tag, std::move(values));
        e.type = 5;
        return e;
    }

    static void put16(std::vector<std::uint8_t>& out, std::uint32_t v) {
        out.push_back(static_cast<std::uint8_t>(v));
        out.push_back(static_cast<std::uint8_t>(v >> 8));
    }
    static void put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
        for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    }
    static void set32(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i) out[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
    }
    // Appends an IFD (entries sorted by tag) and returns its offset; values longer
    // than 4 bytes follow the IFD. `next` is the next-IFD offset.
    static std::uint32_t writeIfd(std::vector<std::uint8_t>& out, std::vector<Entry> entries,
                                  std::uint32_t next = 0) {
        // Entries are written in ascending tag order, whatever order the caller built them in.
        std::sort(entries.begin(), entries.end(),
                  [](const Entry& a, const Entry& b) { return a.tag < b.tag; });
        // Pads the output to an even offset before the directory starts.
        if (out.size() % 2) out.push_back(0);
        const auto start = static_cast<std::uint32_t>(out.size());
        // Values that do not fit go right after the directory: the entry count (2 bytes), 12 bytes
        // per entry, and the next-directory offset (4 bytes). For example, 3 entries starting at
        // offset 8 put the first long value at 8 + 2 + 36 + 4 = 50.
        std::uint32_t extra = start + 2 + 12 * static_cast<std::uint32_t>(entries.size()) + 4;
        std::vector<std::uint8_t> tail;
        put16(out, static_cast<std::uint32_t>(entries.size()));
        for (const auto& e : entries) {
            put16(out, e.tag);
            put16(out, e.type);
            put32(out, e.count);
            // Values of up to 4 bytes are stored in the entry itself, padded with zeros.
            if (e.data.size() <= 4) {
                std::vector<std::uint8_t> v = e.data;
                v.resize(4, 0);
                out.insert(out.end(), v.begin(), v.end());
            } else {
                put32(out, extra + static_cast<std::uint32_t>(tail.size()));
                tail.insert(tail.end(), e.data.begin(), e.data.end());
                // Keeps each out-of-line value starting at an even offset.
                if (tail.size() % 2) tail.push_back(0);
            }
        }
        put32(out, next);
        out.insert(out.end(), tail.begin(), tail.end());
        return start;
    }
};

}  // namespace

// The caller fills in the raw sensor fields. The preview is stored as JPEG bytes together with its
// size, for the first directory.
DngSpec withPreview(const VImage& preview, int quality) {
    DngSpec spec;
    spec.previewJpeg = jpegBytes(preview, quality);
    spec.previewWidth = preview.width();
    spec.previewHeight = preview.height();
    return spec;
}

namespace {

// A lossless JPEG (process 14, predictor 1, one 16-bit component) of a width x height
// piece whose every sample is `level`: the first sample differs from the start value
// 2^15, every other one from its neighbour by nothing.
std::vector<std::uint8_t> losslessJpeg(int width, int height, std::uint16_t level) {
    // The predictor's start value is 32768. For example, a level of 4096 gives a difference of
    // -28672 and a category of 15, the smallest c with 2^c > 28672. A level of 32768 gives a
    // difference of 0 and a category of 0.
    const int difference = int{level} - 32768;
    int category = 0;
    while ((1 << category) <= std::abs(difference)) ++category;
    std::vector<std::uint8_t> out = {0xFF, 0xD8};
    // Each marker segment's length is big-endian and counts its own two length bytes.
    auto segment = [&](std::uint8_t marker, std::vector<std::uint8_t> body) {
        out.insert(out.end(), {0xFF, marker, static_cast<std::uint8_t>((body.size() + 2) >> 8),
                               static_cast<std::uint8_t>(body.size() + 2)});
        out.insert(out.end(), body.begin(), body.end());
    };
    segment(0xC3, {16, static_cast<std::uint8_t>(height >> 8), static_cast<std::uint8_t>(height),
                   static_cast<std::uint8_t>(width >> 8), static_cast<std::uint8_t>(width), 1, 0,
                   0x11, 0});
    // Category 0 is the code 0, the first sample's category the code 10.
    std::vector<std::uint8_t> table = {0x00, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    // The code lengths are followed by the symbol list. Category 0 is always listed; the first
    // sample's category is added only when it is not 0.
    table.push_back(0);
    if (category > 0) {
        table[2] = 1;
        table.push_back(static_cast<std::uint8_t>(category));
    } else {
        table[2] = 0;
    }
    segment(0xC4, table);
    // The scan header selects component 0 with table 0 and predictor 1.
    segment(0xDA, {1, 0, 0x00, 1, 0, 0});
    // The entropy-coded samples, an 0xFF byte followed by a stuffed 0x00.
    std::uint32_t bits = 0;
    int count = 0;
    // Writes the low `length` bits of value, most significant first, and pushes each full byte. A
    // 0xFF byte is followed by a stuffed 0x00, as the format requires.
    auto put = [&](std::uint32_t value, int length) {
        for (int i = length - 1; i >= 0; --i) {
            bits = bits << 1 | ((value >> i) & 1);
            if (++count == 8) {
                out.push_back(static_cast<std::uint8_t>(bits));
                if ((bits & 0xFF) == 0xFF) out.push_back(0);
                bits = 0;
                count = 0;
            }
        }
    };
    const std::size_t samples = static_cast<std::size_t>(width) * height;
    for (std::size_t i = 0; i < samples; ++i) {
        if (i == 0 && category > 0) {
            put(0b10, 2);
            // A negative difference is written as difference + 2^category - 1. For -28672 in
            // category 15, that is 4095, written in 15 bits.
            const int value = difference > 0 ? difference : difference + (1 << category) - 1;
            put(static_cast<std::uint32_t>(value), category);
        } else {
            put(0, 1);
        }
    }
    // Fills the rest of the last byte with one bits.
    if (count > 0) put(0xFF, 8 - count);
    out.insert(out.end(), {0xFF, 0xD9});
    return out;
}

}  // namespace

// Tiles cover the picture with rounding up, so width 100, height 70 and side 64 give 2 x 2 = 4
// pieces. Strips of 32 rows over 70 rows give 3 pieces. A rowsPerStrip of 0 means one strip for
// the whole height.
std::size_t sensorPieces(const DngSpec& spec) {
    if (spec.tileSide > 0) {
        const std::size_t across = (spec.rawWidth + spec.tileSide - 1) / spec.tileSide;
        const std::size_t down = (spec.rawHeight + spec.tileSide - 1) / spec.tileSide;
        return across * down;
    }
    const int rows = spec.rowsPerStrip > 0 ? spec.rowsPerStrip : spec.rawHeight;
    return static_cast<std::size_t>((spec.rawHeight + rows - 1) / rows);
}

std::vector<std::uint8_t> makeDng(const DngSpec& spec) {
    // The sensor data, RGGB samples of one level, piece after piece: every tile is whole
    // (those over the edges padded), the last strip holds the rows that are left.
    const std::size_t pieces = sensorPieces(spec);
    // Samples per piece. For strips of 32 rows over 70 rows, this is 32*W, 32*W and 6*W.
    std::vector<std::size_t> pieceSamples;
    if (spec.tileSide > 0) {
        pieceSamples.assign(pieces, static_cast<std::size_t>(spec.tileSide) * spec.tileSide);
    } else {
        const int rows = spec.rowsPerStrip > 0 ? spec.rowsPerStrip : spec.rawHeight;
        for (int row = 0; row < spec.rawHeight; row += rows)
            pieceSamples.push_back(static_cast<std::size_t>(spec.rawWidth) *
                                   std::min(rows, spec.rawHeight - row));
    }
    std::vector<std::uint8_t> sensor;
    std::vector<std::uint32_t> pieceBytes;
    for (const std::size_t samples : pieceSamples) {
        const std::size_t before = sensor.size();
        if (spec.losslessJpeg) {
            const int side = spec.tileSide > 0 ? spec.tileSide : spec.rawWidth;
            // Each piece becomes its own lossless JPEG, sized as the tile side or as the raw width
            // by the strip's rows.
            const auto piece = losslessJpeg(side, static_cast<int>(samples) / side, spec.rawLevel);
            sensor.insert(sensor.end(), piece.begin(), piece.end());
            // Keeps each JPEG piece starting at an even offset. The byte count recorded for the
            // piece includes this padding byte.
            if (sensor.size() % 2) sensor.push_back(0);
        } else if (spec.bits == 12) {
            // Two samples in three bytes, most significant bits first.
            const std::uint32_t v = spec.rawLevel & 0xFFFu;
            // For example, level 0x123 packs two samples as the bytes 0x12, 0x31, 0x23.
            for (std::size_t i = 0; i < samples / 2; ++i)
                sensor.insert(sensor.end(), {static_cast<std::uint8_t>(v >> 4),
                                             static_cast<std::uint8_t>((v & 0xF) << 4 | v >> 8),
                                             static_cast<std::uint8_t>(v)});
        } else {
            // 16-bit samples, little-endian, as in the rest of the file.
            for (std::size_t i = 0; i < samples; ++i) Tiff::put16(sensor, spec.rawLevel);
        }
        // Bytes written for this piece. These become the byte-count table, and their running sum
        // gives the offsets.
        pieceBytes.push_back(static_cast<std::uint32_t>(sensor.size() - before));
    }
    // Where the sensor data is said to be, when it begins at `at`.
    auto tables = [&](std::uint32_t at) {
        // The pieces sit back to back from `at`, so each offset is the previous offset plus the
        // previous piece's byte count.
        std::vector<std::uint32_t> offsets, counts = pieceBytes;
        for (const std::uint32_t bytes : pieceBytes) {
            offsets.push_back(at);
            at += bytes;
        }
        // The spec options then override this layout. rawOffset moves the first piece.
        // entryPastEnd points the entry at that index to an offset far beyond the fixture's size;
        // .at() throws if that index is out of range. tableEntries cuts both tables to at most
        // that many entries.
        if (spec.rawOffset) offsets[0] = *spec.rawOffset;
        if (spec.entryPastEnd) offsets.at(*spec.entryPastEnd) = 0x7FFF0000u;
        if (spec.tableEntries) {
            offsets.resize(std::min(offsets.size(), *spec.tableEntries));
            counts.resize(offsets.size());
        }
        return std::pair(offsets, counts);
    };

    // The file with the sensor data at `rawAt` (first, or when some of it is missing, to
    // be appended last). The directories' layout does not depend on the numbers in them.
    const bool rawLast = spec.sensorBytesMissing > 0;
    // The 8-byte header has its first-directory offset left as zero, and set32 patches it in at
    // the end.
    auto assemble = [&](std::uint32_t rawAt) {
        std::vector<std::uint8_t> out = {'I', 'I', 42, 0, 0, 0, 0, 0};
        // Normally the sensor data follows the header directly, at offset 8, and rawAt passed in
        // is ignored.
        if (!rawLast) {
            rawAt = static_cast<std::uint32_t>(out.size());
            out.insert(out.end(), sensor.begin(), sensor.end());
        }
        std::uint32_t previewOffset = 0;
        if (spec.previewJpeg) {
            // Pads the output to an even offset before the preview JPEG starts.
            if (out.size() % 2) out.push_back(0);
            previewOffset = static_cast<std::uint32_t>(out.size());
            out.insert(out.end(), spec.previewJpeg->begin(), spec.previewJpeg->end());
        }

        auto [offsets, counts] = tables(rawAt);
        std::vector<Tiff::Entry> raw = {
            Tiff::longs(254, {0}),
            Tiff::longs(256, {static_cast<std::uint32_t>(spec.rawWidth)}),
            Tiff::longs(257, {static_cast<std::uint32_t>(spec.rawHeight)}),
            Tiff::shorts(258, {static_cast<std::uint16_t>(spec.bits)}),
            Tiff::shorts(259, {static_cast<std::uint16_t>(spec.losslessJpeg ? 7 : 1)}),
            Tiff::shorts(262, {32803}),
            Tiff::shorts(277, {1}),
            Tiff::shorts(33421, {2, 2}),
            Tiff::bytes(33422, {0, 1, 1, 2}),
            Tiff::longs(50714, {0}),
            Tiff::longs(50717, {(1u << spec.bits) - 1})};
        // Tiled data gets the tile size and the tile offset and byte-count tables. Striped data
        // instead gets the strip offsets, rows per strip and byte counts.
        if (spec.tileSide > 0) {
            const auto side = static_cast<std::uint32_t>(spec.tileSide);
            raw.push_back(Tiff::longs(322, {side}));
            raw.push_back(Tiff::longs(323, {side}));
            raw.push_back(Tiff::longs(324, offsets));
            raw.push_back(Tiff::longs(325, counts));
        } else {
            const int rows = spec.rowsPerStrip > 0 ? spec.rowsPerStrip : spec.rawHeight;
            raw.push_back(Tiff::longs(273, offsets));
            raw.push_back(Tiff::longs(278, {static_cast<std::uint32_t>(rows)}));
            raw.push_back(Tiff::longs(279, counts));
        }
        std::vector<Tiff::Entry> ifd0 = {
            Tiff::ascii(271, "Sakvel"),
            Tiff::ascii(272, "Fixture"),
            Tiff::shorts(274, {static_cast<std::uint16_t>(spec.orientation)}),
            Tiff::bytes(50706, {1, 4, 0, 0}),
            Tiff::ascii(50708, "Sakvel Fixture"),
            Tiff::srationals(
                50721, {{1, 1}, {0, 1}, {0, 1}, {0, 1}, {1, 1}, {0, 1}, {0, 1}, {0, 1}, {1, 1}}),
            Tiff::shorts(50778, {21}),
            Tiff::rationals(50728, {{1, 1}, {1, 1}, {1, 1}})};
        if (spec.previewJpeg) {
            // IFD0 is the preview; the raw data hangs off it as a sub-IFD.
            const std::uint32_t rawIfd = Tiff::writeIfd(out, std::move(raw));
            const auto length = static_cast<std::uint32_t>(spec.previewJpeg->size());
            for (auto& e : std::vector<Tiff::Entry>{
                     Tiff::longs(254, {1}),
                     Tiff::longs(256, {static_cast<std::uint32_t>(spec.previewWidth)}),
                     Tiff::longs(257, {static_cast<std::uint32_t>(spec.previewHeight)}),
                     Tiff::shorts(258, {8, 8, 8}), Tiff::shorts(259, {7}), Tiff::shorts(262, {6}),
                     Tiff::longs(273, {previewOffset}), Tiff::shorts(277, {3}),
                     Tiff::longs(278, {static_cast<std::uint32_t>(spec.previewHeight)}),
                     Tiff::longs(279, {length}), Tiff::longs(330, {rawIfd})})
                ifd0.push_back(std::move(e));
        } else {
            // No preview: IFD0 is the raw data itself.
            for (auto& e : raw) ifd0.push_back(std::move(e));
        }
        // Written last, after everything it points to, so all the offsets it holds are already
        // known.
        const std::uint32_t first = Tiff::writeIfd(out, std::move(ifd0));
        Tiff::set32(out, 4, first);
        return out;
    };

    // When data is to be cut off, the file is assembled twice. The first pass only measures the
    // size, which does not depend on rawAt. The second pass records the real offset, and the
    // truncated sensor data is appended at that offset.
    if (!rawLast) return assemble(0);
    std::size_t at = assemble(0).size();
    // Rounds the offset up to an even number. The resize below adds that one padding byte.
    at += at % 2;
    std::vector<std::uint8_t> out = assemble(static_cast<std::uint32_t>(at));
    out.resize(at, 0);
    // Drops sensorBytesMissing bytes from the end of the sensor data, or all of it if more are
    // asked for, so the tables point past the end of the file.
    out.insert(out.end(), sensor.begin(),
               sensor.end() - static_cast<std::ptrdiff_t>(
                                  std::min(spec.sensorBytesMissing, sensor.size())));
    return out;
}

// Sensor-less grey TIFF: the data sits at offset 8 right after the header, one strip, 2 bytes per
// sample little-endian. The directory follows it, and its offset is patched into the header.
std::vector<std::uint8_t> greyTiff16(int width, int height, std::uint16_t level,
                                     const std::string& make) {
    std::vector<std::uint8_t> out = {'I', 'I', 42, 0, 0, 0, 0, 0};
    const auto dataOffset = static_cast<std::uint32_t>(out.size());
    const std::size_t samples = static_cast<std::size_t>(width) * height;
    for (std::size_t i = 0; i < samples; ++i) Tiff::put16(out, level);
    const auto w = static_cast<std::uint32_t>(width), h = static_cast<std::uint32_t>(height);
    const std::uint32_t ifd = Tiff::writeIfd(
        out, {Tiff::longs(256, {w}), Tiff::longs(257, {h}), Tiff::shorts(258, {16}),
              Tiff::shorts(259, {1}), Tiff::shorts(262, {1}), Tiff::ascii(271, make),
              Tiff::longs(273, {dataOffset}), Tiff::shorts(277, {1}), Tiff::longs(278, {h}),
              Tiff::longs(279, {static_cast<std::uint32_t>(samples * 2)}), Tiff::shorts(284, {1})});
    Tiff::set32(out, 4, ifd);
    return out;
}

// The numbers here are big-endian, most significant byte first, and every field of the file is
// written in order with no later patching.
std::vector<std::uint8_t> bigEndianBigTiff(int width, int height, Rgb colour) {
    std::vector<std::uint8_t> out;
    auto put = [&](std::uint64_t v, int bytes) {
        for (int i = bytes - 1; i >= 0; --i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    };
    const std::uint64_t pixels = static_cast<std::uint64_t>(width) * height;
    out = {'M', 'M', 0, 43, 0, 8, 0, 0};  // BigTIFF: offsets of 8 bytes
    put(16, 8);                           // the IFD right after the header
    // Every value fits in its entry's 8 bytes, left-justified.
    struct Entry {
        std::uint16_t tag, type;  // 3 SHORT, 16 LONG8
        std::uint64_t count, value;
    };
    // Header (16 bytes), entry count (8), 9 entries of 20 bytes (2 + 2 + 8 + 8) and the
    // next-directory offset (8) give 16 + 8 + 180 + 8 = 212, where the pixels start.
    const std::uint64_t dataAt = 16 + 8 + 20 * 9 + 8;
    // A SHORT value sits in the top bytes of its 8-byte field, hence the shift by 48. The
    // bits-per-sample field packs three SHORTs of 8 side by side.
    const std::vector<Entry> entries = {{256, 16, 1, static_cast<std::uint64_t>(width)},
                                        {257, 16, 1, static_cast<std::uint64_t>(height)},
                                        {258, 3, 3, 0x0008000800080000},  // 8, 8, 8
                                        {259, 3, 1, std::uint64_t{1} << 48},
                                        {262, 3, 1, std::uint64_t{2} << 48},
                                        {273, 16, 1, dataAt},
                                        {277, 3, 1, std::uint64_t{3} << 48},
                                        {278, 16, 1, static_cast<std::uint64_t>(height)},
                                        {279, 16, 1, pixels * 3}};
    put(entries.size(), 8);
    for (const Entry& e : entries) {
        put(e.tag, 2);
        put(e.type, 2);
        put(e.count, 8);
        put(e.value, 8);
    }
    put(0, 8);  // no next IFD
    // The pixels are the colour repeated, three bytes per pixel in RGB order.
    for (std::uint64_t i = 0; i < pixels; ++i)
        for (int c : colour) out.push_back(static_cast<std::uint8_t>(c));
    return out;
}

// The rectangle must lie inside the image and must not be empty. Only the first three channels are
// averaged, and each mean is rounded half up: a mean of 127.5 gives 128.
Rgb meanColour(const Image& image, int x, int y, int width, int height) {
    std::array<double, 3> sum{};
    for (int j = y; j < y + height; ++j)
        for (int i = x; i < x + width; ++i)
            for (int c = 0; c < 3; ++c) sum[c] += image.pixel(i, j)[c];
    const double n = static_cast<double>(width) * height;
    return {static_cast<int>(sum[0] / n + 0.5), static_cast<int>(sum[1] / n + 0.5),
            static_cast<int>(sum[2] / n + 0.5)};
}

// Averages a centred box a quarter of the width by a quarter of the height. For example, 100x60
// gives a 25x15 box at (37, 22). max(1, ...) keeps the box non-empty for images under 4 pixels on
// a side.
Rgb centreColour(const Image& image) {
    const int w = std::max(1, image.width / 4), h = std::max(1, image.height / 4);
    return meanColour(image, (image.width - w) / 2, (image.height - h) / 2, w, h);
}

// Every channel must be within the tolerance; a single channel off by more fails the comparison.
bool near(const Rgb& a, const Rgb& b, int tolerance) {
    for (int c = 0; c < 3; ++c)
        if (std::abs(a[c] - b[c]) > tolerance) return false;
    return true;
}

}  // namespace platform::fixtures

// The HEVC encoder behind the HEIF fixtures keeps a few small allocations for the life
// of the process; they are not ours to free.
extern "C" const char* __lsan_default_suppressions() {
    // One pattern per line. A leak is suppressed when a frame of its allocation stack matches the
    // named library.
    return "leak:libx265\n";
}

// The image library, GLib and the codecs are not built for ThreadSanitizer: the image
// library hands pixels between its worker and the caller under GLib's own locks
// (futexes), which the sanitizer cannot see. Memory functions called from those
// uninstrumented libraries are therefore left out of race detection; every access made
// by our own code is still checked.
extern "C" const char* __tsan_default_options() {
    return "ignore_noninstrumented_modules=1";
}
