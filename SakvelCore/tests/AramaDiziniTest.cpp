// Tests of the search index: loading a store file (row rules, errors, the connection
// closed on every path, a writer's uncommitted rows), vector look-up, ranked search
// (order, ties, NaN, filters, counts, query length, against a plain reference on
// random data) and the greedy groups.

#include "SakvelCore/AramaDizini.hpp"

#include <cblas.h>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <limits>
#include <numeric>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "Platform/Float16.hpp"
#include "SakvelCore/Dizin.hpp"
#include "SakvelCore/Hata.hpp"
#include "SakvelCore/Puanlama.hpp"
#include "SakvelCore/testing/KurtarmaKilidi.hpp"

namespace sakvel {
namespace {

namespace fs = std::filesystem;
using Kume = std::unordered_set<std::string>;

// Little-endian binary16 bytes of a vector, as the store keeps them.
std::string blob(const std::vector<float>& v) {
    std::string b(v.size() * 2, '\0');
    for (std::size_t i = 0; i < v.size(); ++i) {
        platform::storeHalfLE(platform::halfBits(v[i]), reinterpret_cast<std::byte*>(&b[2 * i]));
    }
    return b;
}

// A store file written with plain SQLite calls, as the store or other software would.
class Dosya {
public:
    explicit Dosya(const std::string& ad, const char* sema = Dizin::kSema) {
        klasor_ =
            fs::temp_directory_path() / ("arama-test-" + std::to_string(::getpid()) + "-" + ad);
        fs::remove_all(klasor_);
        fs::create_directories(klasor_);
        yol_ = klasor_ / "dizin.sqlite";
        EXPECT_EQ(sqlite3_open(yol_.c_str(), &db_), SQLITE_OK);
        calistir(sema);
    }
    ~Dosya() {
        sqlite3_close(db_);
        fs::remove_all(klasor_);
    }
    Dosya(const Dosya&) = delete;
    Dosya& operator=(const Dosya&) = delete;

    const fs::path& yol() const { return yol_; }
    void kapat() {
        sqlite3_close(db_);
        db_ = nullptr;
    }

    void calistir(const std::string& sql) {
        char* hata = nullptr;
        EXPECT_EQ(sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &hata), SQLITE_OK)
            << sql << ": " << (hata ? hata : "");
        sqlite3_free(hata);
    }

    // One row; a null pointer is stored as NULL.
    void ekle(const char* uuid, const char* durum, const std::string* vektor) {
        sqlite3_stmt* s = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(db_, "INSERT INTO kare VALUES (?, 'yol', ?, NULL, ?, 0)", -1,
                                     &s, nullptr),
                  SQLITE_OK)
            << sqlite3_errmsg(db_);
        if (uuid) sqlite3_bind_text(s, 1, uuid, -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(s, 2, durum, -1, SQLITE_TRANSIENT);
        if (vektor) {
            sqlite3_bind_blob(s, 3, vektor->data(), static_cast<int>(vektor->size()),
                              SQLITE_TRANSIENT);
        }
        EXPECT_EQ(sqlite3_step(s), SQLITE_DONE) << sqlite3_errmsg(db_);
        sqlite3_finalize(s);
    }
    void ekle(const char* uuid, const std::vector<float>& v) {
        const std::string b = blob(v);
        ekle(uuid, "tamam", &b);
    }

private:
    fs::path klasor_;
    fs::path yol_;
    sqlite3* db_ = nullptr;
};

std::size_t acikDosyalar() {
    std::size_t n = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator("/proc/self/fd")) ++n;
    return n;
}

std::vector<std::string> kimlikleri(const std::vector<AramaDizini::Sonuc>& s) {
    std::vector<std::string> k;
    for (const auto& x : s) k.push_back(x.uuid);
    return k;
}

// An index from memory: one row per (id, vector).
AramaDizini bellekten(const std::vector<std::pair<std::string, std::vector<float>>>& satirlar) {
    std::vector<std::string> ids;
    std::vector<std::uint16_t> v;
    const std::size_t boyut = satirlar.empty() ? 0 : satirlar[0].second.size();
    for (const auto& [id, x] : satirlar) {
        ids.push_back(id);
        for (float f : x) v.push_back(platform::halfBits(f));
    }
    return AramaDizini(std::move(ids), v, boyut);
}

// ---------------------------------------------------------------- loading

