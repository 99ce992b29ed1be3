// The search index: loading from a store file, look-ups and ranked search. The tile
// layout is in PuanlamaBlok.cpp, the scoring kernels in Puanlama*.cpp, the groups of
// near-identical photos in AramaDiziniGruplar.cpp.
//
// Loading keeps a row only when it has an id and a vector of the index's width (the
// value count of the first row with a vector); a trailing odd byte is ignored. The
// ranked search scores every row in 8 stripes on the process's compute pool, stripe k
// taking rows k, k + 8, ...
// (kept in tiles of 16 rows, value j of the 16 rows side by side, see PuanlamaBlok.hpp);
// each stripe keeps the best candidates of its own rows and the caller merges them,
// which gives the same list as a stable sort of all candidates by falling score.

#include "SakvelCore/AramaDizini.hpp"

#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <exception>
#include <functional>
#include <limits>
#include <mutex>
#include <new>
#include <stdexcept>
#include <thread>

#include "Platform/Float16.hpp"
#include "Platform/Parallel.hpp"
#include "SakvelCore/AramaDiziniParalel.hpp"
#include "SakvelCore/Hata.hpp"
#include "SakvelCore/Puanlama.hpp"
#include "SakvelCore/PuanlamaBlok.hpp"

namespace sakvel {

namespace {

constexpr std::uint32_t kYok = std::numeric_limits<std::uint32_t>::max();
constexpr unsigned kIsci = puanlama::kSeritSayisi;

struct BaglantiKapat {
    void operator()(sqlite3* db) const noexcept { sqlite3_close(db); }
};
struct IfadeBitir {
    void operator()(sqlite3_stmt* st) const noexcept { sqlite3_finalize(st); }
};

std::size_t ozet(std::string_view s) noexcept {
    return std::hash<std::string_view>{}(s);
}

}  // namespace

void arama::paralel(std::size_t sayi, const std::function<void(std::size_t)>& f) {
    platform::parallel::forEach(static_cast<int>(sayi),
                                [&](int i) { f(static_cast<std::size_t>(i)); });
}

using arama::paralel;

// Loading goes in rounds of up to kTur rows. In each round the calling thread steps
// the statement and copies the next rows (ids and vectors) into a staging area while the
// compute pool turns the rows of the previous round into tiles and ids, a group of 128
// rows per item. So the stepping thread does little beside SQLite's own work, and the
// first touch of the index's memory is spread over the pool.
namespace {

constexpr std::size_t kTur = 16 * puanlama::kGrup;  // rows per round

// The rows of one round, as read.
struct Sahne {
    std::size_t ilk = 0;                   // index row of the first
    std::size_t satir = 0;                 // rows held
    std::vector<std::uint16_t> vektorler;  // kTur rows of the index's width
    std::string metin;                     // the ids, back to back
    std::vector<std::size_t> sonlar;       // where each id ends in metin
};

// Copies a row's blob of `boyut` little-endian binary16 values into `hedef`.
void vektorKopyala(const void* blob, std::size_t boyut, std::uint16_t* hedef) {
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(hedef, blob, boyut * sizeof(std::uint16_t));
    } else {
        const auto* b = static_cast<const std::byte*>(blob);
        for (std::size_t j = 0; j < boyut; ++j) hedef[j] = platform::loadHalfLE(b + 2 * j);
    }
}

}  // namespace

