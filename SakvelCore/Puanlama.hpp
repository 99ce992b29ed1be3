#pragma once
// Scoring kernels of the search index: the dot product of stored half-precision
// rows with a query, defined bit for bit. The score of a row starts at 0 and adds,
// for j = 0, 1, ... in this order, (row value j widened) x (query value j), every
// product and every sum rounded to single precision, never fused.
//
// The fast forms keep that exact result by putting one row in each SIMD lane (each
// lane accumulates its own row in order j) and widen halves with F16C. The form is
// chosen at run time, so the same binary runs on any x86-64 processor; the portable
// scalar form serves everything else.

#include <cstddef>
#include <cstdint>

namespace sakvel::puanlama {

// Scores `sayi` rows of the row-major block `vektorler` (`boyut` halves per row):
// the rows ilk, ilk + adim, ilk + 2 * adim, ...; puanlar[m] receives the score of
// row ilk + m * adim. `sorgu` holds `boyut` floats (the query, already rounded to
// half precision and widened). adim must be at least 1.
using Cekirdek = void (*)(const std::uint16_t* vektorler, std::size_t boyut, const float* sorgu,
                          std::size_t ilk, std::size_t adim, std::size_t sayi, float* puanlar);

void skaler(const std::uint16_t* vektorler, std::size_t boyut, const float* sorgu,
            std::size_t ilk, std::size_t adim, std::size_t sayi, float* puanlar) noexcept;

// 8 rows per lane group, AVX2 and F16C. Call only when avx2Var().
void avx2(const std::uint16_t* vektorler, std::size_t boyut, const float* sorgu, std::size_t ilk,
          std::size_t adim, std::size_t sayi, float* puanlar) noexcept;

// 16 rows per lane group, AVX-512F with AVX2 shuffles and F16C. Call only when avx512Var().
void avx512(const std::uint16_t* vektorler, std::size_t boyut, const float* sorgu,
            std::size_t ilk, std::size_t adim, std::size_t sayi, float* puanlar) noexcept;

bool avx2Var() noexcept;
bool avx512Var() noexcept;

// The fastest form this processor runs, and its name ("avx512", "avx2", "skaler").
Cekirdek enHizli() noexcept;
const char* enHizliAdi() noexcept;

}  // namespace sakvel::puanlama
