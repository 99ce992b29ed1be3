// SIMD scoring forms for x86-64. A tile keeps value j of its 16 rows in 16 adjacent
// halves, so one load and one F16C conversion give value j of every lane's row; each
// lane then adds its own row's product in order j, exactly as the scalar form does:
// a separate multiply and add (no FMA is enabled for these functions, and
// contraction is off for the whole build). Two tiles are scored side by side so that
// two chains of additions are in flight.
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

SAKVEL_AVX2 void avx2(const std::uint16_t* karolar, std::size_t adim, std::size_t sayi,
                      std::size_t boyut, const float* sorgu, float* puanlar) noexcept {
    std::size_t t = 0;
    for (; t + 2 <= sayi; t += 2) {
        const std::uint16_t* a = karolar + t * adim;
        const std::uint16_t* b = a + adim;
        __m256 a0 = _mm256_setzero_ps(), a1 = _mm256_setzero_ps();
        __m256 b0 = _mm256_setzero_ps(), b1 = _mm256_setzero_ps();
        for (std::size_t j = 0; j < boyut; ++j) {
            const __m256 q = _mm256_broadcast_ss(sorgu + j);
            const std::size_t o = j * kSerit;
            a0 = _mm256_add_ps(a0, _mm256_mul_ps(_mm256_cvtph_ps(_mm_loadu_si128(yarim8(a + o))), q));
            a1 = _mm256_add_ps(a1,
                               _mm256_mul_ps(_mm256_cvtph_ps(_mm_loadu_si128(yarim8(a + o + 8))), q));
            b0 = _mm256_add_ps(b0, _mm256_mul_ps(_mm256_cvtph_ps(_mm_loadu_si128(yarim8(b + o))), q));
            b1 = _mm256_add_ps(b1,
                               _mm256_mul_ps(_mm256_cvtph_ps(_mm_loadu_si128(yarim8(b + o + 8))), q));
        }
        float* p = puanlar + t * kSerit;
        _mm256_storeu_ps(p, a0);
        _mm256_storeu_ps(p + 8, a1);
        _mm256_storeu_ps(p + 16, b0);
        _mm256_storeu_ps(p + 24, b1);
    }
    if (t < sayi) {
        const std::uint16_t* a = karolar + t * adim;
        __m256 a0 = _mm256_setzero_ps(), a1 = _mm256_setzero_ps();
        for (std::size_t j = 0; j < boyut; ++j) {
            const __m256 q = _mm256_broadcast_ss(sorgu + j);
            const std::size_t o = j * kSerit;
            a0 = _mm256_add_ps(a0, _mm256_mul_ps(_mm256_cvtph_ps(_mm_loadu_si128(yarim8(a + o))), q));
            a1 = _mm256_add_ps(a1,
                               _mm256_mul_ps(_mm256_cvtph_ps(_mm_loadu_si128(yarim8(a + o + 8))), q));
        }
        _mm256_storeu_ps(puanlar + t * kSerit, a0);
        _mm256_storeu_ps(puanlar + t * kSerit + 8, a1);
    }
}

SAKVEL_AVX512 void avx512(const std::uint16_t* karolar, std::size_t adim, std::size_t sayi,
                          std::size_t boyut, const float* sorgu, float* puanlar) noexcept {
    std::size_t t = 0;
    for (; t + 2 <= sayi; t += 2) {
        const std::uint16_t* a = karolar + t * adim;
        const std::uint16_t* b = a + adim;
        __m512 as = _mm512_setzero_ps(), bs = _mm512_setzero_ps();
        for (std::size_t j = 0; j < boyut; ++j) {
            const __m512 q = _mm512_set1_ps(sorgu[j]);
            const std::size_t o = j * kSerit;
            as = _mm512_add_ps(as, _mm512_mul_ps(_mm512_cvtph_ps(_mm256_loadu_si256(yarim16(a + o))), q));
            bs = _mm512_add_ps(bs, _mm512_mul_ps(_mm512_cvtph_ps(_mm256_loadu_si256(yarim16(b + o))), q));
        }
        _mm512_storeu_ps(puanlar + t * kSerit, as);
        _mm512_storeu_ps(puanlar + (t + 1) * kSerit, bs);
    }
    if (t < sayi) {
        const std::uint16_t* a = karolar + t * adim;
        __m512 as = _mm512_setzero_ps();
        for (std::size_t j = 0; j < boyut; ++j) {
            const __m512 q = _mm512_set1_ps(sorgu[j]);
            as = _mm512_add_ps(
                as, _mm512_mul_ps(_mm512_cvtph_ps(_mm256_loadu_si256(yarim16(a + j * kSerit))), q));
        }
        _mm512_storeu_ps(puanlar + t * kSerit, as);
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