AramaDizini::AramaDizini(const std::filesystem::path& dosya)
    : vektorler_(std::make_unique<puanlama::Blok>()) {
    std::unique_ptr<sqlite3, BaglantiKapat> db;
    {
        sqlite3* ham = nullptr;
        // The connection is used by this thread only: SQLite's own locking of every call
        // is left out.
        const int rc = sqlite3_open_v2(dosya.c_str(), &ham,
                                       SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr);
        db.reset(ham);  // closed on every path, also when the open failed
        if (rc != SQLITE_OK) throw Hata("Arama", 1, "Dizin açılamadı: " + dosya.string());
    }
    // Another connection opening or closing the store holds its lock for a moment (the
    // last one to close checkpoints under an exclusive lock): wait for it.
    sqlite3_busy_timeout(db.get(), 5000);
    // One read transaction, so that the row count and the rows come from the same
    // state of the file while a scan writes. The count (of every row, from the id
    // index) only sizes the room: loading never relies on it.
    sqlite3_exec(db.get(), "BEGIN", nullptr, nullptr, nullptr);
    std::size_t tahmin = 0;
    {
        sqlite3_stmt* ham = nullptr;
        if (sqlite3_prepare_v2(db.get(), "SELECT count(*) FROM kare", -1, &ham, nullptr) ==
                SQLITE_OK &&
            sqlite3_step(ham) == SQLITE_ROW) {
            tahmin =
                static_cast<std::size_t>(std::max<sqlite3_int64>(0, sqlite3_column_int64(ham, 0)));
        }
        sqlite3_finalize(ham);
    }
    std::unique_ptr<sqlite3_stmt, IfadeBitir> ifade;
    {
        sqlite3_stmt* ham = nullptr;
        const int rc = sqlite3_prepare_v2(
            db.get(), "SELECT uuid, vektor FROM kare WHERE durum='tamam'", -1, &ham, nullptr);
        ifade.reset(ham);
        if (rc != SQLITE_OK) {
            throw Hata("Arama", 2, std::string("Dizin okunamadı: ") + sqlite3_errmsg(db.get()));
        }
    }

    std::size_t genislik = 0;  // set by the first row with a vector
    std::size_t okunan = 0;    // rows read so far
    bool bitti = false;
    // Reads the next rows into `s`. A step that gives anything but a row ends loading
    // with what was read.
    auto adimla = [&](Sahne& s) {
        s.ilk = okunan;
        s.satir = 0;
        s.metin.clear();
        s.sonlar.clear();
        sqlite3_stmt* st = ifade.get();
        while (s.satir < kTur) {
            if (sqlite3_step(st) != SQLITE_ROW) {
                bitti = true;
                break;
            }
            // A row without an id cannot be named in any answer: it is not loaded and
            // does not decide the width.
            if (sqlite3_column_type(st, 0) == SQLITE_NULL) continue;
            const void* blob = sqlite3_column_blob(st, 1);
            const auto bayt = static_cast<std::size_t>(std::max(0, sqlite3_column_bytes(st, 1)));
            const std::size_t e = bayt / 2;
            // NULL, empty and one-byte blobs hold no value.
            if (blob == nullptr || e == 0) continue;
            if (genislik == 0) genislik = e;
            if (e != genislik) continue;
            if (okunan >= kYok - 1) {  // row numbers are 32-bit
                bitti = true;
                break;
            }
            if (s.vektorler.empty()) s.vektorler.resize(kTur * genislik);
            // The blob is copied before the text column is converted.
            vektorKopyala(blob, genislik, s.vektorler.data() + s.satir * genislik);
            const auto* metin = sqlite3_column_text(st, 0);
            const auto uzunluk = static_cast<std::size_t>(sqlite3_column_bytes(st, 0));
            if (metin) s.metin.append(reinterpret_cast<const char*>(metin), uzunluk);
            s.sonlar.push_back(s.metin.size());
            ++s.satir;
            ++okunan;
        }
    };

    std::array<Sahne, 2> sahneler;
    const std::thread::id cagiran = std::this_thread::get_id();
    std::exception_ptr hata;
    std::mutex hataKilidi;
    for (std::size_t tur = 0;; ++tur) {
        Sahne& yeni = sahneler[tur % 2];
        const Sahne& onceki = sahneler[(tur + 1) % 2];
        const std::size_t grup = tur == 0 ? 0 : puanlama::Blok::grupSayisi(onceki.satir);
        if (bitti && grup == 0) break;
        const bool oku = !bitti;
        // The caller steps SQLite, inside the first group it converts, or alone when the
        // pool's helpers took every group.
        bool adimlandi = false;  // read and written by the caller only
        paralel(grup, [&](std::size_t g) {
            try {
                if (oku && std::this_thread::get_id() == cagiran && !adimlandi) {
                    adimlandi = true;
                    adimla(yeni);
                }
                // Group g of the previous round.
                const std::size_t r0 = g * puanlama::kGrup;
                const std::size_t dolu = std::min(puanlama::kGrup, onceki.satir - r0);
                vektorler_->grupDoldur(onceki.ilk / puanlama::kGrup + g,
                                       onceki.vektorler.data() + r0 * vektorler_->boyut(), dolu);
                for (std::size_t r = r0; r < r0 + dolu; ++r) {
                    const std::size_t bas = r == 0 ? 0 : onceki.sonlar[r - 1];
                    kimlikler_[onceki.ilk + r].assign(onceki.metin, bas, onceki.sonlar[r] - bas);
                }
            } catch (...) {
                const std::lock_guard<std::mutex> kilit(hataKilidi);
                if (!hata) hata = std::current_exception();
            }
        });
        if (!hata && oku && !adimlandi) adimla(yeni);
        if (hata) std::rethrow_exception(hata);
        if (!oku) yeni.satir = 0;
        // Room for the rows just read, made while no group is being filled.
        if (yeni.satir > 0) {
            if (vektorler_->boyut() == 0) {
                vektorler_->boyutKoy(genislik);
                try {
                    vektorler_->ayir(std::max(tahmin, okunan));
                    kimlikler_.reserve(std::max(tahmin, okunan));
                } catch (const std::bad_alloc&) {
                    // The count is only a hint: without the room, grow as rows come.
                }
            }
            vektorler_->ayir(okunan);
            kimlikler_.resize(okunan);
        }
    }
    ifade.reset();
    sqlite3_exec(db.get(), "COMMIT", nullptr, nullptr, nullptr);
    db.reset();
    boyut_ = kimlikler_.empty() ? 0 : genislik;
    vektorler_->bitir(kimlikler_.size());
    if (kimlikler_.capacity() > kimlikler_.size() + kimlikler_.size() / 4) {
        kimlikler_.shrink_to_fit();
    }
    siraKur();
}

