// Safetensors reader and writer. The reader maps the file and validates the whole header
// (dtype names, shapes, byte ranges inside the data area, sizes matching shapes) up front.

#include "SafeTensors.hpp"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <simdjson.h>
#include <cstring>
#include <fstream>
#include <limits>

#include "Platform/Float16.hpp"
#include "Platform/Model/Model.hpp"

namespace platform::safetensors {

namespace {

// Each dtype the reader knows, with its spelling in the header and its element size in bytes;
// dtypeName, dtypeSize and the header parser all search this one table.
struct DTypeName {
    DType type;
    const char* name;
    std::size_t size;
};
constexpr DTypeName kDTypes[] = {{DType::F64, "F64", 8}, {DType::F32, "F32", 4},
                                 {DType::F16, "F16", 2}, {DType::BF16, "BF16", 2},
                                 {DType::I64, "I64", 8}, {DType::I32, "I32", 4},
                                 {DType::I16, "I16", 2}, {DType::I8, "I8", 1},
                                 {DType::U8, "U8", 1},   {DType::Bool, "BOOL", 1}};

// Every reader error goes through here, so each message starts with the weights file's name and
// arrives as a ModelError.
[[noreturn]] void fail(const std::filesystem::path& path, const std::string& what) {
    throw ModelError("Weights file " + path.filename().string() + ": " + what);
}

// A bfloat16 is the upper half of a float32, so widening shifts it back into place with zero low
// mantissa bits; 0x3f80 becomes 0x3f800000, which is 1.0.
float bf16Value(std::uint16_t b) {
    const std::uint32_t bits = static_cast<std::uint32_t>(b) << 16;
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
}

// Narrows a float32 to bfloat16, rounding to nearest with ties to even.
std::uint16_t bf16Bits(float f) {
    std::uint32_t bits;
    std::memcpy(&bits, &f, 4);
    // A magnitude above 0x7f800000 (infinity) is a NaN; setting bit 0x40 of the kept half keeps
    // its mantissa nonzero, so dropping the low bits cannot turn it into infinity.
    if ((bits & 0x7fffffffu) > 0x7f800000u) return static_cast<std::uint16_t>((bits >> 16) | 0x40);
    // Adding 0x7fff plus the lowest kept bit rounds to nearest even: 0x3f808000 (halfway) has kept
    // bit 0, sums to 0x3f80ffff and truncates to 0x3f80, while 0x3f818000 has kept bit 1 and
    // carries to 0x3f82.
    bits += 0x7fffu + ((bits >> 16) & 1u);
    return static_cast<std::uint16_t>(bits >> 16);
}

}  // namespace

// Unknown values give "?" here and size 0 from dtypeSize.
const char* dtypeName(DType d) noexcept {
    for (const auto& e : kDTypes)
        if (e.type == d) return e.name;
    return "?";
}

std::size_t dtypeSize(DType d) noexcept {
    for (const auto& e : kDTypes)
        if (e.type == d) return e.size;
    return 0;
}

// Product of the dimensions: an empty shape gives 1, any zero dimension gives 0.
std::size_t TensorInfo::count() const {
    std::size_t n = 1;
    for (auto d : shape) n *= static_cast<std::size_t>(d);
    return n;
}

// Maps the whole file read-only and closes the descriptor at once, since the mapping stays valid
// without it; tensors_ then holds every tensor in header order.
File::File(const std::filesystem::path& path) : path_(path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) fail(path, std::string("cannot open: ") + std::strerror(errno));
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        fail(path, "not a regular file");
    }
    size_ = static_cast<std::size_t>(st.st_size);
    // The file starts with an 8-byte little-endian header length, so anything shorter cannot be
    // read.
    if (size_ < 8) {
        ::close(fd);
        fail(path, "truncated (shorter than its 8-byte header length)");
    }
    void* p = ::mmap(nullptr, size_, PROT_READ, MAP_PRIVATE, fd, 0);
    ::close(fd);
    if (p == MAP_FAILED) fail(path, std::string("cannot map: ") + std::strerror(errno));
    data_ = static_cast<const std::byte*>(p);

    // A constructor that throws runs no destructor, so this block unmaps the file itself before
    // rethrowing any failure.
    try {
        std::uint64_t headerSize = 0;
        // Assembles the little-endian length from byte 7 down to byte 0.
        for (int i = 7; i >= 0; --i)
            headerSize = (headerSize << 8) | static_cast<std::uint8_t>(data_[i]);
        // Compared with size_ - 8 instead of adding 8 to headerSize, so a huge length cannot wrap
        // around.
        if (headerSize > size_ - 8) fail(path, "truncated (header longer than the file)");
        const std::size_t dataStart = 8 + static_cast<std::size_t>(headerSize);
        const std::size_t dataSize = size_ - dataStart;

        simdjson::dom::parser parser;
        // The padded string copies the header into a buffer with the padding simdjson's parser
        // reads past the end, which the mapped bytes do not have.
        simdjson::padded_string header(reinterpret_cast<const char*>(data_ + 8),
                                       static_cast<std::size_t>(headerSize));
        simdjson::dom::element root;
        simdjson::dom::object top;
        if (parser.parse(header).get(root) != simdjson::SUCCESS ||
            root.get_object().get(top) != simdjson::SUCCESS)
            fail(path, "the header is not a JSON object");
        for (auto field : top) {
            const std::string name(field.key);
            // The optional metadata entry describes no tensor.
            if (name == "__metadata__") continue;
            simdjson::dom::object obj;
            if (field.value.get_object().get(obj) != simdjson::SUCCESS)
                fail(path, "tensor " + name + " is not described by an object");
            TensorInfo t;
            t.name = name;
            std::string_view dt;
            if (obj["dtype"].get_string().get(dt) != simdjson::SUCCESS)
                fail(path, "tensor " + name + " has no dtype");
            bool known = false;
            // Names in the table are distinct, so at most one entry matches.
            for (const auto& e : kDTypes)
                if (dt == e.name) t.dtype = e.type, known = true;
            if (!known) fail(path, "tensor " + name + " has the unknown dtype " + std::string(dt));
            simdjson::dom::array shape, offsets;
            if (obj["shape"].get_array().get(shape) != simdjson::SUCCESS)
                fail(path, "tensor " + name + " has no shape");
            std::size_t count = 1;
            for (auto d : shape) {
                std::int64_t v;
                if (d.get_int64().get(v) != simdjson::SUCCESS || v < 0 || v > (1LL << 40))
                    fail(path, "tensor " + name + " has a bad shape");
                // Keeps count at most SIZE_MAX / 8, so count times any element size (8 at most)
                // cannot overflow below; a zero dimension skips the test, avoiding a division by
                // zero, and makes count 0.
                if (v != 0 && count > std::numeric_limits<std::size_t>::max() / 8 / v)
                    fail(path, "tensor " + name + " is too large");
                count *= static_cast<std::size_t>(v);
                t.shape.push_back(v);
            }
            if (obj["data_offsets"].get_array().get(offsets) != simdjson::SUCCESS ||
                offsets.size() != 2)
                fail(path, "tensor " + name + " has no data_offsets pair");
            // Offsets are relative to the start of the data area, just after the header.
            std::uint64_t b = 0, e = 0;
            if (offsets.at(0).get_uint64().get(b) != simdjson::SUCCESS ||
                offsets.at(1).get_uint64().get(e) != simdjson::SUCCESS || b > e)
                fail(path, "tensor " + name + " has bad data_offsets");
            // With b <= e checked above, this keeps each tensor's bytes inside the file.
            if (e > dataSize)
                fail(path, "truncated (tensor " + name + " ends past the end of the file)");
            if (e - b != count * dtypeSize(t.dtype))
                fail(path, "tensor " + name + " has " + std::to_string(e - b) +
                               " bytes, its shape needs " +
                               std::to_string(count * dtypeSize(t.dtype)));
            // Stored from the start of the file, so bytes() and readFloats add it straight to
            // data_.
            t.offset = dataStart + static_cast<std::size_t>(b);
            t.size = static_cast<std::size_t>(e - b);
            tensors_.push_back(std::move(t));
        }
    } catch (...) {
        ::munmap(const_cast<std::byte*>(data_), size_);
        data_ = nullptr;
        throw;
    }
}

