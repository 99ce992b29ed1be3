// The portable scalar scoring form and the run-time choice of the fastest form.
// The scalar form is the definition of a score; the SIMD forms (PuanlamaX86.cpp)
// must give the same bits.

#include "SakvelCore/Puanlama.hpp"

#include "Platform/Float16.hpp"

namespace sakvel::puanlama {

void skaler(const std::uint16_t* karolar, std::size_t adim, std::size_t sayi, std::size_t boyut,
            const float* sorgu, float* puanlar) noexcept {
    for (std::size_t t = 0; t < sayi; ++t) {
        const std::uint16_t* karo = karolar + t * adim;
        for (std::size_t l = 0; l < kSerit; ++l) {
            float toplam = 0.0f;
            for (std::size_t j = 0; j < boyut; ++j) {
                const float carpim = platform::halfValue(deger(karo, j, l)) * sorgu[j];
                toplam = toplam + carpim;
            }
            puanlar[t * kSerit + l] = toplam;
        }
    }
}

void karoDoldurSkaler(const std::uint16_t* const* satirlar, std::size_t boyut,
                      std::uint16_t* karo) noexcept {
    for (std::size_t j = 0; j < boyut; ++j) {
        for (std::size_t l = 0; l < kSerit; ++l) {
            deger(karo, j, l) = satirlar[l] ? satirlar[l][j] : 0;
        }
    }
}

void karoDoldur(const std::uint16_t* const* satirlar, std::size_t boyut,
                std::uint16_t* karo) noexcept {
    if (avx2Var()) return karoDoldurAvx2(satirlar, boyut, karo);
    karoDoldurSkaler(satirlar, boyut, karo);
}

Cekirdek enHizli() noexcept {
    static const Cekirdek secilen = avx512Var() ? &avx512 : avx2Var() ? &avx2 : &skaler;
    return secilen;
}

const char* enHizliAdi() noexcept {
    const Cekirdek c = enHizli();
    return c == &avx512 ? "avx512" : c == &avx2 ? "avx2" : "skaler";
}

}  // namespace sakvel::puanlama