AramaDizini::AramaDizini(std::vector<std::string> kimlikler,
                         std::span<const std::uint16_t> vektorler, std::size_t boyut)
    : kimlikler_(std::move(kimlikler)), vektorler_(std::make_unique<puanlama::Blok>()) {
    if (kimlikler_.size() >= kYok - 1 || (boyut == 0 && !kimlikler_.empty()) ||
        vektorler.size() != kimlikler_.size() * boyut) {
        throw std::invalid_argument("AramaDizini: vectors and ids do not match");
    }
    const std::size_t n = kimlikler_.size();
    boyut_ = n == 0 ? 0 : boyut;
    vektorler_->boyutKoy(boyut_);
    vektorler_->ayir(n);
    paralel(puanlama::Blok::grupSayisi(n), [&](std::size_t g) {
        const std::size_t r0 = g * puanlama::kGrup;
        vektorler_->grupDoldur(g, vektorler.data() + r0 * boyut_,
                               std::min(puanlama::kGrup, n - r0));
    });
    vektorler_->bitir(n);
    siraKur();
}

AramaDizini::~AramaDizini() = default;
AramaDizini::AramaDizini(AramaDizini&&) noexcept = default;
AramaDizini& AramaDizini::operator=(AramaDizini&&) noexcept = default;

