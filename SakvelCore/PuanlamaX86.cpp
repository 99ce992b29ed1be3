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

inline const __m128i* yarim8(const std::uint16_t* p) {
    return reinterpret_cast<const __m128i*>(p);
}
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
                                                                const float* sorgu,
                                                                float* puanlar) {
    __m256 acc[2 * T];
#pragma GCC unroll 16
    for (std::size_t i = 0; i < 2 * T; ++i) acc[i] = _mm256_setzero_ps();
    for (std::size_t j = 0; j < boyut; ++j) {
        const __m256 q = _mm256_broadcast_ss(sorgu + j);
        const std::uint16_t* p = karolar + j * kSerit;
#pragma GCC unroll 16
        for (std::size_t i = 0; i < 2 * T; ++i) {
            const __m256 v =
                _mm256_cvtph_ps(_mm_loadu_si128(yarim8(p + (i / 2) * adim + (i % 2) * 8)));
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

// Transposes 8 rows of 16 halves. On return y[e] holds value e of rows 0..7 in its
// low 128 bits and value 8 + e in its high 128 bits.
SAKVEL_AVX2 inline __attribute__((always_inline)) void cevir8(const __m256i* x, __m256i* y) {
    const __m256i l0 = _mm256_unpacklo_epi16(x[0], x[1]);
    const __m256i h0 = _mm256_unpackhi_epi16(x[0], x[1]);
    const __m256i l1 = _mm256_unpacklo_epi16(x[2], x[3]);
    const __m256i h1 = _mm256_unpackhi_epi16(x[2], x[3]);
    const __m256i l2 = _mm256_unpacklo_epi16(x[4], x[5]);
    const __m256i h2 = _mm256_unpackhi_epi16(x[4], x[5]);
    const __m256i l3 = _mm256_unpacklo_epi16(x[6], x[7]);
    const __m256i h3 = _mm256_unpackhi_epi16(x[6], x[7]);
    const __m256i a0 = _mm256_unpacklo_epi32(l0, l1);
    const __m256i a1 = _mm256_unpackhi_epi32(l0, l1);
    const __m256i a2 = _mm256_unpacklo_epi32(h0, h1);
    const __m256i a3 = _mm256_unpackhi_epi32(h0, h1);
    const __m256i b0 = _mm256_unpacklo_epi32(l2, l3);
    const __m256i b1 = _mm256_unpackhi_epi32(l2, l3);
    const __m256i b2 = _mm256_unpacklo_epi32(h2, h3);
    const __m256i b3 = _mm256_unpackhi_epi32(h2, h3);
    y[0] = _mm256_unpacklo_epi64(a0, b0);
    y[1] = _mm256_unpackhi_epi64(a0, b0);
    y[2] = _mm256_unpacklo_epi64(a1, b1);
    y[3] = _mm256_unpackhi_epi64(a1, b1);
    y[4] = _mm256_unpacklo_epi64(a2, b2);
    y[5] = _mm256_unpackhi_epi64(a2, b2);
    y[6] = _mm256_unpacklo_epi64(a3, b3);
    y[7] = _mm256_unpackhi_epi64(a3, b3);
}

}  // namespace

// 16 x 16 blocks of halves transposed in registers (a null row reads zeros); the
// last boyut % 16 values go through the scalar loop.
SAKVEL_AVX2 void karoDoldurAvx2(const std::uint16_t* const* satirlar, std::size_t boyut,
                                std::uint16_t* karo) noexcept {
    static const std::uint16_t sifirlar[16] = {};
    std::size_t j0 = 0;
    for (; j0 + 16 <= boyut; j0 += 16) {
        __m256i x[16];
        for (std::size_t l = 0; l < kSerit; ++l) {
            const std::uint16_t* p = satirlar[l] ? satirlar[l] + j0 : sifirlar;
            x[l] = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
        }
        __m256i y[8], z[8];
        cevir8(x, y);
        cevir8(x + 8, z);
        std::uint16_t* hedef = karo + j0 * kSerit;
        for (std::size_t e = 0; e < 8; ++e) {
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(hedef + e * kSerit),
                                _mm256_permute2x128_si256(y[e], z[e], 0x20));
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(hedef + (8 + e) * kSerit),
                                _mm256_permute2x128_si256(y[e], z[e], 0x31));
        }
    }
    for (std::size_t j = j0; j < boyut; ++j) {
        for (std::size_t l = 0; l < kSerit; ++l) {
            deger(karo, j, l) = satirlar[l] ? satirlar[l][j] : 0;
        }
    }
}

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

bool avx2Var() noexcept {
    return false;
}
bool avx512Var() noexcept {
    return false;
}

void avx2(const std::uint16_t* k, std::size_t a, std::size_t s, std::size_t b, const float* q,
          float* p) noexcept {
    skaler(k, a, s, b, q, p);
}
void avx512(const std::uint16_t* k, std::size_t a, std::size_t s, std::size_t b, const float* q,
            float* p) noexcept {
    skaler(k, a, s, b, q, p);
}
void karoDoldurAvx2(const std::uint16_t* const* r, std::size_t b, std::uint16_t* k) noexcept {
    karoDoldurSkaler(r, b, k);
}

}  // namespace sakvel::puanlama

#endif