File::~File() {
    if (data_) ::munmap(const_cast<std::byte*>(data_), size_);
}

// Linear search in header order; null when no tensor has this name.
const TensorInfo* File::find(const std::string& name) const noexcept {
    for (const auto& t : tensors_)
        if (t.name == name) return &t;
    return nullptr;
}

// A view into the mapping, valid only while this File lives.
std::span<const std::byte> File::bytes(const TensorInfo& t) const noexcept {
    return {data_ + t.offset, t.size};
}

// `out` must hold t.count() floats; the sizes were matched to the shape when the header was read.
void File::readFloats(const TensorInfo& t, float* out) const {
    const std::byte* p = data_ + t.offset;
    const std::size_t n = t.count();
    switch (t.dtype) {
        case DType::F32:
            std::memcpy(out, p, n * 4);
            return;
        case DType::F16:
            for (std::size_t i = 0; i < n; ++i) out[i] = halfValue(loadHalfLE(p + 2 * i));
            return;
        case DType::BF16:
            for (std::size_t i = 0; i < n; ++i) out[i] = bf16Value(loadHalfLE(p + 2 * i));
            return;
        // Other dtypes throw here before writing to `out`.
        default:
            fail(path_, "tensor " + t.name + " has the dtype " + dtypeName(t.dtype) +
                            "; only F32, F16 and BF16 weights are supported");
    }
}