TEST(AramaDiziniYukleme, KeepsOnlyRowsWithAnIdAndAVectorOfTheFirstWidth) {
    Dosya d("satirlar");
    const std::string bos;
    const std::string tekBayt("\x01", 1);
    std::string tek = blob({0.25f, 0.5f, -1.0f, 2.0f});
    tek.push_back('\x7f');                        // an odd last byte is ignored
    d.ekle("hatali", "hata", &tek);               // not finished: never read
    d.ekle(nullptr, "tamam", &tek);               // no id: skipped, does not set the width
    d.ekle("bos", "tamam", &bos);                 // empty blob
    d.ekle("null", "tamam", nullptr);             // NULL blob
    d.ekle("tekbayt", "tamam", &tekBayt);         // one byte: no value
    d.ekle("kisa", std::vector<float>{1, 2, 3});  // first vector: sets the width to 3
    d.ekle("a", "tamam", &tek);                   // 4 values + odd byte: other width, skipped
    d.ekle("b", std::vector<float>{0.5f, 0.25f, 0.125f});
    d.ekle("uzun", std::vector<float>{1, 2, 3, 4, 5});

    const AramaDizini dizin(d.yol());
    EXPECT_EQ(dizin.kimlikler(), (std::vector<std::string>{"kisa", "b"}));
    EXPECT_EQ(dizin.boyut(), 3u);
    EXPECT_EQ(dizin.vektor("b"), (std::vector<float>{0.5f, 0.25f, 0.125f}));
    for (const char* yok : {"a", "bos", "null", "tekbayt", "uzun", "hatali", ""}) {
        EXPECT_FALSE(dizin.vektor(yok)) << yok;
        EXPECT_FALSE(dizin.sira(yok)) << yok;
    }
}

TEST(AramaDiziniYukleme, OddByteIsIgnoredAndValuesAreKeptExactly) {
    Dosya d("tek");
    // Values that are exact halves, a subnormal half and the largest half.
    const std::vector<float> v{0.1f, -0.0f, 5.9604644775390625e-08f, 65504.0f};
    std::string b = blob(v);
    b.push_back('\x55');
    d.ekle("x", "tamam", &b);
    const AramaDizini dizin(d.yol());
    ASSERT_EQ(dizin.boyut(), 4u);
    const auto geri = dizin.vektor("x");
    ASSERT_TRUE(geri);
    for (std::size_t i = 0; i < v.size(); ++i) {
        const float beklenen = platform::halfValue(platform::halfBits(v[i]));
        EXPECT_EQ(std::bit_cast<std::uint32_t>((*geri)[i]), std::bit_cast<std::uint32_t>(beklenen));
    }
}

// More rows than one group of tiles (128), the last group partly filled: every row
// comes back as stored and finds itself first.
TEST(AramaDiziniYukleme, ManyRowsComeBackAsStored) {
    Dosya d("cok");
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> birim(-1.0f, 1.0f);
    std::vector<std::vector<float>> vektorler(300, std::vector<float>(20));
    d.calistir("BEGIN");
    for (std::size_t i = 0; i < vektorler.size(); ++i) {
        float kare = 0;
        for (float& x : vektorler[i]) {
            x = birim(rng);
            kare += x * x;
        }
        for (float& x : vektorler[i]) {
            x = platform::halfValue(platform::halfBits(x / std::sqrt(kare)));
        }
        d.ekle(("r" + std::to_string(i)).c_str(), vektorler[i]);
    }
    d.calistir("COMMIT");
    const AramaDizini dizin(d.yol());
    ASSERT_EQ(dizin.kimlikler().size(), vektorler.size());
    for (std::size_t i = 0; i < vektorler.size(); ++i) {
        const std::string id = "r" + std::to_string(i);
        EXPECT_EQ(dizin.kimlikler()[i], id);
        EXPECT_EQ(dizin.vektor(id), vektorler[i]) << id;
        if (i % 7 != 0 && i + 1 != vektorler.size()) continue;
        const auto s = dizin.ara(vektorler[i], 1, {}, std::nullopt);
        ASSERT_EQ(s.size(), 1u);
        EXPECT_EQ(s[0].uuid, id);
    }
}

// A store far larger than the rows loading reads at a time, with rows that are not
// loaded between them: the index is the one built in memory from the loaded rows alone.
TEST(AramaDiziniYukleme, LargeStoreWithSkippedRowsEqualsTheIndexOfItsLoadedRows) {
    Dosya d("buyuk");
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> birim(-1.0f, 1.0f);
    std::vector<std::pair<std::string, std::vector<float>>> yuklenen;
    const std::string baskaGenislik = blob(std::vector<float>(7, 0.5f));
    d.calistir("BEGIN");
    for (int i = 0; i < 9000; ++i) {
        const std::string id = "s" + std::to_string(i);
        if (i % 5 == 3) {
            d.ekle(id.c_str(), i % 2 == 0 ? "hata" : "tamam",
                   i % 2 == 0 ? nullptr : &baskaGenislik);
            continue;
        }
        std::vector<float> v(12);
        float kare = 0;
        for (float& x : v) {
            x = birim(rng);
            kare += x * x;
        }
        for (float& x : v) x = platform::halfValue(platform::halfBits(x / std::sqrt(kare)));
        d.ekle(id.c_str(), v);
        yuklenen.emplace_back(id, std::move(v));
    }
    d.calistir("COMMIT");
    const AramaDizini dizin(d.yol());
    const AramaDizini beklenen = bellekten(yuklenen);
    ASSERT_EQ(dizin.kimlikler(), beklenen.kimlikler());
    ASSERT_EQ(dizin.boyut(), 12u);
    for (const auto& [id, v] : yuklenen) ASSERT_EQ(dizin.vektor(id), v) << id;
    for (std::size_t i = 0; i < yuklenen.size(); i += 997) {
        const auto& q = yuklenen[i].second;
        const auto a = dizin.ara(q, 25, {}, std::nullopt);
        const auto b = beklenen.ara(q, 25, {}, std::nullopt);
        EXPECT_EQ(kimlikleri(a), kimlikleri(b));
        ASSERT_FALSE(a.empty());
        EXPECT_EQ(a[0].uuid, yuklenen[i].first);
    }
}

