// SIMD scoring forms for x86-64. A tile keeps value j of its 16 rows in 16 adjacent
// halves, so one load and one F16C conversion give value j of every lane's row; each
// lane then adds its own row's product in order j, exactly as the scalar form does:
// a separate multiply and add (no FMA is enabled for these functions, and
// contraction is off for the whole build). Several tiles are scored side by side so
// that several chains of additions are in flight.
//
// Each function is compiled for its own instruction set (target attribute) and is only
// called after the processor was asked whether it has it, so the binary runs anywhere.

#include "SakvelCore/Puanlama.hpp"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>

// GCC 12 warns about the deliberately undefined pass-through operand inside
// _mm512_cvtph_ps; the warning is about the header, not this code.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

namespace sakvel::puanlama {

bool avx2Var() noexcept {
    static const bool var = __builtin_cpu_supports("avx") && __builtin_cpu_supports("avx2") &&
                            __builtin_cpu_supports("f16c");
    return var;
}

bool avx512Var() noexcept {
    static const bool var = avx2Var() && __builtin_cpu_supports("avx512f");
    return var;
}

namespace {

#define SAKVEL_AVX2 __attribute__((target("avx,avx2,f16c")))
#define SAKVEL_AVX512 __attribute__((target("avx,avx2,f16c,avx512f")))

inline const __m128i* yarim8(const std::uint16_t* p) { return reinterpret_cast<const __m128i*>(p); }
inline const __m256i* yarim16(const std::uint16_t* p) {
    return reinterpret_cast<const __m256i*>(p);
}

}  // namespace

namespace {

// Scores T tiles side by side: T (AVX-512) or 2 T (AVX2) independent chains of
// additions, so the adder's latency is hidden.
template <std::size_t T>
SAKVEL_AVX2 inline __attribute__((always_inline)) void karolar8(const std::uint16_t* karolar,
                                                               std::size_t adim, std::size_t boyut,
                                                               const float* sorgu, float* puanlar) {
    __m256 acc[2 * T];
#pragma GCC unroll 16
    for (std::size_t i = 0; i < 2 * T; ++i) acc[i] = _mm256_setzero_ps();
    for (std::size_t j = 0; j < boyut; ++j) {
        const __m256 q = _mm256_broadcast_ss(sorgu + j);
        const std::uint16_t* p = karolar + j * kSerit;
#pragma GCC unroll 16
        for (std::size_t i = 0; i < 2 * T; ++i) {
            const __m256 v = _mm256_cvtph_ps(_mm_loadu_si128(yarim8(p + (i / 2) * adim + (i % 2) * 8)));
            acc[i] = _mm256_add_ps(acc[i], _mm256_mul_ps(v, q));
        }
    }
#pragma GCC unroll 16
    for (std::size_t i = 0; i < 2 * T; ++i) _mm256_storeu_ps(puanlar + i * 8, acc[i]);
}

template <std::size_t T>
SAKVEL_AVX512 inline __attribute__((always_inline)) void karolar16(const std::uint16_t* karolar,
                                                                  std::size_t adim,
                                                                  std::size_t boyut,
                                                                  const float* sorgu,
                                                                  float* puanlar) {
    __m512 acc[T];
#pragma GCC unroll 16
    for (std::size_t i = 0; i < T; ++i) acc[i] = _mm512_setzero_ps();
    for (std::size_t j = 0; j < boyut; ++j) {
        const __m512 q = _mm512_set1_ps(sorgu[j]);
        const std::uint16_t* p = karolar + j * kSerit;
#pragma GCC unroll 16
        for (std::size_t i = 0; i < T; ++i) {
            const __m512 v = _mm512_cvtph_ps(_mm256_loadu_si256(yarim16(p + i * adim)));
            acc[i] = _mm512_add_ps(acc[i], _mm512_mul_ps(v, q));
        }
    }
#pragma GCC unroll 16
    for (std::size_t i = 0; i < T; ++i) _mm512_storeu_ps(puanlar + i * kSerit, acc[i]);
}

}  // namespace

SAKVEL_AVX2 void avx2(const std::uint16_t* karolar, std::size_t adim, std::size_t sayi,
                      std::size_t boyut, const float* sorgu, float* puanlar) noexcept {
    std::size_t t = 0;
    for (; t + 2 <= sayi; t += 2) {
        karolar8<2>(karolar + t * adim, adim, boyut, sorgu, puanlar + t * kSerit);
    }
    if (t < sayi) karolar8<1>(karolar + t * adim, adim, boyut, sorgu, puanlar + t * kSerit);
}

SAKVEL_AVX512 void avx512(const std::uint16_t* karolar, std::size_t adim, std::size_t sayi,
                          std::size_t boyut, const float* sorgu, float* puanlar) noexcept {
    std::size_t t = 0;
    for (; t + 4 <= sayi; t += 4) {
        karolar16<4>(karolar + t * adim, adim, boyut, sorgu, puanlar + t * kSerit);
    }
    for (; t < sayi; ++t) {
        karolar16<1>(karolar + t * adim, adim, boyut, sorgu, puanlar + t * kSerit);
    }
}

}  // namespace sakvel::puanlama

#else  // not x86: the scalar form stands in for the SIMD forms, which are never chosen

namespace sakvel::puanlama {

bool avx2Var() noexcept { return false; }
bool avx512Var() noexcept { return false; }

void avx2(const std::uint16_t* k, std::size_t a, std::size_t s, std::size_t b, const float* q,
          float* p) noexcept {
    skaler(k, a, s, b, q, p);
}
void avx512(const std::uint16_t* k, std::size_t a, std::size_t s, std::size_t b, const float* q,
            float* p) noexcept {
    skaler(k, a, s, b, q, p);
}

}  // namespace sakvel::puanlama

#endif