// Output size comes from dtypeSize; a dtype with no case below throws.
std::vector<std::byte> encodeFloats(std::span<const float> values, DType dtype) {
    std::vector<std::byte> out(values.size() * dtypeSize(dtype));
    switch (dtype) {
        case DType::F32:
            std::memcpy(out.data(), values.data(), values.size() * 4);
            break;
        case DType::F16:
            for (std::size_t i = 0; i < values.size(); ++i)
                storeHalfLE(halfBits(values[i]), out.data() + 2 * i);
            break;
        case DType::BF16:
            for (std::size_t i = 0; i < values.size(); ++i)
                storeHalfLE(bf16Bits(values[i]), out.data() + 2 * i);
            break;
        default:
            throw ModelError(std::string("cannot encode floats as ") + dtypeName(dtype));
    }
    return out;
}

// Lays the tensors back to back in the given order, each data_offsets pair being the running sum
// of the sizes before it, so the reader's byte-count check holds for data that matches its shape.
void write(const std::filesystem::path& path, const std::vector<OutTensor>& tensors) {
    std::string header = "{";
    std::size_t offset = 0;
    for (const auto& t : tensors) {
        if (header.size() > 1) header += ',';
        header += "\"" + t.name + "\":{\"dtype\":\"" + dtypeName(t.dtype) + "\",\"shape\":[";
        for (std::size_t i = 0; i < t.shape.size(); ++i)
            header += (i ? "," : "") + std::to_string(t.shape[i]);
        header += "],\"data_offsets\":[" + std::to_string(offset) + "," +
                  std::to_string(offset + t.data.size()) + "]}";
        offset += t.data.size();
    }
    header += "}";
    while (header.size() % 8) header += ' ';

    // Writes beside `path` under a temporary name and renames at the end, so `path` never holds a
    // partial file.
    const auto temp = std::filesystem::path(path.string() + ".yaziliyor");
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        if (!out) throw ModelError("cannot write " + temp.string());
        char len[8];
        std::uint64_t n = header.size();
        // The header length is written little-endian, byte by byte, mirroring the reader.
        for (char& c : len) c = static_cast<char>(n & 0xff), n >>= 8;
        out.write(len, 8);
        out.write(header.data(), static_cast<std::streamsize>(header.size()));
        for (const auto& t : tensors)
            out.write(reinterpret_cast<const char*>(t.data.data()),
                      static_cast<std::streamsize>(t.data.size()));
        // Flushing first makes write errors show in the stream state; on failure the partial
        // temporary file is removed.
        out.flush();
        if (!out) {
            out.close();
            std::filesystem::remove(temp);
            throw ModelError("cannot write " + temp.string());
        }
    }
    // Replaces any existing file at `path`; a failing rename throws
    // std::filesystem::filesystem_error, not ModelError.
    std::filesystem::rename(temp, path);
}

}  // namespace platform::safetensors