TEST(AramaDiziniYukleme, RepeatedIdKeepsBothRowsAndTheFirstCounts) {
    // Only a file changed by other software can repeat an id: a table without the key.
    Dosya d("tekrar",
            "CREATE TABLE kare (uuid TEXT, yol TEXT, durum TEXT, hata TEXT, vektor BLOB, "
            "zaman REAL);");
    d.ekle("x", std::vector<float>{1, 0});
    d.ekle("y", std::vector<float>{0, 1});
    d.ekle("x", std::vector<float>{0.5f, 0.5f});
    const AramaDizini dizin(d.yol());
    EXPECT_EQ(dizin.kimlikler(), (std::vector<std::string>{"x", "y", "x"}));
    EXPECT_EQ(dizin.sira("x"), 0u);
    EXPECT_EQ(dizin.vektor("x"), (std::vector<float>{1, 0}));
    // Both rows of the id are candidates and both are left out by haric.
    const std::vector<float> q{1, 0.25f};
    const auto tum = dizin.ara(q, 10, {}, std::nullopt);
    EXPECT_EQ(kimlikleri(tum), (std::vector<std::string>{"x", "x", "y"}));
    EXPECT_EQ(kimlikleri(dizin.ara(q, 10, {"x"}, std::nullopt)), (std::vector<std::string>{"y"}));
    EXPECT_EQ(kimlikleri(dizin.ara(q, 10, {}, Kume{"x"})), (std::vector<std::string>{"x", "x"}));
}

TEST(AramaDiziniYukleme, StoreWithoutFinishedRowsIsAnEmptyIndex) {
    Dosya d("bos");
    const std::string b = blob({1, 0});
    d.ekle("h", "hata", &b);
    d.ekle("n", "tamam", nullptr);
    const AramaDizini dizin(d.yol());
    EXPECT_TRUE(dizin.kimlikler().empty());
    EXPECT_EQ(dizin.boyut(), 0u);
    EXPECT_TRUE(dizin.ara(std::vector<float>{1, 0}, 10, {}, std::nullopt).empty());
    EXPECT_TRUE(dizin.ara(std::vector<float>{}, 10, {}, std::nullopt).empty());
    EXPECT_FALSE(dizin.vektor("h"));
    EXPECT_TRUE(dizin.gruplar(std::nullopt, 0.5f).gruplar.empty());
}

TEST(AramaDiziniYukleme, ErrorsNameTheFileOrSqliteAndCloseTheConnection) {
    const fs::path klasor =
        fs::temp_directory_path() / ("arama-test-" + std::to_string(::getpid()) + "-hata");
    fs::remove_all(klasor);
    fs::create_directories(klasor);
    const fs::path yok = klasor / "yok.sqlite";
    const fs::path cop = klasor / "cop.sqlite";
    std::ofstream(cop) << std::string(8192, 'x');
    const fs::path tablosuz = klasor / "tablosuz.sqlite";
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(tablosuz.c_str(), &db), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(db, "CREATE TABLE bilgi (anahtar TEXT)", nullptr, nullptr, nullptr),
                  SQLITE_OK);
        sqlite3_close(db);
    }
    struct Durum {
        fs::path dosya;
        int kod;
        std::string metin;
    };
    const std::vector<Durum> durumlar{
        {yok, 1, "Dizin açılamadı: " + yok.string()},
        {klasor, 1, "Dizin açılamadı: " + klasor.string()},
        {cop, 2, "Dizin okunamadı: file is not a database"},
        {tablosuz, 2, "Dizin okunamadı: no such table: kare"},
    };
    const std::size_t once = acikDosyalar();
    for (const Durum& d : durumlar) {
        try {
            AramaDizini dizin(d.dosya);
            ADD_FAILURE() << d.dosya << " loaded";
        } catch (const Hata& h) {
            EXPECT_EQ(h.alan(), "Arama") << d.dosya;
            EXPECT_EQ(h.kod(), d.kod) << d.dosya;
            EXPECT_EQ(h.aciklama(), d.metin);
        }
    }
    EXPECT_FALSE(fs::exists(yok)) << "a missing file must not be created";
    EXPECT_EQ(acikDosyalar(), once) << "a connection was left open";
    fs::remove_all(klasor);
}

