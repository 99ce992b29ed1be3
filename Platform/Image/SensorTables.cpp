// Walks a classic TIFF's directories (either byte order) far enough to find the strip or
// tile table of one image: never reads past the file's end, visits each directory once.

#include "Platform/Image/SensorTables.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <set>
#include <vector>

namespace platform::detail {

namespace {

class TiffFile {
public:
    explicit TiffFile(const std::string& path)
        : fd_(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK)) {}
    ~TiffFile() {
        if (fd_ >= 0) ::close(fd_);
    }
    TiffFile(const TiffFile&) = delete;
    TiffFile& operator=(const TiffFile&) = delete;

    // Reads exactly `size` bytes at absolute offset `at`, looping because pread may return fewer.
    // EINTR is retried. End of file (n == 0) or an error gives false, so a value that runs past
    // the file's end counts as missing rather than partly read. A failed open makes every read
    // false.
    bool read(std::uint64_t at, void* into, std::size_t size) const {
        if (fd_ < 0) return false;
        auto* p = static_cast<char*>(into);
        while (size > 0) {
            const ssize_t n = ::pread(fd_, p, size, static_cast<off_t>(at));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return false;
            p += n;
            at += static_cast<std::uint64_t>(n);
            size -= static_cast<std::size_t>(n);
        }
        return true;
    }
    // Must be called before any u16, u32 or valuesOf read. sensorTables sets it from an "MM"
    // header; the little-endian default covers "II".
    void setBigEndian(bool big) { big_ = big; }
    bool bigEndian() const noexcept { return big_; }
    std::optional<std::uint32_t> u16(std::uint64_t at) const {
        std::uint8_t b[2];
        if (!read(at, b, 2)) return std::nullopt;
        // Example: the bytes 0x00 0x2A give 42 when big-endian; the bytes 0x2A 0x00 give 42 when
        // little-endian.
        return big_ ? std::uint32_t{b[0]} << 8 | b[1] : std::uint32_t{b[1]} << 8 | b[0];
    }
    std::optional<std::uint32_t> u32(std::uint64_t at) const {
        std::uint8_t b[4];
        if (!read(at, b, 4)) return std::nullopt;
        return big_ ? std::uint32_t{b[0]} << 24 | std::uint32_t{b[1]} << 16 |
                          std::uint32_t{b[2]} << 8 | b[3]
                    : std::uint32_t{b[3]} << 24 | std::uint32_t{b[2]} << 16 |
                          std::uint32_t{b[1]} << 8 | b[0];
    }

private:
    int fd_;
    bool big_ = false;
};

// The numbers of one entry (SHORT or LONG) and where they are stored.
struct Values {
    std::vector<std::uint32_t> numbers;
    std::uint64_t at = 0;
};

// More entries than any real table: a count past this is not read.
constexpr std::uint32_t kMaxValues = 1 << 22;

// A 12-byte entry holds the tag at +0, the type at +2, the count at +4 and the value or offset at
// +8. Only SHORT (3) and LONG (4) are accepted; any other type gives nothing, which first() in
// directoryAt turns into 0. Values that fit in four bytes sit inline at entry+8, otherwise at the
// offset stored there. For example, two SHORTs are inline, but three SHORTs (6 bytes) are read
// from the offset.
std::optional<Values> valuesOf(const TiffFile& file, std::uint64_t entry) {
    const auto type = file.u16(entry + 2);
    const auto count = file.u32(entry + 4);
    // kMaxValues caps the buffer at 2^22 × 4 bytes, 16 MiB, before anything is allocated.
    if (!type || !count || (*type != 3 && *type != 4) || *count > kMaxValues) return std::nullopt;
    const std::uint32_t size = *type == 3 ? 2 : 4;
    Values values;
    values.at = entry + 8;
    if (std::uint64_t{*count} * size > 4) {
        const auto at = file.u32(entry + 8);
        if (!at) return std::nullopt;
        values.at = *at;
    }
    std::vector<std::uint8_t> bytes(std::size_t{*count} * size);
    if (!file.read(values.at, bytes.data(), bytes.size())) return std::nullopt;
    values.numbers.reserve(*count);
    for (std::size_t i = 0; i < bytes.size(); i += size) {
        std::uint32_t n = 0;
        for (std::uint32_t k = 0; k < size; ++k)
            n |= std::uint32_t{bytes[i + k]} << (8 * (file.bigEndian() ? size - 1 - k : k));
        values.numbers.push_back(n);
    }
    return values;
}

// samples 1 and planar 1 stand in for absent tags. rowsPerStrip 0 means absent, which piecesNeeded
// treats as a single strip.
struct Directory {
    std::uint32_t width = 0, height = 0, samples = 1, planar = 1;
    std::uint32_t rowsPerStrip = 0, tileWidth = 0, tileLength = 0;
    std::optional<Values> offsets, counts;
    bool tiled = false;
    std::vector<std::uint32_t> subDirectories;
    std::uint32_t next = 0;
};

// The entry count is at `at`, with entries from at+2. A count that cannot be read or is zero, or a
// tag that cannot be read, drops the whole directory. Tile tags 324/325 win over strip tags
// 273/279 in either order: they overwrite strip values read earlier, and set `tiled` so later
// strip tags are skipped.
std::optional<Directory> directoryAt(const TiffFile& file, std::uint32_t at) {
    const auto entries = file.u16(at);
    if (!entries || *entries == 0) return std::nullopt;
    Directory d;
    auto first = [](const std::optional<Values>& v) -> std::uint32_t {
        return v && !v->numbers.empty() ? v->numbers[0] : 0;
    };
    for (std::uint32_t i = 0; i < *entries; ++i) {
        const std::uint64_t entry = std::uint64_t{at} + 2 + 12 * i;
        const auto tag = file.u16(entry);
        if (!tag) return std::nullopt;
        switch (*tag) {
            case 256: d.width = first(valuesOf(file, entry)); break;
            case 257: d.height = first(valuesOf(file, entry)); break;
            case 277: d.samples = first(valuesOf(file, entry)); break;
            case 284: d.planar = first(valuesOf(file, entry)); break;
            case 278: d.rowsPerStrip = first(valuesOf(file, entry)); break;
            case 322: d.tileWidth = first(valuesOf(file, entry)); break;
            case 323: d.tileLength = first(valuesOf(file, entry)); break;
            case 273:
                if (!d.tiled) d.offsets = valuesOf(file, entry);
                break;
            case 279:
                if (!d.tiled) d.counts = valuesOf(file, entry);
                break;
            case 324:
                d.tiled = true;
                d.offsets = valuesOf(file, entry);
                break;
            case 325:
                d.tiled = true;
                d.counts = valuesOf(file, entry);
                break;
            case 330:
                if (auto v = valuesOf(file, entry)) d.subDirectories = v->numbers;
                break;
            default: break;
        }
    }
    // An unreadable next-directory offset becomes 0, which sensorTables treats as the end of the
    // chain.
    d.next = file.u32(std::uint64_t{at} + 2 + 12 * std::uint64_t{*entries}).value_or(0);
    return d;
}

// Strips or tiles the directory's size needs.
std::optional<std::uint64_t> piecesNeeded(const Directory& d) {
    // Tiles example: 6000×4000 with 256×256 tiles gives ceil(6000/256)=24 times ceil(4000/256)=16,
    // so 384 pieces. Strips example: height 4000 with 16 rows per strip gives 250 strips.
    if (d.width == 0 || d.height == 0) return std::nullopt;
    std::uint64_t pieces = 0;
    if (d.tiled) {
        if (d.tileWidth == 0 || d.tileLength == 0) return std::nullopt;
        pieces = (std::uint64_t{d.width} + d.tileWidth - 1) / d.tileWidth *
                 ((std::uint64_t{d.height} + d.tileLength - 1) / d.tileLength);
    } else {
        // Clamping to the height makes an oversized rowsPerStrip give one strip, just as an absent
        // one does.
        const std::uint32_t rows =
            d.rowsPerStrip == 0 ? d.height : std::min(d.rowsPerStrip, d.height);
        pieces = (std::uint64_t{d.height} + rows - 1) / rows;
    }
    // Planar 2 stores each sample separately, so 250 strips of 3 samples need 750 pieces. max(…,1)
    // keeps a samples of 0 from zeroing the count.
    if (d.planar == 2) pieces *= std::max<std::uint32_t>(d.samples, 1);
    return pieces;
}

}  // namespace

