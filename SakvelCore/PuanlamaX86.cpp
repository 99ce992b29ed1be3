// SIMD scoring forms for x86-64: one row per lane, so every lane adds its own row's
// products in order j exactly as the scalar form does. Rows are loaded 16 halves at a
// time, the 8 x 16 (or 16 x 16) block of halves is transposed in registers so that one
// register holds component j of every lane's row, widened with F16C, multiplied by the
// broadcast query value and added: a separate multiply and add (no FMA is enabled for
// these functions, and contraction is off for the whole build).
//
// Each function is compiled for its own instruction set (target attribute) and is only
// called after the processor was asked whether it has it, so the binary runs anywhere.

#include <algorithm>
#include <cstring>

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
    static const bool var = avx2Var() && __builtin_cpu_supports("avx512f") &&
                            __builtin_cpu_supports("avx512vl");
    return var;
}

namespace {

#define SAKVEL_AVX2 __attribute__((target("avx,avx2,f16c")))
#define SAKVEL_AVX512 __attribute__((target("avx,avx2,f16c,avx512f,avx512vl")))

// Transposes 8 rows of 16 halves. On return y[e] holds component e of rows 0..7 in
// its low 128 bits and component 8 + e in its high 128 bits.
SAKVEL_AVX2 inline __attribute__((always_inline)) void cevir8(const __m256i* x, __m256i* y) {
    const __m256i l0 = _mm256_unpacklo_epi16(x[0], x[1]);
    const __m256i h0 = _mm256_unpackhi_epi16(x[0], x[1]);
    const __m256i l1 = _mm256_unpacklo_epi16(x[2], x[3]);
    const __m256i h1 = _mm256_unpackhi_epi16(x[2], x[3]);
    const __m256i l2 = _mm256_unpacklo_epi16(x[4], x[5]);
    const __m256i h2 = _mm256_unpackhi_epi16(x[4], x[5]);
    const __m256i l3 = _mm256_unpacklo_epi16(x[6], x[7]);
    const __m256i h3 = _mm256_unpackhi_epi16(x[6], x[7]);
    // Rows 0-3 and 4-7, components (0,1), (2,3), (4,5), (6,7) as 64-bit pairs.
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

// The row pointers of one lane group. Lanes past the last row repeat the last row;
// their scores are computed and dropped.
inline void satirlar(const std::uint16_t* vektorler, std::size_t boyut, std::size_t ilk,
                     std::size_t adim, std::size_t m, std::size_t dolu, std::size_t serit,
                     const std::uint16_t** p) {
    for (std::size_t l = 0; l < serit; ++l) {
        p[l] = vektorler + (ilk + (m + std::min(l, dolu - 1)) * adim) * boyut;
    }
}

// The last boyut % 16 components of each lane's row, copied into a zero-padded block.
template <std::size_t Serit>
inline void kuyruk(const std::uint16_t* const* p, std::size_t j0, std::size_t kalan,
                   std::uint16_t (&blok)[Serit][16]) {
    std::memset(blok, 0, sizeof blok);
    for (std::size_t l = 0; l < Serit; ++l) std::memcpy(blok[l], p[l] + j0, kalan * 2);
}

// Adds components 0..kac-1 (kac <= 16) of a transposed 8-row block to acc, in order.
SAKVEL_AVX2 inline __attribute__((always_inline)) __m256 topla8(const __m256i* y, const float* q,
                                                               std::size_t kac, __m256 acc) {
    for (std::size_t c = 0; c < kac; ++c) {
        const __m128i h = c < 8 ? _mm256_castsi256_si128(y[c]) : _mm256_extracti128_si256(y[c - 8], 1);
        const __m256 v = _mm256_cvtph_ps(h);
        const __m256 carpim = _mm256_mul_ps(v, _mm256_broadcast_ss(q + c));
        acc = _mm256_add_ps(acc, carpim);
    }
    return acc;
}

SAKVEL_AVX512 inline __attribute__((always_inline)) __m512 topla16(const __m256i* y,
                                                                  const __m256i* z, const float* q,
                                                                  std::size_t kac, __m512 acc) {
    for (std::size_t c = 0; c < kac; ++c) {
        const __m256i h = c < 8 ? _mm256_permute2x128_si256(y[c], z[c], 0x20)
                                : _mm256_permute2x128_si256(y[c - 8], z[c - 8], 0x31);
        const __m512 v = _mm512_cvtph_ps(h);
        const __m512 carpim = _mm512_mul_ps(v, _mm512_set1_ps(q[c]));
        acc = _mm512_add_ps(acc, carpim);
    }
    return acc;
}

}  // namespace

SAKVEL_AVX2 void avx2(const std::uint16_t* vektorler, std::size_t boyut, const float* sorgu,
                      std::size_t ilk, std::size_t adim, std::size_t sayi,
                      float* puanlar) noexcept {
    constexpr std::size_t serit = 8;
    for (std::size_t m = 0; m < sayi; m += serit) {
        const std::size_t dolu = std::min(serit, sayi - m);
        const std::uint16_t* p[serit];
        satirlar(vektorler, boyut, ilk, adim, m, dolu, serit, p);
        __m256 acc = _mm256_setzero_ps();
        __m256i x[serit];
        __m256i y[8];
        std::size_t j0 = 0;
        for (; j0 + 16 <= boyut; j0 += 16) {
            for (std::size_t l = 0; l < serit; ++l) {
                x[l] = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p[l] + j0));
            }
            cevir8(x, y);
            acc = topla8(y, sorgu + j0, 16, acc);
        }
        if (j0 < boyut) {
            alignas(32) std::uint16_t blok[serit][16];
            kuyruk<serit>(p, j0, boyut - j0, blok);
            for (std::size_t l = 0; l < serit; ++l) {
                x[l] = _mm256_load_si256(reinterpret_cast<const __m256i*>(blok[l]));
            }
            cevir8(x, y);
            acc = topla8(y, sorgu + j0, boyut - j0, acc);
        }
        alignas(32) float sonuc[serit];
        _mm256_store_ps(sonuc, acc);
        std::memcpy(puanlar + m, sonuc, dolu * sizeof(float));
    }
}