TEST(AramaDiziniYukleme, ClosesItsConnectionAndSeesOnlyCommittedRows) {
    const std::size_t once = acikDosyalar();
    Dosya d("yazar");
    d.ekle("a", std::vector<float>{1, 0});
    // Another connection holds an open write transaction with a row not yet committed.
    d.calistir("BEGIN");
    d.ekle("b", std::vector<float>{0, 1});
    EXPECT_EQ(AramaDizini(d.yol()).kimlikler(), (std::vector<std::string>{"a"}));
    d.calistir("COMMIT");
    EXPECT_EQ(AramaDizini(d.yol()).kimlikler(), (std::vector<std::string>{"a", "b"}));
    // SQLite keeps a closed connection's descriptor until the process's other
    // connections to the file release their locks: count once the writer is gone.
    d.kapat();
    EXPECT_EQ(acikDosyalar(), once) << "a connection was left open";
}

// ---------------------------------------------------------------- ranked search

TEST(AramaDiziniAra, BestFirstWithTiesInRowOrder) {
    const AramaDizini dizin = bellekten({{"r0", {0.5f, 0}}, {"r1", {0.9f, 0}}, {"r2", {0.5f, 0}}});
    const auto s = dizin.ara(std::vector<float>{1, 0}, 10, {}, std::nullopt);
    EXPECT_EQ(kimlikleri(s), (std::vector<std::string>{"r1", "r0", "r2"}));
    ASSERT_EQ(s.size(), 3u);
    EXPECT_EQ(s[0].benzerlik, platform::halfValue(platform::halfBits(0.9f)));
    EXPECT_EQ(s[1].benzerlik, 0.5f);
}

TEST(AramaDiziniAra, FiltersCountsAndQueryLength) {
    const AramaDizini dizin =
        bellekten({{"a", {0.1f, 0}}, {"b", {0.4f, 0}}, {"c", {0.3f, 0}}, {"d", {0.2f, 0}}});
    const std::vector<float> q{1, 0};
    using L = std::vector<std::string>;
    struct Durum {
        const char* ad;
        std::vector<float> sorgu;
        std::int64_t adet;
        Kume haric;
        std::optional<Kume> kapsam;
        L beklenen;
    };
    const std::int64_t cok = std::numeric_limits<std::int64_t>::max();
    const std::vector<Durum> durumlar{
        {"all", q, 10, {}, std::nullopt, {"b", "c", "d", "a"}},
        {"adet 2", q, 2, {}, std::nullopt, {"b", "c"}},
        {"adet 0", q, 0, {}, std::nullopt, {}},
        {"negative adet gives nothing", q, -1, {}, std::nullopt, {}},
        {"largest adet", q, cok, {}, std::nullopt, {"b", "c", "d", "a"}},
        {"haric leaves out the photo itself", q, 10, {"b"}, std::nullopt, {"c", "d", "a"}},
        {"haric with unknown ids", q, 10, {"x", "c"}, std::nullopt, {"b", "d", "a"}},
        {"empty kapsam", q, 10, {}, Kume{}, {}},
        {"kapsam with unknown ids", q, 10, {}, Kume{"x", "a", "d"}, {"d", "a"}},
        {"kapsam and haric", q, 10, {"d"}, Kume{"a", "d", "b"}, {"b", "a"}},
        {"kapsam of unknown ids only", q, 10, {}, Kume{"x"}, {}},
        {"longer query: extra values ignored",
         {1, 0, 5, -5},
         10,
         {},
         std::nullopt,
         {"b", "c", "d", "a"}},
        {"shorter query gives nothing", {1}, 10, {}, std::nullopt, {}},
        {"empty query gives nothing", {}, 10, {}, std::nullopt, {}},
    };
    for (const Durum& d : durumlar) {
        EXPECT_EQ(kimlikleri(dizin.ara(d.sorgu, d.adet, d.haric, d.kapsam)), d.beklenen) << d.ad;
    }
}

TEST(AramaDiziniAra, ScoresThatAreNotNumbersRankLastInRowOrder) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // Row 0 scores NaN from a NaN value, row 5 from infinity times 0; row 1 scores
    // minus infinity, row 3 infinity.
    std::vector<std::pair<std::string, std::vector<float>>> satirlar{
        {"nan0", {nan, 1}},   {"eksi", {-inf, 0}}, {"iyi", {0.5f, 0}},
        {"sonsuz", {inf, 0}}, {"sifir", {0, 0}},   {"nan5", {0, inf}}};
    const AramaDizini dizin = bellekten(satirlar);
    const std::vector<float> q{1, 0};
    const auto s = dizin.ara(q, 10, {}, std::nullopt);
    EXPECT_EQ(kimlikleri(s),
              (std::vector<std::string>{"sonsuz", "iyi", "sifir", "eksi", "nan0", "nan5"}));
    ASSERT_EQ(s.size(), 6u);
    EXPECT_TRUE(std::isnan(s[4].benzerlik));

    // Many NaN rows spread over every worker, fewer wanted than rows: still last, in order.
    std::vector<std::pair<std::string, std::vector<float>>> cok;
    for (int i = 0; i < 40; ++i) {
        const bool n = i % 3 == 0;
        cok.push_back({std::to_string(i), {n ? nan : static_cast<float>(i) / 64.0f, 0}});
    }
    const AramaDizini buyuk = bellekten(cok);
    const auto t = buyuk.ara(q, 30, {}, std::nullopt);
    std::vector<std::string> beklenen;
    for (int i = 39; i >= 0; --i) {
        if (i % 3 != 0) beklenen.push_back(std::to_string(i));
    }
    for (int i = 0; i < 40; i += 3) beklenen.push_back(std::to_string(i));
    beklenen.resize(30);
    EXPECT_EQ(kimlikleri(t), beklenen);
}

