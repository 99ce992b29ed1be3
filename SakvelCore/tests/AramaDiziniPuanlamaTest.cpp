// The scoring kernels against a plain loop that states the score's definition:
// every form this processor runs must give the same bits on random and hostile data
// (ties, NaN, infinities, subnormals, large values), for widths and row counts that are
// not multiples of 8, 16 or the SIMD width, and for strided rows.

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
    std::size_t satir;  // rows in the block
    std::size_t adim;   // score rows ilk, ilk + adim, ...
    std::size_t ilk;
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

// The block and the widened half-rounded query of one case.
void doldur(const Durum& d, std::mt19937& rng, std::vector<std::uint16_t>& blok,
            std::vector<float>& q) {
    std::uniform_real_distribution<float> birim(-1.0f, 1.0f);
    std::uniform_int_distribution<unsigned> bit(0, 0xffff);
    std::uniform_int_distribution<unsigned> alt(1, 0x3ff);
    blok.resize(d.satir * d.boyut);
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
    for (Veri v : {Veri::Rastgele, Veri::HerBitDeseni, Veri::Esitler, Veri::AltNormal,
                   Veri::Buyuk}) {
        for (std::size_t boyut : {1u, 7u, 16u, 17u, 40u, 768u}) {
            for (std::size_t satir : {0u, 1u, 7u, 9u, 15u, 16u, 17u, 33u, 131u}) {
                durumlar.push_back({v, boyut, satir, 1, 0});
            }
        }
        // Interleaved stripes as the 8 workers take them, starting at each stripe.
        for (std::size_t ilk : {0u, 3u, 7u}) durumlar.push_back({v, 768, 203, 8, ilk});
        durumlar.push_back({v, 33, 100, 3, 2});
    }

    std::mt19937 rng(20261214);
    std::vector<std::uint16_t> blok;
    std::vector<float> q;
    std::size_t karsilastirilan = 0;
    for (const Durum& d : durumlar) {
        doldur(d, rng, blok, q);
        const std::size_t sayi = d.satir > d.ilk ? (d.satir - d.ilk + d.adim - 1) / d.adim : 0;
        std::vector<float> beklenen(sayi);
        for (std::size_t m = 0; m < sayi; ++m) {
            beklenen[m] = tanim(blok.data() + (d.ilk + m * d.adim) * d.boyut, q.data(), d.boyut);
        }
        for (const Form& f : formlar()) {
            if (!f.var) continue;
            std::vector<float> puan(sayi + 1, -7.0f);  // one guard value past the end
            f.cekirdek(blok.data(), d.boyut, q.data(), d.ilk, d.adim, sayi, puan.data());
            for (std::size_t m = 0; m < sayi; ++m) {
                ASSERT_TRUE(ayniBitler(puan[m], beklenen[m]))
                    << f.ad << " data " << static_cast<int>(d.veri) << " boyut " << d.boyut
                    << " rows " << d.satir << " stride " << d.adim << " first " << d.ilk
                    << " score " << m << ": " << puan[m] << " != " << beklenen[m];
                ++karsilastirilan;
            }
            EXPECT_EQ(puan[sayi], -7.0f) << f.ad << " wrote past its rows";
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
    const Durum d{Veri::Rastgele, 768, 64, 1, 0};
    doldur(d, rng, blok, q);
    int farkli = 0;
    for (std::size_t i = 0; i < d.satir; ++i) {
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
