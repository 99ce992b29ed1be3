#pragma once
// A shaped, contiguous array of numbers: what model inputs and outputs are made of.
// Row-major (the last dimension varies fastest), 64-byte aligned, zero-filled.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

namespace platform {

enum class ElementType { Float16, Float32, Int32 };

// Bytes per element, and the name used in model manifests ("float16", ...).
std::size_t elementSize(ElementType type) noexcept;
const char* elementTypeName(ElementType type) noexcept;

class MultiArray {
public:
    // Throws std::invalid_argument for an empty shape or a non-positive dimension,
    // and std::bad_alloc when the memory cannot be had.
    MultiArray(std::vector<std::int64_t> shape, ElementType type);

    MultiArray(MultiArray&&) noexcept = default;
    MultiArray& operator=(MultiArray&&) noexcept = default;
    MultiArray(const MultiArray& other);
    MultiArray& operator=(const MultiArray& other);

    const std::vector<std::int64_t>& shape() const noexcept { return shape_; }
    ElementType type() const noexcept { return type_; }
    std::size_t count() const noexcept { return count_; }
    std::size_t byteCount() const noexcept { return count_ * elementSize(type_); }

    void* data() noexcept { return data_.get(); }
    const void* data() const noexcept { return data_.get(); }

    // Typed views. Float16 elements are their bit patterns (std::uint16_t).
    // Throws std::logic_error when T does not match the element type.
    template <class T>
    std::span<T> values() {
        checkType(sizeof(T), isFloat<T>());
        return {static_cast<T*>(data()), count_};
    }
    template <class T>
    std::span<const T> values() const {
        checkType(sizeof(T), isFloat<T>());
        return {static_cast<const T*>(data()), count_};
    }

    // Element i in linear index order, as a 32-bit float, whatever the type.
    float floatValue(std::size_t i) const noexcept;

private:
    template <class T>
    static constexpr bool isFloat() {
        return std::is_same_v<std::remove_const_t<T>, float>;
    }
    void checkType(std::size_t size, bool isFloat) const;

    struct Free {
        void operator()(void* p) const noexcept;
    };

    std::vector<std::int64_t> shape_;
    ElementType type_;
    std::size_t count_ = 0;
    std::unique_ptr<void, Free> data_;
};

}  // namespace platform