TEST(AramaDiziniAra, TiesAcrossWorkersStayInRowOrder) {
    std::vector<std::pair<std::string, std::vector<float>>> satirlar;
    for (int i = 0; i < 100; ++i) {
        // Rows 10..99 tie; rows 0..9 are worse, row 57 and 58 are better.
        const float v = i < 10 ? 0.25f : (i == 57 || i == 58) ? 0.75f : 0.5f;
        satirlar.push_back({"r" + std::to_string(i), {v, 0}});
    }
    const AramaDizini dizin = bellekten(satirlar);
    const auto s = dizin.ara(std::vector<float>{1, 0}, 12, {}, std::nullopt);
    std::vector<std::string> beklenen{"r57", "r58"};
    for (int i = 10; beklenen.size() < 12; ++i) {
        if (i != 57 && i != 58) beklenen.push_back("r" + std::to_string(i));
    }
    EXPECT_EQ(kimlikleri(s), beklenen);
}

// The whole search against a plain reading of its definition on random data,
// repeated ids, random filters and counts.
TEST(AramaDiziniAra, MatchesAPlainReferenceOnRandomData) {
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> birim(-1.0f, 1.0f);
    for (std::size_t n : {1u, 7u, 8u, 9u, 255u, 1031u}) {
        const std::size_t boyut = n % 2 ? 37 : 64;
        std::vector<std::string> ids(n);
        std::vector<std::uint16_t> v(n * boyut);
        for (std::size_t i = 0; i < n; ++i) {
            ids[i] = "k" + std::to_string(rng() % (n + 5));  // some ids repeat
            for (std::size_t j = 0; j < boyut; ++j) {
                // Coarse values make equal scores common.
                v[i * boyut + j] = platform::halfBits(std::round(birim(rng) * 4.0f) / 4.0f);
            }
        }
        const AramaDizini dizin(ids, v, boyut);
        std::vector<float> q(boyut + 3);
        for (float& x : q) x = birim(rng);  // not halves: rounded by the search
        std::vector<float> qy(boyut);
        for (std::size_t j = 0; j < boyut; ++j)
            qy[j] = platform::halfValue(platform::halfBits(q[j]));

        for (int tur = 0; tur < 6; ++tur) {
            Kume haric;
            std::optional<Kume> kapsam;
            if (tur % 2) haric.insert("k" + std::to_string(rng() % (n + 5)));
            if (tur >= 2) {
                kapsam.emplace();
                for (std::size_t i = 0; i < n / 2 + 1; ++i) {
                    kapsam->insert("k" + std::to_string(rng() % (n + 5)));
                }
            }
            const std::int64_t adet = tur == 5 ? static_cast<std::int64_t>(n) + 4
                                               : static_cast<std::int64_t>(rng() % (n + 1));
            // Reference: score every row in the defined order, keep candidates, sort stably.
            std::vector<std::pair<float, std::size_t>> adaylar;
            for (std::size_t i = 0; i < n; ++i) {
                if (haric.count(ids[i]) || (kapsam && !kapsam->count(ids[i]))) continue;
                float s = 0.0f;
                for (std::size_t j = 0; j < boyut; ++j) {
                    const float c = platform::halfValue(v[i * boyut + j]) * qy[j];
                    s = s + c;
                }
                adaylar.push_back({s, i});
            }
            std::stable_sort(adaylar.begin(), adaylar.end(),
                             [](const auto& a, const auto& b) { return a.first > b.first; });
            adaylar.resize(std::min<std::size_t>(adaylar.size(), static_cast<std::size_t>(adet)));
            const auto sonuc = dizin.ara(q, adet, haric, kapsam);
            ASSERT_EQ(sonuc.size(), adaylar.size()) << "n " << n << " round " << tur;
            for (std::size_t r = 0; r < sonuc.size(); ++r) {
                EXPECT_EQ(sonuc[r].uuid, ids[adaylar[r].second]) << "n " << n << " rank " << r;
                EXPECT_EQ(std::bit_cast<std::uint32_t>(sonuc[r].benzerlik),
                          std::bit_cast<std::uint32_t>(adaylar[r].first));
            }
        }
    }
}

