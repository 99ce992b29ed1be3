#pragma once
// IEEE 754 binary16 ("half") conversion, the one used for every stored vector,
// the search index and model tensors. Rounds to nearest, ties to even;
// subnormals, infinities and NaN are handled exactly as the hardware does.

#include <cstddef>
#include <cstdint>
#include <span>

namespace platform {

// The binary16 bit pattern nearest to f (ties to even). A NaN stays a quiet NaN
// with its sign and the top bits of its payload.
std::uint16_t halfBits(float f) noexcept;

// The exact float value of a binary16 bit pattern.
float halfValue(std::uint16_t h) noexcept;

// Bulk forms. Sizes must match; they use F16C when the processor has it and give
// exactly the same result as the scalar forms.
void halfBits(std::span<const float> from, std::span<std::uint16_t> to) noexcept;
void halfValues(std::span<const std::uint16_t> from, std::span<float> to) noexcept;

// Little-endian byte form, as stored on disk: 2 bytes per value.
inline void storeHalfLE(std::uint16_t h, std::byte* out) noexcept {
    out[0] = static_cast<std::byte>(h & 0xff);
    out[1] = static_cast<std::byte>(h >> 8);
}
inline std::uint16_t loadHalfLE(const std::byte* in) noexcept {
    return static_cast<std::uint16_t>(static_cast<unsigned>(in[0]) |
                                      (static_cast<unsigned>(in[1]) << 8));
}

}  // namespace platform