void AramaDizini::siraKur() {
    const std::size_t n = kimlikler_.size();
    std::size_t boy = 16;
    while (boy < 2 * n) boy *= 2;
    tablo_.assign(boy, 0);
    const std::size_t maske = boy - 1;
    std::vector<std::uint32_t> sonuncu;  // for a repeated id: the last row of its chain
    for (std::size_t i = 0; i < n; ++i) {
        std::size_t yer = ozet(kimlikler_[i]) & maske;
        while (tablo_[yer] != 0 && kimlikler_[tablo_[yer] - 1] != kimlikler_[i]) {
            yer = (yer + 1) & maske;
        }
        if (tablo_[yer] == 0) {
            tablo_[yer] = static_cast<std::uint32_t>(i + 1);
            continue;
        }
        const std::uint32_t ilk = tablo_[yer] - 1;  // the first row of this id wins
        if (sonraki_.empty()) {
            sonraki_.assign(n, kYok);
            sonuncu.assign(n, kYok);
        }
        const std::uint32_t son = sonuncu[ilk] == kYok ? ilk : sonuncu[ilk];
        sonraki_[son] = static_cast<std::uint32_t>(i);
        sonuncu[ilk] = static_cast<std::uint32_t>(i);
    }
}

std::optional<std::size_t> AramaDizini::sira(std::string_view uuid) const noexcept {
    if (tablo_.empty()) return std::nullopt;  // only a moved-from index has no table
    const std::size_t maske = tablo_.size() - 1;
    for (std::size_t yer = ozet(uuid) & maske; tablo_[yer] != 0; yer = (yer + 1) & maske) {
        if (kimlikler_[tablo_[yer] - 1] == uuid) return tablo_[yer] - 1;
    }
    return std::nullopt;
}

template <class F>
void AramaDizini::satirlariGez(std::string_view uuid, F&& f) const {
    const auto ilk = sira(uuid);
    if (!ilk) return;
    for (auto r = static_cast<std::uint32_t>(*ilk); r != kYok;
         r = sonraki_.empty() ? kYok : sonraki_[r]) {
        f(r);
    }
}

std::optional<std::vector<float>> AramaDizini::vektor(std::string_view uuid) const {
    const auto r = sira(uuid);
    if (!r) return std::nullopt;
    std::vector<float> v(boyut_);
    std::vector<std::uint16_t> ara(boyut_);
    vektorler_->satirOku(*r, v.data(), ara.data());
    return v;
}

namespace {

struct Aday {
    float puan;
    std::uint32_t satir;
};

// Whether a ranks before b: higher score first, a score that is not a number after
// every number, equal scores in row order.
inline bool once(const Aday& a, const Aday& b) noexcept {
    const bool aNan = std::isnan(a.puan);
    const bool bNan = std::isnan(b.puan);
    if (aNan != bNan) return bNan;
    if (!aNan && a.puan != b.puan) return a.puan > b.puan;
    return a.satir < b.satir;
}

// The best k candidates of a stream of rows given in ascending row order, as a heap
// whose front is the worst kept candidate.
class EnIyiler {
public:
    EnIyiler(std::vector<Aday>& yigin, std::size_t k) : yigin_(yigin), k_(k) {}

    void ekle(float puan, std::uint32_t satir) {
        if (yigin_.size() == k_) {
            // Rows arrive in ascending order, so a tie with the worst kept one loses.
            const float en_kotu = yigin_.front().puan;
            if (!std::isnan(en_kotu)) {
                if (!(puan > en_kotu)) return;
            } else if (std::isnan(puan)) {
                return;
            }
            std::pop_heap(yigin_.begin(), yigin_.end(), once);
            yigin_.back() = {puan, satir};
            std::push_heap(yigin_.begin(), yigin_.end(), once);
        } else {
            yigin_.push_back({puan, satir});
            std::push_heap(yigin_.begin(), yigin_.end(), once);
        }
    }

private:
    std::vector<Aday>& yigin_;
    std::size_t k_;
};

}  // namespace

