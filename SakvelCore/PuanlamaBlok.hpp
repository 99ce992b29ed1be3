#pragma once
// The tile layout of the search index: the half floats of all rows in one block, in
// tiles of 16 rows (see Puanlama.hpp). The tiles of the 8 stripes of a ranked search
// are interleaved by groups of 128 rows: row i sits in lane (i % 128) / 8 of tile
// 8 * (i / 128) + i % 8, so stripe k finds its rows k, k + 8, ... in every 8th tile. A
// group that is not full is padded with zeros.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "SakvelCore/Puanlama.hpp"

namespace sakvel::puanlama {

// Stripes of a ranked search; rows per group of tiles.
inline constexpr std::size_t kSeritSayisi = 8;
inline constexpr std::size_t kGrup = kSerit * kSeritSayisi;

// Rows are gathered row by row into a staging group and turned into tiles 128 at a
// time. Grows with realloc, which for large blocks remaps pages instead of copying
// them, so loading a large store needs no second copy.
class Blok {
public:
    explicit Blok(std::size_t boyut = 0) : boyut_(boyut) {}
    Blok(const Blok&) = delete;
    Blok& operator=(const Blok&) = delete;
    ~Blok();

    // Values per row; set before the first row is added.
    std::size_t boyut() const { return boyut_; }
    void boyutKoy(std::size_t boyut) { boyut_ = boyut; }
    // Rows added.
    std::size_t satir() const { return satir_; }
    // Halves per tile, and groups of tiles in use.
    std::size_t karoBoyu() const { return puanlama::karoBoyu(boyut_); }
    std::size_t gruplar() const { return (satir_ + kGrup - 1) / kGrup; }
    const std::uint16_t* veri() const { return veri_; }

    // The tile holding row i, and the lane of row i in it.
    const std::uint16_t* karo(std::size_t i) const {
        return veri_ + ((i / kGrup) * kSeritSayisi + i % kSeritSayisi) * karoBoyu();
    }
    static std::size_t serit(std::size_t i) { return (i % kGrup) / kSeritSayisi; }

    // Appends a row given as boyut little-endian binary16 values (as stored).
    void ekle(const unsigned char* baytlar);
    // Appends a row given as boyut binary16 bit patterns.
    void ekle(const std::uint16_t* degerler);

    // Ends adding: the last group, when not full, is made into tiles; memory not
    // needed is given back.
    void bitir();

    // Row i, widened to floats. `ara` is a buffer of boyut halves.
    void satirOku(std::size_t i, float* cikti, std::uint16_t* ara) const;

private:
    std::uint16_t* yeniSatir();
    void satirBitti();
    void bosalt();
    std::uint16_t* karoYaz(std::size_t i) {
        return veri_ + ((i / kGrup) * kSeritSayisi + i % kSeritSayisi) * karoBoyu();
    }

    std::uint16_t* veri_ = nullptr;
    std::size_t boyut_ = 0;
    std::size_t satir_ = 0;             // rows added
    std::size_t kapasite_ = 0;          // halves allocated
    std::vector<std::uint16_t> sahne_;  // the group being gathered, row-major
};

}  // namespace sakvel::puanlama