// Searches from several threads at once (the index is read from any thread) give the
// answers of the same searches one after another.
TEST(AramaDiziniAra, ConcurrentSearchesGiveTheSameAnswers) {
    std::mt19937 rng(9);
    std::uniform_real_distribution<float> birim(-1.0f, 1.0f);
    const std::size_t n = 2000, boyut = 48;
    std::vector<std::string> ids(n);
    std::vector<std::uint16_t> v(n * boyut);
    for (std::size_t i = 0; i < n; ++i) ids[i] = "p" + std::to_string(i);
    for (auto& h : v) h = platform::halfBits(birim(rng));
    const AramaDizini dizin(ids, v, boyut);
    std::vector<std::vector<float>> sorgular(6, std::vector<float>(boyut));
    for (auto& q : sorgular) {
        for (float& x : q) x = birim(rng);
    }
    std::vector<std::vector<std::string>> beklenen;
    for (const auto& q : sorgular)
        beklenen.push_back(kimlikleri(dizin.ara(q, 25, {}, std::nullopt)));

    std::vector<int> hatalar(4, 0);
    std::vector<std::thread> iplikler;
    for (int t = 0; t < 4; ++t) {
        iplikler.emplace_back([&, t] {
            for (int tur = 0; tur < 30; ++tur) {
                const std::size_t i = static_cast<std::size_t>(tur + t) % sorgular.size();
                if (kimlikleri(dizin.ara(sorgular[i], 25, {}, std::nullopt)) != beklenen[i]) {
                    ++hatalar[static_cast<std::size_t>(t)];
                }
            }
        });
    }
    for (auto& t : iplikler) t.join();
    EXPECT_EQ(hatalar, std::vector<int>(4, 0));
}

TEST(AramaDiziniAra, MemoryIndexRejectsMismatchedSizes) {
    const std::vector<std::uint16_t> v(6);
    EXPECT_THROW(AramaDizini({"a", "b"}, v, 2), std::invalid_argument);
    EXPECT_THROW(AramaDizini({"a"}, std::span<const std::uint16_t>{}, 0), std::invalid_argument);
    EXPECT_NO_THROW(AramaDizini({"a", "b"}, v, 3));
}

// ---------------------------------------------------------------- groups

#if defined(__SANITIZE_THREAD__)
extern "C" void openblas_set_num_threads(int);
#endif

class AramaDiziniGruplar : public ::testing::Test {
protected:
    void SetUp() override {
#if defined(__SANITIZE_THREAD__)
        // The matrix library's own threads are invisible to the thread checker.
        openblas_set_num_threads(1);
#endif
    }
};

// A unit vector at `aci` radians in the plane of dimensions p and p + 1.
std::vector<float> duzlemde(std::size_t boyut, std::size_t p, double aci) {
    std::vector<float> v(boyut, 0.0f);
    v[p] = static_cast<float>(std::cos(aci));
    v[p + 1] = static_cast<float>(std::sin(aci));
    return v;
}

TEST_F(AramaDiziniGruplar, TableOfCases) {
    using L = std::vector<std::string>;
    using G = std::vector<L>;
    const double ab = std::acos(0.99);  // A.B = 0.99, A.C = 0.96, B.C ~ 0.99
    const double ac = std::acos(0.96);
    const AramaDizini abc = bellekten({{"A", duzlemde(4, 0, 0)},
                                       {"B", duzlemde(4, 0, ab)},
                                       {"C", duzlemde(4, 0, ac)},
                                       {"D", duzlemde(4, 2, 0)}});
    // E.F = 0.75 exactly in half precision.
    const AramaDizini ef = bellekten({{"E", {1, 0}}, {"F", {0.75f, 0.5f}}});
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const AramaDizini nanli = bellekten({{"N", {nan, 0}}, {"P", {1, 0}}, {"Q", {1, 0}}});
    const AramaDizini bos = bellekten({});
    const AramaDizini tek = bellekten({{"T", {1, 0}}});

    struct Durum {
        const char* ad;
        const AramaDizini* dizin;
        std::optional<L> liste;
        float esik;
        G gruplar;
        std::int64_t taranmamis;
    };
    const std::vector<Durum> durumlar{
        {"no list, empty index", &bos, std::nullopt, 0.97f, {}, 0},
        {"no list, one photo", &tek, std::nullopt, 0.97f, {}, 0},
        {"A, B, C: C stays alone although close to B", &abc, std::nullopt, 0.97f, {{"A", "B"}}, 0},
        {"a list of 5 ids, 2 in the index",
         &abc,
         L{"x", "C", "y", "B", "z"},
         0.97f,
         {{"C", "B"}},
         3},
        {"no listed id in the index", &abc, L{"x", "y", "z"}, 0.97f, {}, 3},
        {"empty list", &abc, L{}, 0.97f, {}, 0},
        {"esik equal to the similarity joins", &ef, std::nullopt, 0.75f, {{"E", "F"}}, 0},
        {"esik just above does not", &ef, std::nullopt, std::nextafter(0.75f, 1.0f), {}, 0},
        {"an id listed twice stands twice", &abc, L{"D", "A", "D"}, 0.985f, {{"D", "D"}}, 0},
        {"not a number never joins", &nanli, std::nullopt, -1.0f, {{"P", "Q"}}, 0},
        {"list order decides the seed", &abc, L{"C", "B", "A"}, 0.97f, {{"C", "B"}}, 0},
    };
    for (const Durum& d : durumlar) {
        const auto s = d.dizin->gruplar(d.liste, d.esik);
        EXPECT_EQ(s.gruplar, d.gruplar) << d.ad;
        EXPECT_EQ(s.taranmamis, d.taranmamis) << d.ad;
    }
}

