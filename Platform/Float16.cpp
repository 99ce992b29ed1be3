/*
 * Converts between 32-bit floats and IEEE 754 binary16 bit patterns by integer work on the raw
 * bits, choosing the infinity/NaN, overflow, subnormal or normal case by the float's magnitude.
 * The bulk forms check the processor once and then either run F16C instructions eight values at a
 * time, with a scalar tail, or loop over the scalar functions.
 */
#include "Float16.hpp"

#include <bit>
#include <cassert>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define PLATFORM_HAVE_X86 1
#endif

namespace platform {

std::uint16_t halfBits(float f) noexcept {
    const std::uint32_t x = std::bit_cast<std::uint32_t>(f);
    // Moves the float's sign bit (bit 31) to the half's sign position (bit 15).
    const std::uint32_t sign = (x >> 16) & 0x8000u;
    const std::uint32_t a = x & 0x7fffffffu;

    if (a >= 0x7f800000u) {  // infinity or NaN
        if (a == 0x7f800000u) return static_cast<std::uint16_t>(sign | 0x7c00u);
        // Sets the quiet bit 0x200 and keeps the top 10 payload bits, so a NaN never turns into
        // infinity.
        return static_cast<std::uint16_t>(sign | 0x7e00u | ((a >> 13) & 0x3ffu));
    }
    // 0x47800000 is 2^16, which is beyond the largest finite half, 65504, so the result is signed
    // infinity.
    if (a >= 0x47800000u) return static_cast<std::uint16_t>(sign | 0x7c00u);  // >= 65536
    if (a < 0x38800000u) {  // below the smallest normal half, 2^-14
        if (a < 0x33000000u) return static_cast<std::uint16_t>(sign);  // <= 2^-25 rounds to 0
        const std::uint32_t exponent = a >> 23;
        const std::uint32_t mantissa = (a & 0x7fffffu) | 0x800000u;
        // Example: 2^-24 has exponent 103, so shift is 23, and 0x800000 >> 23 gives k = 1, the
        // smallest subnormal. If rounding carries k to 0x400, that is exactly the smallest normal
        // pattern.
        const std::uint32_t shift = 126u - exponent;  // 14 ... 24
        std::uint32_t k = mantissa >> shift;
        const std::uint32_t rest = mantissa & ((1u << shift) - 1u);
        const std::uint32_t halfway = 1u << (shift - 1u);
        if (rest > halfway || (rest == halfway && (k & 1u))) ++k;
        return static_cast<std::uint16_t>(sign | k);
    }
    // Normal: rebias the exponent, round the 13 dropped bits; a carry moves into
    // the exponent and, past 65504, up to infinity.
    const std::uint32_t rebiased = a - (112u << 23);
    std::uint32_t k = rebiased >> 13;
    const std::uint32_t rest = rebiased & 0x1fffu;
    // 0x1000 is half of the 13 dropped bits. A tie rounds up only when k is odd, which gives ties
    // to even.
    if (rest > 0x1000u || (rest == 0x1000u && (k & 1u))) ++k;
    return static_cast<std::uint16_t>(sign | k);
}

float halfValue(std::uint16_t h) noexcept {
    const std::uint32_t sign = static_cast<std::uint32_t>(h & 0x8000u) << 16;
    const std::uint32_t exponent = (h >> 10) & 0x1fu;
    std::uint32_t mantissa = h & 0x3ffu;
    std::uint32_t bits;
    if (exponent == 0x1fu) {  // infinity, or a NaN made quiet as the hardware does
        // An infinity has a zero mantissa. For a NaN, the payload shifts into the top float bits
        // and the quiet bit 0x400000 is set.
        bits = sign | 0x7f800000u | (mantissa ? 0x400000u | (mantissa << 13) : 0u);
    } else if (exponent != 0) {
        bits = sign | ((exponent + 112u) << 23) | (mantissa << 13);
    } else if (mantissa == 0) {
        bits = sign;
    } else {  // subnormal: normalise
        // Example: h = 1 shifts left ten times to reach 0x400, which leaves e = 103, that is
        // 2^-24. The mask on the next line then drops the implicit bit.
        std::uint32_t e = 113u;
        while ((mantissa & 0x400u) == 0) {
            mantissa <<= 1;
            --e;
        }
        bits = sign | (e << 23) | ((mantissa & 0x3ffu) << 13);
    }
    return std::bit_cast<float>(bits);
}

#ifdef PLATFORM_HAVE_X86
namespace {

bool hasF16C() noexcept {
    // A function-local static, so the CPU query runs once and later calls only read the cached
    // flag.
    static const bool has = __builtin_cpu_supports("avx") && __builtin_cpu_supports("f16c");
    return has;
}

__attribute__((target("avx,f16c"))) void toHalfF16C(const float* from, std::uint16_t* to,
                                                     std::size_t n) noexcept {
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        const __m256 v = _mm256_loadu_ps(from + i);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to + i),
                         _mm256_cvtps_ph(v, _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC));
    }
    for (; i < n; ++i) to[i] = halfBits(from[i]);
}

__attribute__((target("avx,f16c"))) void fromHalfF16C(const std::uint16_t* from, float* to,
                                                       std::size_t n) noexcept {
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        const __m128i h = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + i));
        _mm256_storeu_ps(to + i, _mm256_cvtph_ps(h));
    }
    for (; i < n; ++i) to[i] = halfValue(from[i]);
}

}  // namespace
#endif

void halfBits(std::span<const float> from, std::span<std::uint16_t> to) noexcept {
    // This is checked only in debug builds. Both paths write from.size() elements into `to`.
    assert(from.size() == to.size());
#ifdef PLATFORM_HAVE_X86
    if (hasF16C()) return toHalfF16C(from.data(), to.data(), from.size());
#endif
    for (std::size_t i = 0; i < from.size(); ++i) to[i] = halfBits(from[i]);
}

void halfValues(std::span<const std::uint16_t> from, std::span<float> to) noexcept {
    assert(from.size() == to.size());
#ifdef PLATFORM_HAVE_X86
    if (hasF16C()) return fromHalfF16C(from.data(), to.data(), from.size());
#endif
    for (std::size_t i = 0; i < from.size(); ++i) to[i] = halfValue(from[i]);
}

}  // namespace platform
