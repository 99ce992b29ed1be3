// The tile layout of the search index (see PuanlamaBlok.hpp).

#include "SakvelCore/PuanlamaBlok.hpp"

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <new>

#include "Platform/Float16.hpp"

namespace sakvel::puanlama {

// veri_ is null or comes from realloc, so free matches it; free of null does nothing.
Blok::~Blok() {
    std::free(veri_);
}

void Blok::ayir(std::size_t satir) {
    const std::size_t grup = grupSayisi(satir);
    constexpr std::size_t kEnCok = std::numeric_limits<std::size_t>::max() / sizeof(std::uint16_t);
    // Refuses counts whose byte size would overflow, tested by division before multiplying; with
    // boyut_ 0 no room is ever needed.
    if (boyut_ != 0 && grup > kEnCok / kGrup / boyut_) throw std::bad_alloc();
    const std::size_t gereken = grup * kGrup * boyut_;
    if (gereken <= kapasite_) return;
    // Grows at least twofold (capped at the maximum) so repeated calls copy in amortized linear
    // time: room 1000, need 1200 gives 2000.
    const std::size_t yeni = std::max(kapasite_ <= kEnCok / 2 ? kapasite_ * 2 : kEnCok, gereken);
    void* p = std::realloc(veri_, yeni * sizeof(std::uint16_t));
    if (p == nullptr) throw std::bad_alloc();
    veri_ = static_cast<std::uint16_t*>(p);
    kapasite_ = yeni;
}

void Blok::grupDoldur(std::size_t g, const std::uint16_t* satirlar, std::size_t dolu) noexcept {
    for (std::size_t k = 0; k < kSeritSayisi; ++k) {
        const std::uint16_t* seritler[kSerit];
        for (std::size_t l = 0; l < kSerit; ++l) {
            const std::size_t r = k + kSeritSayisi * l;
            // Tile k of the group takes rows k, k + 8, ..., k + 120; rows at or past `dolu` give
            // null lanes, which karoDoldur fills with zeros.
            seritler[l] = r < dolu ? satirlar + r * boyut_ : nullptr;
        }
        karoDoldur(seritler, boyut_, veri_ + (g * kSeritSayisi + k) * karoBoyu());
    }
}

void Blok::bitir(std::size_t satir) {
    satir_ = satir;
    const std::size_t gereken = gruplar() * kGrup * boyut_;
    // Zero rows keep whatever was allocated; a failed shrinking realloc leaves the larger block
    // valid and in use.
    if (gereken == kapasite_ || gereken == 0) return;
    if (void* p = std::realloc(veri_, gereken * sizeof(std::uint16_t))) {
        veri_ = static_cast<std::uint16_t*>(p);
        kapasite_ = gereken;
    }
}

void Blok::satirOku(std::size_t i, float* cikti, std::uint16_t* ara) const {
    const std::uint16_t* k = karo(i);
    const std::size_t l = serit(i);
    // Gathers lane l of row i's tile into `ara`, then widens all values in one call.
    for (std::size_t j = 0; j < boyut_; ++j) ara[j] = deger(k, j, l);
    platform::halfValues({ara, boyut_}, {cikti, boyut_});
}

}  // namespace sakvel::puanlama