TEST_F(AramaDiziniGruplar, SeedsOfLaterBlocksTakeOnlyFreePhotos) {
    // 600 photos, 3 blocks of 256. Unrelated photos are basis vectors of their own
    // dimension. Photo 5 (first block) and photo 270 (second block) lie 0.98 apart;
    // 280 is 0.98 from 270 but only 0.92 from 5, and 290 equals 280; 300..599 all
    // equal 3, so every row of the third block is taken before it is reached.
    constexpr std::size_t boyut = 1024;
    const double adim = std::acos(0.98);
    std::vector<std::pair<std::string, std::vector<float>>> satirlar;
    for (std::size_t i = 0; i < 600; ++i) {
        std::vector<float> v(boyut, 0.0f);
        if (i == 5) {
            v = duzlemde(boyut, 1000, 0);
        } else if (i == 270) {
            v = duzlemde(boyut, 1000, adim);
        } else if (i == 280 || i == 290) {
            v = duzlemde(boyut, 1000, 2 * adim);
        } else if (i >= 300) {
            v[3] = 1.0f;
        } else {
            v[i] = 1.0f;
        }
        satirlar.push_back({std::to_string(i), v});
    }
    const AramaDizini dizin = bellekten(satirlar);
    const auto s = dizin.gruplar(std::nullopt, 0.97f);
    std::vector<std::string> ucler{"3"};
    for (int i = 300; i < 600; ++i) ucler.push_back(std::to_string(i));
    const std::vector<std::vector<std::string>> beklenen{ucler, {"5", "270"}, {"280", "290"}};
    EXPECT_EQ(s.gruplar, beklenen);
    EXPECT_EQ(s.taranmamis, 0);
}

// A plain form of the definition: for each block of 256 selected rows, one product with
// every later row; greedy groups over those similarities. `yuksek`, when given, receives
// every similarity of two different photos that is at least 0.9.
std::vector<std::vector<std::string>> gruplarTanimdan(const std::vector<float>& x,
                                                      const std::vector<std::string>& ids,
                                                      std::size_t boyut, float esik,
                                                      std::vector<float>* yuksek = nullptr) {
    const std::size_t a = ids.size();
    const int k = static_cast<int>(boyut);
    std::vector<std::vector<std::string>> sonuc;
    std::vector<std::uint8_t> kullanildi(a, 0);
    std::vector<float> c(256 * a);
    for (std::size_t d = 0; d < a; d += 256) {
        const std::size_t m = std::min<std::size_t>(256, a - d), genis = a - d;
        cblas_sgemm(CblasRowMajor, CblasNoTrans, CblasTrans, static_cast<int>(m),
                    static_cast<int>(genis), k, 1.0f, x.data() + d * boyut, k, x.data() + d * boyut,
                    k, 0.0f, c.data(), static_cast<int>(genis));
        for (std::size_t i = 0; i < m; ++i) {
            for (std::size_t j = i + 1; yuksek && j < genis; ++j) {
                if (c[i * genis + j] >= 0.9f) yuksek->push_back(c[i * genis + j]);
            }
            if (kullanildi[d + i]) continue;
            kullanildi[d + i] = 1;
            std::vector<std::string> grup{ids[d + i]};
            for (std::size_t j = d + i + 1; j < a; ++j) {
                if (!kullanildi[j] && esik <= c[i * genis + j - d]) {
                    kullanildi[j] = 1;
                    grup.push_back(ids[j]);
                }
            }
            if (grup.size() >= 2) sonuc.push_back(std::move(grup));
        }
    }
    return sonuc;
}

// Near-identical photos in fours, spread over 6 blocks, grouped at thresholds equal to
// similarities that occur (and one step above them): any other rounding of a
// similarity than the definition's moves a photo between groups.
TEST_F(AramaDiziniGruplar, ThresholdsAtExactSimilaritiesFollowTheDefinition) {
    constexpr std::size_t kSatir = 1400, kBoyut = 96;
    std::mt19937 rng(17);
    std::normal_distribution<float> normal;
    std::vector<std::pair<std::string, std::vector<float>>> satirlar(kSatir);
    std::vector<float> merkez(kBoyut);
    for (std::size_t i = 0; i < kSatir; ++i) {
        if (i % 4 == 0) {
            for (float& f : merkez) f = normal(rng);
        }
        std::vector<float> v(kBoyut);
        float kare = 0;
        for (std::size_t j = 0; j < kBoyut; ++j) {
            v[j] = merkez[j] + 0.12f * normal(rng);
            kare += v[j] * v[j];
        }
        for (float& f : v) f = platform::halfValue(platform::halfBits(f / std::sqrt(kare)));
        satirlar[i] = {"p" + std::to_string(i), std::move(v)};
    }
    std::shuffle(satirlar.begin(), satirlar.end(), rng);
    const AramaDizini dizin = bellekten(satirlar);
    std::vector<std::string> ids;
    std::vector<float> x;
    for (const auto& [id, v] : satirlar) {
        ids.push_back(id);
        x.insert(x.end(), v.begin(), v.end());
    }
    std::vector<float> yuksek;
    gruplarTanimdan(x, ids, kBoyut, 2.0f, &yuksek);
    ASSERT_GT(yuksek.size(), 100u);
    std::vector<float> esikler{0.9f, 0.95f, -2.0f};
    for (std::size_t i = 0; i < yuksek.size(); i += yuksek.size() / 6) {
        esikler.push_back(yuksek[i]);
        esikler.push_back(std::nextafter(yuksek[i], 2.0f));
    }
    for (float esik : esikler) {
        SCOPED_TRACE(esik);
        EXPECT_EQ(dizin.gruplar(std::nullopt, esik).gruplar, gruplarTanimdan(x, ids, kBoyut, esik));
    }
}

