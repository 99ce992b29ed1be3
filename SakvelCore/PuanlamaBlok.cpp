// The tile layout of the search index (see PuanlamaBlok.hpp).

#include "SakvelCore/PuanlamaBlok.hpp"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>

#include "Platform/Float16.hpp"

namespace sakvel::puanlama {

Blok::~Blok() {
    std::free(veri_);
}

void Blok::ekle(const unsigned char* baytlar) {
    std::uint16_t* hedef = yeniSatir();
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(hedef, baytlar, boyut_ * sizeof(std::uint16_t));
    } else {
        for (std::size_t j = 0; j < boyut_; ++j) {
            hedef[j] = platform::loadHalfLE(reinterpret_cast<const std::byte*>(baytlar + 2 * j));
        }
    }
    satirBitti();
}

void Blok::ekle(const std::uint16_t* degerler) {
    std::memcpy(yeniSatir(), degerler, boyut_ * sizeof(std::uint16_t));
    satirBitti();
}

std::uint16_t* Blok::yeniSatir() {
    if (sahne_.empty()) sahne_.resize(kGrup * boyut_);
    return sahne_.data() + (satir_ % kGrup) * boyut_;
}

void Blok::satirBitti() {
    ++satir_;
    if (satir_ % kGrup == 0) bosalt();
}

// Turns the gathered rows of the last group into its 8 tiles.
void Blok::bosalt() {
    const std::size_t dolu = satir_ % kGrup == 0 ? kGrup : satir_ % kGrup;
    const std::size_t grup = gruplar() - 1;
    const std::size_t gereken = gruplar() * kGrup * boyut_;
    if (gereken > kapasite_) {
        std::size_t yeni = std::max(kapasite_ * 2, gereken);
        if (yeni > std::numeric_limits<std::size_t>::max() / sizeof(std::uint16_t)) {
            throw std::bad_alloc();
        }
        void* p = std::realloc(veri_, yeni * sizeof(std::uint16_t));
        if (p == nullptr) throw std::bad_alloc();
        veri_ = static_cast<std::uint16_t*>(p);
        kapasite_ = yeni;
    }
    for (std::size_t k = 0; k < kSeritSayisi; ++k) {
        const std::uint16_t* satirlar[kSerit];
        for (std::size_t l = 0; l < kSerit; ++l) {
            const std::size_t r = k + kSeritSayisi * l;
            satirlar[l] = r < dolu ? sahne_.data() + r * boyut_ : nullptr;
        }
        karoDoldur(satirlar, boyut_, karoYaz(grup * kGrup + k));
    }
}

void Blok::bitir() {
    if (satir_ % kGrup != 0) bosalt();
    sahne_ = {};
    const std::size_t gereken = gruplar() * kGrup * boyut_;
    if (gereken == kapasite_ || gereken == 0) return;
    if (void* p = std::realloc(veri_, gereken * sizeof(std::uint16_t))) {
        veri_ = static_cast<std::uint16_t*>(p);
        kapasite_ = gereken;
    }
}

void Blok::satirOku(std::size_t i, float* cikti, std::uint16_t* ara) const {
    const std::uint16_t* k = karo(i);
    const std::size_t l = serit(i);
    for (std::size_t j = 0; j < boyut_; ++j) ara[j] = deger(k, j, l);
    platform::halfValues({ara, boyut_}, {cikti, boyut_});
}

}  // namespace sakvel::puanlama