SensorTables sensorTables(const std::string& path, std::int64_t dataOffset,
                          std::int64_t fileSize) {
    TiffFile file(path);
    std::uint8_t head[4] = {};
    if (!file.read(0, head, 4)) return SensorTables::unknown;
    if (head[0] == 'M' && head[1] == 'M') {
        file.setBigEndian(true);
    } else if (!(head[0] == 'I' && head[1] == 'I')) {
        return SensorTables::unknown;
    }
    // A failed read yields an empty optional, which compares unequal to 42 and so also gives
    // unknown.
    if (file.u16(2) != 42u) return SensorTables::unknown;  // BigTIFF and the like
    const auto first = file.u32(4);
    if (!first) return SensorTables::unknown;

    std::vector<std::uint32_t> pending = {*first};
    std::set<std::uint32_t> seen;
    // `pending` works as a stack, so directories are visited depth-first. `seen` skips any offset
    // already visited, which breaks chains that loop, and caps the walk at 256 directories.
    while (!pending.empty() && seen.size() < 256) {
        const std::uint32_t at = pending.back();
        pending.pop_back();
        if (at == 0 || !seen.insert(at).second) continue;
        const std::optional<Directory> d = directoryAt(file, at);
        if (!d) continue;
        if (d->next) pending.push_back(d->next);
        pending.insert(pending.end(), d->subDirectories.begin(), d->subDirectories.end());
        if (!d->offsets || d->offsets->numbers.empty()) continue;
        const auto& offsets = d->offsets->numbers;
        // LibRaw's dataOffset is either the first piece's offset or, for several tiles, where the
        // offset table itself is stored (Values::at).
        const bool holds = std::int64_t{offsets[0]} == dataOffset ||
                           (d->tiled && offsets.size() > 1 &&
                            static_cast<std::int64_t>(d->offsets->at) == dataOffset);
        if (!holds) continue;
        const std::optional<std::uint64_t> needed = piecesNeeded(*d);
        // Without a usable size there is no count to check against. unknown lets the caller fall
        // back to its plain start-and-length test.
        if (!needed) return SensorTables::unknown;
        if (offsets.size() < *needed) return SensorTables::incomplete;
        const std::vector<std::uint32_t>* counts = d->counts ? &d->counts->numbers : nullptr;
        if (counts && counts->size() < *needed) return SensorTables::incomplete;
        for (std::uint64_t i = 0; i < *needed; ++i) {
            // Without a counts table only the starts are checked. The sum is of two 32-bit values
            // in 64 bits, so it cannot overflow.
            const std::int64_t end = std::int64_t{offsets[i]} + (counts ? (*counts)[i] : 0);
            if (std::int64_t{offsets[i]} >= fileSize || end > fileSize)
                return SensorTables::incomplete;
        }
        return SensorTables::complete;
    }
    // Reached when no directory's offsets match dataOffset, or when the 256-directory cap stops
    // the walk first.
    return SensorTables::unknown;
}

}  // namespace platform::detail
