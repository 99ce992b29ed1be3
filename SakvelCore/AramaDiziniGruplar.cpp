// Groups of near-identical photos. The similarity of two selected rows is defined by
// the block products of OpenBLAS's sgemm: the selection is taken in blocks of 256 rows,
// and each block's rows are multiplied with every later row. The products of one block
// are split by columns into pieces (at least 256 columns each) that the pool's threads
// compute at once, each with OpenBLAS on its own thread, and each looks at its scores
// while they are still in its cache: the pairs that reach the threshold become the
// block's candidates. Then the groups are formed greedily in selection order, each
// around its seed, from the candidates alone.
//
// A similarity is the same whichever piece computes it: OpenBLAS's kernels for this
// processor add each product in the same order for every shape of this size, so
// splitting by columns does not change a bit. The last block, when it has fewer than
// 256 rows, is one product of the same shape as always.

#include <cblas.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <mutex>
#include <string>
#include <vector>

#include "SakvelCore/AramaDizini.hpp"
#include "SakvelCore/AramaDiziniParalel.hpp"
#include "SakvelCore/PuanlamaBlok.hpp"

namespace sakvel {

namespace {

constexpr std::size_t kBlok = 256;        // rows per block
constexpr std::size_t kEnDar = 256;       // the narrowest piece, in columns
constexpr std::size_t kEnGenis = 1024;    // pieces wider than this are split further
constexpr std::size_t kParcaHedefi = 32;  // pieces per block when the width allows

// Whether any of 16 similarities reaches the threshold (a plain loop the compiler
// turns into vector compares).
inline bool herhangiBiri(const float* c, float esik) noexcept {
    bool var = false;
    for (int i = 0; i < 16; ++i) var |= esik <= c[i];
    return var;
}

// OpenBLAS on one thread per call while the pool's threads share the products; its
// thread count comes back afterwards. The count is global to OpenBLAS, so one grouping
// runs at a time.
class TekIplikliBlas {
public:
    TekIplikliBlas() : kilit_(kilit()), onceki_(openblas_get_num_threads()) {
        openblas_set_num_threads(1);
    }
    ~TekIplikliBlas() { openblas_set_num_threads(onceki_); }
    TekIplikliBlas(const TekIplikliBlas&) = delete;
    TekIplikliBlas& operator=(const TekIplikliBlas&) = delete;

private:
    static std::mutex& kilit() {
        static std::mutex m;
        return m;
    }
    std::lock_guard<std::mutex> kilit_;
    int onceki_;
};

// The candidates one piece found: for each row of the block (in order), the columns
// (block-relative, ascending) whose similarity reaches the threshold.
struct Adaylar {
    std::vector<std::uint32_t> sutun;
    std::vector<std::uint32_t> son;  // where each row's columns end in sutun
};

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
    constexpr std::size_t kOkuma = 256;  // rows widened per item
    arama::paralel((a + kOkuma - 1) / kOkuma, [&](std::size_t p) {
        std::vector<std::uint16_t> ara(d_);
        for (std::size_t r = p * kOkuma; r < std::min(a, (p + 1) * kOkuma); ++r) {
            vektorler_->satirOku(secili[r], x.data() + r * d_, ara.data());
        }
    });

    const TekIplikliBlas tekIplik;
    std::vector<std::uint8_t> kullanildi(a, 0);
    std::vector<Adaylar> adaylar;
    const int k = static_cast<int>(d_);

    for (std::size_t d = 0; d < a; d += kBlok) {
        const std::size_t m = std::min(kBlok, a - d);
        if (std::all_of(kullanildi.begin() + static_cast<std::ptrdiff_t>(d),
                        kullanildi.begin() + static_cast<std::ptrdiff_t>(d + m),
                        [](std::uint8_t u) { return u != 0; })) {
            continue;
        }
        // Columns are the rows d, d + 1, ..., a - 1; piece p covers [bas(p), bas(p + 1)).
        const std::size_t genis = a - d;
        const std::size_t parca =
            m < kBlok ? 1
                      : std::max<std::size_t>(1, std::max((genis + kEnGenis - 1) / kEnGenis,
                                                          std::min(kParcaHedefi, genis / kEnDar)));
        auto bas = [&](std::size_t p) { return genis * p / parca; };
        adaylar.assign(parca, {});
        arama::paralel(parca, [&](std::size_t p) {
            const std::size_t c0 = bas(p), w = bas(p + 1) - c0;
            // C[i][c] = X[d + i] . X[d + c0 + c].
            std::vector<float> c(m * w);
            const float* blok = x.data() + d * d_;
            cblas_sgemm(CblasRowMajor, CblasNoTrans, CblasTrans, static_cast<int>(m),
                        static_cast<int>(w), k, 1.0f, blok, k, blok + c0 * d_, k, 0.0f, c.data(),
                        static_cast<int>(w));
            // A similarity that is not a number fails the test and never joins. Only
            // later rows count; most similarities are far below the threshold: look at
            // 16 at a time first.
            Adaylar& bulunan = adaylar[p];
            bulunan.son.resize(m);
            for (std::size_t i = 0; i < m; ++i) {
                const float* satir = c.data() + i * w;
                auto bak = [&](std::size_t s) {
                    if (esik <= satir[s]) {
                        bulunan.sutun.push_back(static_cast<std::uint32_t>(c0 + s));
                    }
                };
                std::size_t s = i + 1 > c0 ? std::min(w, i + 1 - c0) : 0;
                for (; s < w && s % 16 != 0; ++s) bak(s);
                for (; s + 16 <= w; s += 16) {
                    if (!herhangiBiri(satir + s, esik)) continue;
                    for (std::size_t t = s; t < s + 16; ++t) bak(t);
                }
                for (; s < w; ++s) bak(s);
                bulunan.son[i] = static_cast<std::uint32_t>(bulunan.sutun.size());
            }
        });

        for (std::size_t i = 0; i < m; ++i) {
            const std::size_t j = d + i;
            if (kullanildi[j]) continue;
            kullanildi[j] = 1;
            std::vector<std::string> grup{kimlikler_[secili[j]]};
            for (const Adaylar& bulunan : adaylar) {
                const std::uint32_t ilk = i == 0 ? 0 : bulunan.son[i - 1];
                for (std::uint32_t q = ilk; q < bulunan.son[i]; ++q) {
                    const std::size_t j2 = d + bulunan.sutun[q];
                    if (!kullanildi[j2]) {
                        kullanildi[j2] = 1;
                        grup.push_back(kimlikler_[secili[j2]]);
                    }
                }
            }
            if (grup.size() >= 2) sonuc.gruplar.push_back(std::move(grup));
        }
    }
    return sonuc;
}

}  // namespace sakvel
