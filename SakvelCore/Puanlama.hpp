#pragma once
// Scoring kernels of the search index: the dot product of stored half-precision
// rows with a query, defined bit for bit. The score of a row starts at 0 and adds,
// for j = 0, 1, ... in this order, (row value j widened) x (query value j), every
// product and every sum rounded to single precision, never fused.
//
// Rows are kept in tiles of 16: value j of the tile's 16 rows lies in 16 adjacent
// halves, so one vector load gives value j of 16 rows. The fast forms put one row in
// each SIMD lane (each lane accumulates its own row in order j), widen halves with
// F16C and need no shuffles; the form is chosen at run time, so the same binary runs
// on any x86-64 processor, and the portable scalar form serves everything else.

#include <cstddef>
#include <cstdint>

namespace sakvel::puanlama {

// Rows per tile.
inline constexpr std::size_t kSerit = 16;

// Halves per tile of rows with `boyut` values.
inline constexpr std::size_t karoBoyu(std::size_t boyut) {
    return boyut * kSerit;
}

// Value j of lane `serit` of a tile.
inline std::uint16_t& deger(std::uint16_t* karo, std::size_t j, std::size_t serit) {
    return karo[j * kSerit + serit];
}
inline std::uint16_t deger(const std::uint16_t* karo, std::size_t j, std::size_t serit) {
    return karo[j * kSerit + serit];
}

// Fills a tile from 16 rows of `boyut` halves each (row-major); a null row gives a
// lane of zeros. karoDoldur uses the fastest form this processor runs; the forms give
// the same tile.
void karoDoldur(const std::uint16_t* const* satirlar, std::size_t boyut,
                std::uint16_t* karo) noexcept;
void karoDoldurSkaler(const std::uint16_t* const* satirlar, std::size_t boyut,
                      std::uint16_t* karo) noexcept;
// Call only when avx2Var().
void karoDoldurAvx2(const std::uint16_t* const* satirlar, std::size_t boyut,
                    std::uint16_t* karo) noexcept;

// Scores `sayi` tiles: tile t starts at karolar + t * adim (halves) and holds `boyut`
// values per row; puanlar[16 t + l] receives the score of lane l of tile t. `sorgu`
// holds `boyut` floats (the query, already rounded to half precision and widened).
using Cekirdek = void (*)(const std::uint16_t* karolar, std::size_t adim, std::size_t sayi,
                          std::size_t boyut, const float* sorgu, float* puanlar);

void skaler(const std::uint16_t* karolar, std::size_t adim, std::size_t sayi, std::size_t boyut,
            const float* sorgu, float* puanlar) noexcept;

// AVX2 and F16C, 8 lanes per register. Call only when avx2Var().
void avx2(const std::uint16_t* karolar, std::size_t adim, std::size_t sayi, std::size_t boyut,
          const float* sorgu, float* puanlar) noexcept;

// AVX-512F and F16C, 16 lanes per register. Call only when avx512Var().
void avx512(const std::uint16_t* karolar, std::size_t adim, std::size_t sayi, std::size_t boyut,
            const float* sorgu, float* puanlar) noexcept;

bool avx2Var() noexcept;
bool avx512Var() noexcept;

// The fastest form this processor runs, and its name ("avx512", "avx2", "skaler").
Cekirdek enHizli() noexcept;
const char* enHizliAdi() noexcept;

}  // namespace sakvel::puanlama