std::vector<AramaDizini::Sonuc> AramaDizini::ara(
    std::span<const float> sorgu, std::int64_t adet, const std::unordered_set<std::string>& haric,
    const std::optional<std::unordered_set<std::string>>& kapsam) const {
    const std::size_t n = kimlikler_.size();
    if (adet <= 0 || n == 0 || sorgu.size() < boyut_ || (kapsam && kapsam->empty())) return {};

    // The query, rounded to half precision once and widened for the kernels.
    std::vector<std::uint16_t> yarim(boyut_);
    platform::halfBits(sorgu.first(boyut_), yarim);
    std::vector<float> q(boyut_);
    platform::halfValues(yarim, q);

    // Candidates: by look-ups of the given ids, not of every row. An id that occurs on
    // several rows marks all of them.
    std::vector<std::uint8_t> aday;
    if (kapsam || !haric.empty()) {
        aday.assign(n, kapsam ? 0 : 1);
        if (kapsam) {
            for (const auto& id : *kapsam) satirlariGez(id, [&](std::uint32_t r) { aday[r] = 1; });
        }
        for (const auto& id : haric) satirlariGez(id, [&](std::uint32_t r) { aday[r] = 0; });
    }

    const std::size_t k =
        static_cast<std::size_t>(std::min<std::uint64_t>(static_cast<std::uint64_t>(adet), n));
    std::array<std::vector<Aday>, kIsci> secilen;
    for (unsigned w = 0; w < kIsci; ++w) {
        const std::size_t seritte = n > w ? (n - w + kIsci - 1) / kIsci : 0;
        secilen[w].reserve(std::min(k, seritte));
    }

    const puanlama::Cekirdek cekirdek = puanlama::enHizli();
    const puanlama::Blok& blok = *vektorler_;
    const std::size_t karoBoyu = blok.karoBoyu();
    const std::size_t gruplar = blok.gruplar();
    auto isci = [&](unsigned w) noexcept {
        // Worker w scores rows w, w + 8, w + 16, ...: lane l of its tile in group g is
        // row 128 g + w + 8 l. Slices of tiles keep the scores in cache; the best k of
        // its rows are kept as they come, in ascending row order.
        constexpr std::size_t kDilim = 64;
        float puanlar[kDilim * puanlama::kSerit];
        EnIyiler enIyiler(secilen[w], k);
        for (std::size_t g0 = 0; g0 < gruplar; g0 += kDilim) {
            const std::size_t sayi = std::min(kDilim, gruplar - g0);
            cekirdek(blok.veri() + (g0 * 8 + w) * karoBoyu, 8 * karoBoyu, sayi, boyut_, q.data(),
                     puanlar);
            for (std::size_t t = 0; t < sayi; ++t) {
                for (std::size_t l = 0; l < puanlama::kSerit; ++l) {
                    const std::size_t satir = (g0 + t) * puanlama::kGrup + w + 8 * l;
                    if (satir >= n) break;
                    if (!aday.empty() && aday[satir] == 0) continue;
                    enIyiler.ekle(puanlar[t * puanlama::kSerit + l],
                                  static_cast<std::uint32_t>(satir));
                }
            }
        }
    };
    paralel(kIsci, [&](std::size_t w) { isci(static_cast<unsigned>(w)); });

    std::vector<Aday> hepsi;
    std::size_t toplam = 0;
    for (const auto& s : secilen) toplam += s.size();
    hepsi.reserve(toplam);
    for (const auto& s : secilen) hepsi.insert(hepsi.end(), s.begin(), s.end());
    std::sort(hepsi.begin(), hepsi.end(), once);
    if (hepsi.size() > k) hepsi.resize(k);

    std::vector<Sonuc> sonuc;
    sonuc.reserve(hepsi.size());
    for (const Aday& a : hepsi) sonuc.push_back({kimlikler_[a.satir], a.puan});
    return sonuc;
}

}  // namespace sakvel
