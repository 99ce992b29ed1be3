/*
 * Implements MultiArray's storage and element access. The constructor checks the shape, multiplies
 * its dimensions under an overflow guard, and allocates a zero-filled, 64-byte aligned block that
 * the Free deleter releases with std::free. Copying allocates a fresh block and copies the bytes.
 * Copy assignment builds the copy first and then moves it in, so a failed allocation leaves the
 * target unchanged. checkType guards the typed views, and floatValue widens any element type to
 * float.
 */
#include "MultiArray.hpp"

#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>

#include "Float16.hpp"

namespace platform {

std::size_t elementSize(ElementType type) noexcept {
    return type == ElementType::Float16 ? 2 : 4;
}

const char* elementTypeName(ElementType type) noexcept {
    switch (type) {
        case ElementType::Float16: return "float16";
        case ElementType::Float32: return "float32";
        case ElementType::Int32: return "int32";
    }
    return "?";
}

void MultiArray::Free::operator()(void* p) const noexcept { std::free(p); }

namespace {

constexpr std::size_t kAlignment = 64;

void* allocateZeroed(std::size_t bytes) {
    // aligned_alloc needs a size that is a multiple of the alignment, so 100 bytes become 128, and
    // a zero-byte request still gets one 64-byte block.
    const std::size_t rounded = (bytes + kAlignment - 1) / kAlignment * kAlignment;
    void* p = std::aligned_alloc(kAlignment, rounded == 0 ? kAlignment : rounded);
    if (!p) throw std::bad_alloc();
    // The padding past byteCount is zeroed as well.
    std::memset(p, 0, rounded == 0 ? kAlignment : rounded);
    return p;
}

}  // namespace

MultiArray::MultiArray(std::vector<std::int64_t> shape, ElementType type)
    : shape_(std::move(shape)), type_(type) {
    if (shape_.empty()) throw std::invalid_argument("MultiArray: empty shape");
    std::size_t count = 1;
    // Keeping count at or below max/8 means count times any element size, at most 4, cannot
    // overflow. The test divides before multiplying, so the product itself never wraps, and an
    // overflow is reported as bad_alloc.
    const std::size_t limit = std::numeric_limits<std::size_t>::max() / 8;
    for (std::int64_t d : shape_) {
        if (d <= 0) throw std::invalid_argument("MultiArray: dimension must be positive");
        if (static_cast<std::size_t>(d) > limit / count) throw std::bad_alloc();
        count *= static_cast<std::size_t>(d);
    }
    count_ = count;
    data_.reset(allocateZeroed(byteCount()));
}

MultiArray::MultiArray(const MultiArray& other)
    : shape_(other.shape_), type_(other.type_), count_(other.count_) {
    data_.reset(allocateZeroed(byteCount()));
    std::memcpy(data_.get(), other.data_.get(), byteCount());
}

MultiArray& MultiArray::operator=(const MultiArray& other) {
    if (this != &other) *this = MultiArray(other);
    return *this;
}

void MultiArray::checkType(std::size_t size, bool isFloat) const {
    // Float16 accepts any 2-byte non-float type, such as uint16_t bit patterns. Float32 accepts
    // only float, and Int32 accepts any 4-byte non-float type, so values<float>() on an Int32
    // array throws.
    const bool ok = (type_ == ElementType::Float16 && size == 2 && !isFloat) ||
                    (type_ == ElementType::Float32 && size == 4 && isFloat) ||
                    (type_ == ElementType::Int32 && size == 4 && !isFloat);
    if (!ok) {
        throw std::logic_error(std::string("MultiArray: elements are ") + elementTypeName(type_));
    }
}

float MultiArray::floatValue(std::size_t i) const noexcept {
    switch (type_) {
        case ElementType::Float16:
            return halfValue(static_cast<const std::uint16_t*>(data())[i]);
        case ElementType::Float32:
            return static_cast<const float*>(data())[i];
        case ElementType::Int32:
            return static_cast<float>(static_cast<const std::int32_t*>(data())[i]);
    }
    return 0.0f;
}

}  // namespace platform