// Loading while another connection opens and closes the store again and again (the
// last one to close checkpoints under an exclusive lock): the read-only connection
// waits for the lock, so every load succeeds and holds every row.
TEST(AramaDiziniKilit, AcilipKapananDizinYanindaYuklemeBeklerVeTamYukler) {
    const auto klasor =
        std::filesystem::temp_directory_path() / ("sakvel-kilit-" + std::to_string(::getpid()));
    std::filesystem::create_directories(klasor);
    const auto dosya = klasor / "dizin.sqlite";
    constexpr int kSatir = 300;
    {
        Dizin dizin(dosya, "base");
        std::vector<std::pair<Kare, Dizin::Sonuc>> satirlar;
        for (int i = 0; i < kSatir; ++i) {
            std::vector<float> v(8, 0.0f);
            v[static_cast<std::size_t>(i % 8)] = 1.0f;
            satirlar.emplace_back(Kare{"k" + std::to_string(i), "/f", "JPG", false, {}, {}},
                                  Dizin::Sonuc::tamam(v));
        }
        dizin.yaz(satirlar);
    }
    std::atomic<bool> bitti{false};
    std::atomic<int> acilmayan{0};
    std::thread acipKapayan([&] {
        // The store's own openings wait for the loading reader's lock too.
        for (int i = 0; i < 200; ++i) {
            try {
                Dizin d(dosya, "base");
            } catch (const Hata&) {
                ++acilmayan;
            }
        }
        bitti = true;
    });
    int yukleme = 0, hata = 0, eksik = 0;
    while (!bitti) {
        try {
            const AramaDizini d(dosya);
            ++yukleme;
            if (d.kimlikler().size() != kSatir) ++eksik;
        } catch (const Hata&) {
            ++hata;
        }
    }
    acipKapayan.join();
    std::filesystem::remove_all(klasor);
    EXPECT_GT(yukleme, 0);
    EXPECT_EQ(hata, 0);
    EXPECT_EQ(eksik, 0);
    EXPECT_EQ(acilmayan, 0);
}

// Loading while another program recovers the log a killed process left (it holds the
// recovery lock, which every connection opening the store meets): the read-only
// connection waits for the recovery's end and then loads every row, instead of failing or
// giving an empty index.
TEST(AramaDiziniKilit, KurtarilanGunlukYanindaYuklemeBeklerVeTamYukler) {
    const auto klasor =
        std::filesystem::temp_directory_path() / ("sakvel-kurtarma-" + std::to_string(::getpid()));
    std::filesystem::create_directories(klasor);
    const auto dosya = klasor / "dizin.sqlite";
    constexpr std::size_t kSatir = 100;
    {
        Dizin dizin(dosya, "base");
        std::vector<std::pair<Kare, Dizin::Sonuc>> satirlar;
        for (std::size_t i = 0; i < kSatir; ++i) {
            std::vector<float> v(8, 0.0f);
            v[i % 8] = 1.0f;
            satirlar.emplace_back(Kare{"k" + std::to_string(i), "/f", "JPG", false, {}, {}},
                                  Dizin::Sonuc::tamam(v));
        }
        dizin.yaz(satirlar);
    }
    test::KurtarmaKilidi kilit(dosya);
    std::atomic<bool> basladi{false};
    std::atomic<bool> bitti{false};
    std::size_t satir = 0;
    std::string hata;
    std::thread yukleyen([&] {
        basladi = true;
        try {
            satir = AramaDizini(dosya).kimlikler().size();
        } catch (const std::exception& e) {
            hata = e.what();
        }
        bitti = true;
    });
    while (!basladi) std::this_thread::yield();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_FALSE(bitti) << "loading did not wait for the recovery: " << hata;
    kilit.birak();
    yukleyen.join();
    std::filesystem::remove_all(klasor);
    EXPECT_EQ(hata, "");
    EXPECT_EQ(satir, kSatir);
}

}  // namespace
}  // namespace sakvel
