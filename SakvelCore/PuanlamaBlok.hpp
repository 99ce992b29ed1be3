#pragma once
// The tile layout of the search index: the half floats of all rows in one block, in
// tiles of 16 rows (see Puanlama.hpp). The tiles of the 8 stripes of a ranked search
// are interleaved by groups of 128 rows: row i sits in lane (i % 128) / 8 of tile
// 8 * (i / 128) + i % 8, so stripe k finds its rows k, k + 8, ... in every 8th tile. A
// group that is not full is padded with zeros.

#include <cstddef>
#include <cstdint>

#include "SakvelCore/Puanlama.hpp"

namespace sakvel::puanlama {

// Stripes of a ranked search; rows per group of tiles.
inline constexpr std::size_t kSeritSayisi = 8;
inline constexpr std::size_t kGrup = kSerit * kSeritSayisi;

// Room is made with ayir, then each group is filled once from its rows, by any thread
// (different groups at the same time); bitir gives back the room not used. The block
// grows with realloc, which for large blocks remaps pages instead of copying them, and
// pages not yet filled take no memory.
class Blok {
public:
    explicit Blok(std::size_t boyut = 0) : boyut_(boyut) {}
    Blok(const Blok&) = delete;
    Blok& operator=(const Blok&) = delete;
    ~Blok();

    // Values per row; set before any room is made.
    std::size_t boyut() const { return boyut_; }
    void boyutKoy(std::size_t boyut) { boyut_ = boyut; }
    // Rows held (after bitir).
    std::size_t satir() const { return satir_; }
    // Halves per tile, and groups of tiles holding rows.
    std::size_t karoBoyu() const { return puanlama::karoBoyu(boyut_); }
    std::size_t gruplar() const { return grupSayisi(satir_); }
    static std::size_t grupSayisi(std::size_t satir) { return (satir + kGrup - 1) / kGrup; }
    const std::uint16_t* veri() const { return veri_; }

    // The tile holding row i, and the lane of row i in it.
    const std::uint16_t* karo(std::size_t i) const {
        return veri_ + ((i / kGrup) * kSeritSayisi + i % kSeritSayisi) * karoBoyu();
    }
    static std::size_t serit(std::size_t i) { return (i % kGrup) / kSeritSayisi; }

    // Room for at least `satir` rows; keeps the groups filled so far. Throws
    // std::bad_alloc. Never while a group is being filled.
    void ayir(std::size_t satir);

    // Fills group g (rows 128 g, ...) from `dolu` <= 128 rows of boyut() binary16 bit
    // patterns each, row-major; the lanes of missing rows get zeros. The group must lie
    // in the room made.
    void grupDoldur(std::size_t g, const std::uint16_t* satirlar, std::size_t dolu) noexcept;

    // Ends filling: the block holds `satir` rows (every group of them filled); the room
    // beyond their groups is given back.
    void bitir(std::size_t satir);

    // Row i, widened to floats. `ara` is a buffer of boyut halves.
    void satirOku(std::size_t i, float* cikti, std::uint16_t* ara) const;

private:
    std::uint16_t* veri_ = nullptr;
    std::size_t boyut_ = 0;
    std::size_t satir_ = 0;     // rows held
    std::size_t kapasite_ = 0;  // halves allocated
};

}  // namespace sakvel::puanlama
