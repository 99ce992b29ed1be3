// Groups of near-identical photos: the similarities of the selected rows come from
// block products (OpenBLAS sgemm, 256 rows against every later row at a time); the
// groups are formed greedily in selection order, each around its seed.

#include <cblas.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "SakvelCore/AramaDizini.hpp"
#include "SakvelCore/PuanlamaBlok.hpp"

namespace sakvel {

namespace {

// Whether any of 16 similarities reaches the threshold (a plain loop the compiler
// turns into vector compares).
inline bool herhangiBiri(const float* c, float esik) noexcept {
    bool var = false;
    for (int i = 0; i < 16; ++i) var |= esik <= c[i];
    return var;
}

}  // namespace

AramaDizini::Gruplar AramaDizini::gruplar(const std::optional<std::vector<std::string>>& liste,
                                          float esik) const {
    // Selection: all rows in order, or the listed ids that have a row, in list order;
    // an id listed twice is selected twice.
    std::vector<std::uint32_t> secili;
    if (liste) {
        secili.reserve(liste->size());
        for (const auto& id : *liste) {
            if (const auto r = sira(id)) secili.push_back(static_cast<std::uint32_t>(*r));
        }
    } else {
        secili.resize(kimlikler_.size());
        for (std::size_t i = 0; i < secili.size(); ++i) secili[i] = static_cast<std::uint32_t>(i);
    }
    Gruplar sonuc;
    sonuc.taranmamis =
        liste ? static_cast<std::int64_t>(liste->size()) - static_cast<std::int64_t>(secili.size())
              : 0;
    const std::size_t a = secili.size();
    constexpr std::size_t kIntSiniri = static_cast<std::size_t>(std::numeric_limits<int>::max());
    // The matrix product takes 32-bit sizes; no real catalog comes near them.
    if (a < 2 || a > kIntSiniri || boyut_ > kIntSiniri) return sonuc;

    const std::size_t d_ = boyut_;
    std::vector<float> x(a * d_);
    {
        std::vector<std::uint16_t> ara(d_);
        for (std::size_t r = 0; r < a; ++r) {
            vektorler_->satirOku(secili[r], x.data() + r * d_, ara.data());
        }
    }
    constexpr std::size_t kBlok = 256;
    std::vector<std::uint8_t> kullanildi(a, 0);
    std::vector<float> c(kBlok * a);
    const int k = static_cast<int>(d_);

    for (std::size_t d = 0; d < a; d += kBlok) {
        const std::size_t m = std::min(kBlok, a - d);
        if (std::all_of(kullanildi.begin() + static_cast<std::ptrdiff_t>(d),
                        kullanildi.begin() + static_cast<std::ptrdiff_t>(d + m),
                        [](std::uint8_t u) { return u != 0; })) {
            continue;
        }
        // C[i][c] = X[d + i] . X[d + c] for the block's rows against every later row.
        const std::size_t genis = a - d;
        const float* blok = x.data() + d * d_;
        cblas_sgemm(CblasRowMajor, CblasNoTrans, CblasTrans, static_cast<int>(m),
                    static_cast<int>(genis), k, 1.0f, blok, k, blok, k, 0.0f, c.data(),
                    static_cast<int>(genis));
        for (std::size_t i = 0; i < m; ++i) {
            const std::size_t j = d + i;
            if (kullanildi[j]) continue;
            kullanildi[j] = 1;
            std::vector<std::string> grup{kimlikler_[secili[j]]};
            const float* satir = c.data() + i * genis;
            // A similarity that is not a number fails the test and never joins. Most
            // similarities are far below the threshold: look at 16 at a time first.
            std::size_t j2 = j + 1;
            for (; j2 < a; ++j2) {
                if ((j2 - d) % 16 == 0 && j2 + 16 <= a) {
                    if (!herhangiBiri(satir + (j2 - d), esik)) {
                        j2 += 15;
                        continue;
                    }
                }
                if (!kullanildi[j2] && esik <= satir[j2 - d]) {
                    kullanildi[j2] = 1;
                    grup.push_back(kimlikler_[secili[j2]]);
                }
            }
            if (grup.size() >= 2) sonuc.gruplar.push_back(std::move(grup));
        }
    }
    return sonuc;
}

}  // namespace sakvel
