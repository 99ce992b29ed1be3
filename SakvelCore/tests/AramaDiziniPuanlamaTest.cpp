// The scoring kernels against a plain loop that states the score's definition:
// every form this processor runs must give the same bits on random and hostile data
// (ties, NaN, infinities, subnormals, large values), for odd widths, odd tile counts
// and tiles spaced apart as the 8 workers read them.

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "Platform/Float16.hpp"
#include "SakvelCore/Puanlama.hpp"

namespace sakvel {
namespace {

// The definition: start from 0, add row[j] * q[j] for j = 0, 1, ..., each product
// and each sum rounded to single precision.
float tanim(const std::uint16_t* satir, const float* q, std::size_t boyut) {
    volatile float toplam = 0.0f;  // volatile: nothing may reorder or fuse these steps
    for (std::size_t j = 0; j < boyut; ++j) {
        volatile float carpim = platform::halfValue(satir[j]) * q[j];
        toplam = toplam + carpim;
    }
    return toplam;
}

bool ayniBitler(float a, float b) {
    // Any NaN equals any NaN: a NaN's payload depends on operand order, which the
    // definition does not fix.
    if (std::isnan(a) || std::isnan(b)) return std::isnan(a) && std::isnan(b);
    return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b);
}

enum class Veri { Rastgele, HerBitDeseni, Esitler, AltNormal, Buyuk };

struct Durum {
    Veri veri;
    std::size_t boyut;
    std::size_t karo;  // tiles scored
    std::size_t adim;  // tiles between two scored tiles (8: one worker's stripe)
};

struct Form {
    const char* ad;
    puanlama::Cekirdek cekirdek;
    bool var;
};

std::vector<Form> formlar() {
    return {{"skaler", &puanlama::skaler, true},
            {"avx2", &puanlama::avx2, puanlama::avx2Var()},
            {"avx512", &puanlama::avx512, puanlama::avx512Var()}};
}

// Rows (row-major) and the widened half-rounded query of one case.
void doldur(const Durum& d, std::size_t satir, std::mt19937& rng, std::vector<std::uint16_t>& blok,
            std::vector<float>& q) {
    std::uniform_real_distribution<float> birim(-1.0f, 1.0f);
    std::uniform_int_distribution<unsigned> bit(0, 0xffff);
    std::uniform_int_distribution<unsigned> alt(1, 0x3ff);
    blok.resize(satir * d.boyut);
    q.resize(d.boyut);
    for (std::size_t j = 0; j < d.boyut; ++j) {
        q[j] = platform::halfValue(platform::halfBits(birim(rng)));
    }
    for (std::size_t i = 0; i < blok.size(); ++i) {
        switch (d.veri) {
            case Veri::Rastgele:
                blok[i] = platform::halfBits(birim(rng));
                break;
            case Veri::HerBitDeseni:  // NaNs, infinities, subnormals, zeros of both signs
                blok[i] = static_cast<std::uint16_t>(bit(rng));
                break;
            case Veri::Esitler:  // every row the same as row 0: equal scores
                blok[i] = i < d.boyut ? platform::halfBits(birim(rng)) : blok[i % d.boyut];
                break;
            case Veri::AltNormal:  // tiny values: subnormal halves, tiny products
                blok[i] = static_cast<std::uint16_t>(alt(rng) | (bit(rng) & 0x8000u));
                break;
            case Veri::Buyuk:  // large values: sums far from 1 with coarse rounding
                blok[i] = platform::halfBits((bit(rng) & 1 ? 1.0f : -1.0f) * 60000.0f);
                break;
        }
    }
    if (d.veri == Veri::Buyuk) {
        for (auto& v : q) v = platform::halfValue(platform::halfBits(60000.0f));
    }
}

TEST(AramaDiziniPuanlama, EveryFormGivesTheBitsOfTheDefinition) {
    std::vector<Durum> durumlar;
    for (Veri v :
         {Veri::Rastgele, Veri::HerBitDeseni, Veri::Esitler, Veri::AltNormal, Veri::Buyuk}) {
        for (std::size_t boyut : {0u, 1u, 7u, 17u, 768u}) {
            for (std::size_t karo : {0u, 1u, 2u, 3u, 8u}) durumlar.push_back({v, boyut, karo, 1});
        }
        durumlar.push_back({v, 768, 5, 8});
        durumlar.push_back({v, 33, 4, 3});
    }

    std::mt19937 rng(20261214);
    std::vector<std::uint16_t> satirlar;
    std::vector<float> q;
    std::size_t karsilastirilan = 0;
    for (const Durum& d : durumlar) {
        // The tiles, spaced d.adim tiles apart; the tiles in between hold other rows.
        const std::size_t toplamKaro = d.karo == 0 ? 0 : (d.karo - 1) * d.adim + 1;
        const std::size_t satir = toplamKaro * puanlama::kSerit;
        doldur(d, satir, rng, satirlar, q);
        const std::size_t kb = puanlama::karoBoyu(d.boyut);
        std::vector<std::uint16_t> karolar(toplamKaro * kb + 1, 0x7e00);  // one guard value
        for (std::size_t i = 0; i < satir; ++i) {
            for (std::size_t j = 0; j < d.boyut; ++j) {
                puanlama::deger(karolar.data() + (i / puanlama::kSerit) * kb, j,
                                i % puanlama::kSerit) = satirlar[i * d.boyut + j];
            }
        }
        std::vector<float> beklenen(d.karo * puanlama::kSerit);
        for (std::size_t t = 0; t < d.karo; ++t) {
            for (std::size_t l = 0; l < puanlama::kSerit; ++l) {
                const std::size_t i = t * d.adim * puanlama::kSerit + l;
                beklenen[t * puanlama::kSerit + l] =
                    tanim(satirlar.data() + i * d.boyut, q.data(), d.boyut);
            }
        }
        for (const Form& f : formlar()) {
            if (!f.var) continue;
            std::vector<float> puan(beklenen.size() + 1, -7.0f);  // one guard value past the end
            f.cekirdek(karolar.data(), d.adim * kb, d.karo, d.boyut, q.data(), puan.data());
            for (std::size_t m = 0; m < beklenen.size(); ++m) {
                ASSERT_TRUE(ayniBitler(puan[m], beklenen[m]))
                    << f.ad << " data " << static_cast<int>(d.veri) << " boyut " << d.boyut
                    << " tiles " << d.karo << " stride " << d.adim << " score " << m << ": "
                    << puan[m] << " != " << beklenen[m];
                ++karsilastirilan;
            }
            EXPECT_EQ(puan[beklenen.size()], -7.0f) << f.ad << " wrote past its tiles";
        }
    }
    EXPECT_GT(karsilastirilan, 10000u);
}

// The random data is sensitive to the order of the sums, so the comparison above
// would catch a form that adds in another order (for example pairwise).
TEST(AramaDiziniPuanlama, RandomDataDetectsAnotherSummationOrder) {
    std::mt19937 rng(7);
    std::vector<std::uint16_t> blok;
    std::vector<float> q;
    const Durum d{Veri::Rastgele, 768, 4, 1};
    doldur(d, 64, rng, blok, q);
    int farkli = 0;
    for (std::size_t i = 0; i < 64; ++i) {
        const std::uint16_t* satir = blok.data() + i * d.boyut;
        volatile float ters = 0.0f;
        for (std::size_t j = d.boyut; j-- > 0;) {
            volatile float c = platform::halfValue(satir[j]) * q[j];
            ters = ters + c;
        }
        if (!ayniBitler(ters, tanim(satir, q.data(), d.boyut))) ++farkli;
    }
    EXPECT_GT(farkli, 16);
}

// Filling a tile: value j of row l lands at [16 j + l]; a missing row gives zeros.
TEST(AramaDiziniPuanlama, EveryFormFillsTilesAlike) {
    std::mt19937 rng(11);
    for (std::size_t boyut : {0u, 1u, 15u, 16u, 17u, 768u}) {
        std::vector<std::uint16_t> satirlar(16 * boyut);
        for (auto& h : satirlar) h = static_cast<std::uint16_t>(rng());
        for (unsigned bos : {0x0000u, 0x8421u, 0xfffeu}) {  // which rows are missing
            const std::uint16_t* p[16];
            for (std::size_t l = 0; l < 16; ++l) {
                p[l] = (bos >> l) & 1 ? nullptr : satirlar.data() + l * boyut;
            }
            std::vector<std::uint16_t> beklenen(puanlama::karoBoyu(boyut));
            for (std::size_t j = 0; j < boyut; ++j) {
                for (std::size_t l = 0; l < 16; ++l) {
                    beklenen[16 * j + l] = p[l] ? satirlar[l * boyut + j] : 0;
                }
            }
            std::vector<std::uint16_t> karo(beklenen.size(), 0x5555);
            puanlama::karoDoldurSkaler(p, boyut, karo.data());
            EXPECT_EQ(karo, beklenen) << "scalar, boyut " << boyut << " missing " << bos;
            if (puanlama::avx2Var()) {
                std::fill(karo.begin(), karo.end(), 0x5555);
                puanlama::karoDoldurAvx2(p, boyut, karo.data());
                EXPECT_EQ(karo, beklenen) << "avx2, boyut " << boyut << " missing " << bos;
            }
        }
    }
}

TEST(AramaDiziniPuanlama, FastestFormIsOneThisProcessorRuns) {
    const std::string ad = puanlama::enHizliAdi();
    if (puanlama::avx512Var()) {
        EXPECT_EQ(ad, "avx512");
    } else if (puanlama::avx2Var()) {
        EXPECT_EQ(ad, "avx2");
    } else {
        EXPECT_EQ(ad, "skaler");
    }
}

}  // namespace
}  // namespace sakvel
