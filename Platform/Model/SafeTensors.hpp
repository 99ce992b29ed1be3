#pragma once
// Reading and writing safetensors files: an 8-byte little-endian header length, a JSON header
// naming each tensor's dtype, shape and byte range, then the raw little-endian data.
// Every offset, size and shape is checked against the file before use, so a damaged or
// truncated file gives a ModelError and nothing is ever read past its end.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

namespace platform::safetensors {

enum class DType { F64, F32, F16, BF16, I64, I32, I16, I8, U8, Bool };

const char* dtypeName(DType d) noexcept;
std::size_t dtypeSize(DType d) noexcept;

struct TensorInfo {
    std::string name;
    DType dtype = DType::F32;
    std::vector<std::int64_t> shape;
    std::size_t offset = 0;  // bytes from the start of the file
    std::size_t size = 0;    // bytes
    std::size_t count() const;
};

// A safetensors file mapped read-only for the life of the object.
class File {
public:
    // Throws ModelError naming the file and the fault (missing, truncated, bad header, ...).
    explicit File(const std::filesystem::path& path);
    File(const File&) = delete;
    File& operator=(const File&) = delete;
    ~File();

    const std::filesystem::path& path() const noexcept { return path_; }
    const std::vector<TensorInfo>& tensors() const noexcept { return tensors_; }
    // Nullptr when the file has no tensor of that name.
    const TensorInfo* find(const std::string& name) const noexcept;
    std::span<const std::byte> bytes(const TensorInfo& t) const noexcept;

    // The tensor's values as floats (F32, F16 and BF16); `out` must hold count() values.
    // Throws ModelError for any other dtype.
    void readFloats(const TensorInfo& t, float* out) const;

private:
    std::filesystem::path path_;
    const std::byte* data_ = nullptr;
    std::size_t size_ = 0;
    std::vector<TensorInfo> tensors_;
};

// One tensor to write: raw little-endian bytes of `shape` elements of `dtype`.
struct OutTensor {
    std::string name;
    DType dtype = DType::F32;
    std::vector<std::int64_t> shape;
    std::vector<std::byte> data;
};

// Converts floats to the bytes of F32, F16 (round to nearest even) or BF16 (same rounding).
std::vector<std::byte> encodeFloats(std::span<const float> values, DType dtype);

// Writes the tensors (in the given order) with optional "__metadata__" string pairs.
// Writes to a temporary name beside `path` and renames it into place.
void write(const std::filesystem::path& path, const std::vector<OutTensor>& tensors);

}  // namespace platform::safetensors