SAKVEL_AVX512 void avx512(const std::uint16_t* vektorler, std::size_t boyut, const float* sorgu,
                          std::size_t ilk, std::size_t adim, std::size_t sayi,
                          float* puanlar) noexcept {
    constexpr std::size_t serit = 16;
    for (std::size_t m = 0; m < sayi; m += serit) {
        const std::size_t dolu = std::min(serit, sayi - m);
        const std::uint16_t* p[serit];
        satirlar(vektorler, boyut, ilk, adim, m, dolu, serit, p);
        __m512 acc = _mm512_setzero_ps();
        __m256i x[serit];
        __m256i y[8];
        __m256i z[8];
        std::size_t j0 = 0;
        for (; j0 + 16 <= boyut; j0 += 16) {
            for (std::size_t l = 0; l < serit; ++l) {
                x[l] = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p[l] + j0));
            }
            cevir8(x, y);
            cevir8(x + 8, z);
            acc = topla16(y, z, sorgu + j0, 16, acc);
        }
        if (j0 < boyut) {
            alignas(32) std::uint16_t blok[serit][16];
            kuyruk<serit>(p, j0, boyut - j0, blok);
            for (std::size_t l = 0; l < serit; ++l) {
                x[l] = _mm256_load_si256(reinterpret_cast<const __m256i*>(blok[l]));
            }
            cevir8(x, y);
            cevir8(x + 8, z);
            acc = topla16(y, z, sorgu + j0, boyut - j0, acc);
        }
        alignas(64) float sonuc[serit];
        _mm512_store_ps(sonuc, acc);
        std::memcpy(puanlar + m, sonuc, dolu * sizeof(float));
    }
}

}  // namespace sakvel::puanlama

#else  // not x86: the scalar form stands in for the SIMD forms, which are never chosen

namespace sakvel::puanlama {

bool avx2Var() noexcept { return false; }
bool avx512Var() noexcept { return false; }

void avx2(const std::uint16_t* v, std::size_t b, const float* q, std::size_t i, std::size_t a,
          std::size_t s, float* p) noexcept {
    skaler(v, b, q, i, a, s, p);
}
void avx512(const std::uint16_t* v, std::size_t b, const float* q, std::size_t i, std::size_t a,
            std::size_t s, float* p) noexcept {
    skaler(v, b, q, i, a, s, p);
}

}  // namespace sakvel::puanlama

#endif
