// The portable scalar scoring form and the run-time choice of the fastest form.
// The scalar form is the definition of a score; the SIMD forms (PuanlamaX86.cpp)
// must give the same bits.

#include "SakvelCore/Puanlama.hpp"

#include "Platform/Float16.hpp"

namespace sakvel::puanlama {

void skaler(const std::uint16_t* vektorler, std::size_t boyut, const float* sorgu,
            std::size_t ilk, std::size_t adim, std::size_t sayi, float* puanlar) noexcept {
    for (std::size_t m = 0; m < sayi; ++m) {
        const std::uint16_t* satir = vektorler + (ilk + m * adim) * boyut;
        float toplam = 0.0f;
        for (std::size_t j = 0; j < boyut; ++j) {
            const float carpim = platform::halfValue(satir[j]) * sorgu[j];
            toplam = toplam + carpim;
        }
        puanlar[m] = toplam;
    }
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
