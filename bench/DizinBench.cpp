// Vector store throughput: writing 100,000 rows of 768-value vectors in batches of
// 64 through Dizin::yaz, and reading the finished ids back with bitenler(). Each is
// compared, in the same run, with plain SQLite doing the same work on the same
// schema without the store (vectors already in binary16, a bare prepared-statement
// loop), and the ratios are printed at the end.
//
//   cmake --build build --target dizin_bench
//   build/bin/dizin_bench --benchmark_enable_random_interleaving=true
// Every case is repeated and the ratios use the medians; interleaving the repetitions
// spreads disk noise evenly over the cases.
// The files go to the temporary folder ($TMPDIR or /tmp).

#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Float16.hpp"
#include "Platform/testing/TempFolder.hpp"
#include "SakvelCore/Dizin.hpp"
#include "bench/BirimVektor.hpp"

namespace {

namespace fs = std::filesystem;
using sakvel::Dizin;
using sakvel::Kare;

constexpr int kSatir = 100'000;
constexpr int kBoyut = 768;
constexpr int kParti = 64;
constexpr int kHavuz = 16;  // distinct batches of vectors, reused in turn

std::string kimlik(int n) {
    char s[64];
    std::snprintf(s, sizeof s, "5F1C2A4E-%08d-4B7D-9E21-7C3A0B6D%04d", n, n % 9973);
    return s;
}

// Unit vectors in fixed pseudo-random directions.
const std::vector<std::vector<float>>& vektorler() {
    static const auto havuz = sakvel::olcum::birimVektorlerFloat(kHavuz * kParti, kBoyut, 42);
    return havuz;
}

// Writes kSatir rows through the store: one batch, one transaction.
void dizinYaz(const fs::path& dosya) {
    std::vector<std::vector<std::pair<Kare, Dizin::Sonuc>>> partiler(kHavuz);
    for (int p = 0; p < kHavuz; ++p) {
        for (int i = 0; i < kParti; ++i) {
            partiler[p].emplace_back(Kare{"", "", "NEF", false, {}, {}},
                                     Dizin::Sonuc::tamam(vektorler()[p * kParti + i]));
        }
    }
    Dizin dizin(dosya, "so400m");
    for (int n = 0, b = 0; n < kSatir; ++b) {
        auto& parti = partiler[b % kHavuz];
        const int adet = std::min(kParti, kSatir - n);
        parti.resize(adet);
        for (auto& [kare, sonuc] : parti) {
            kare.uuid = kimlik(n);
            kare.yol = "/Fotoğraflar/2024/" + kare.uuid + ".NEF";
            ++n;
        }
        dizin.yaz(parti);
    }
}

struct Ham {
    sqlite3* db = nullptr;
    explicit Ham(const fs::path& dosya) {
        { Dizin hazirla(dosya, "so400m"); }  // same file and schema as the store makes
        sqlite3_open(dosya.c_str(), &db);
    }
    ~Ham() { sqlite3_close(db); }
};

// The same rows with plain SQLite: vectors converted beforehand, and either one
// transaction per batch of 64 (the store's shape) or one for everything.
void hamYaz(const fs::path& dosya, bool tekIslem) {
    std::vector<std::vector<std::byte>> bloblar;
    for (const auto& v : vektorler()) {
        std::vector<std::uint16_t> h(v.size());
        platform::halfBits(v, h);
        std::vector<std::byte> b(2 * h.size());
        for (std::size_t i = 0; i < h.size(); ++i) platform::storeHalfLE(h[i], &b[2 * i]);
        bloblar.push_back(std::move(b));
    }
    Ham ham(dosya);
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(ham.db, "INSERT OR REPLACE INTO kare VALUES (?,?,?,?,?,?)", -1, &s, nullptr);
    if (tekIslem) sqlite3_exec(ham.db, "BEGIN", nullptr, nullptr, nullptr);
    for (int n = 0, b = 0; n < kSatir; ++b) {
        if (!tekIslem) sqlite3_exec(ham.db, "BEGIN", nullptr, nullptr, nullptr);
        const int adet = std::min(kParti, kSatir - n);
        for (int i = 0; i < adet; ++i, ++n) {
            const std::string uuid = kimlik(n);
            const std::string yol = "/Fotoğraflar/2024/" + uuid + ".NEF";
            const auto& blob = bloblar[(b % kHavuz) * kParti + i];
            sqlite3_reset(s);
            sqlite3_bind_text(s, 1, uuid.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(s, 2, yol.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(s, 3, "tamam", -1, SQLITE_STATIC);
            sqlite3_bind_null(s, 4);
            sqlite3_bind_blob(s, 5, blob.data(), static_cast<int>(blob.size()), SQLITE_STATIC);
            sqlite3_bind_double(s, 6, 1.7e9);
            if (sqlite3_step(s) != SQLITE_DONE) throw std::runtime_error(sqlite3_errmsg(ham.db));
        }
        if (!tekIslem) sqlite3_exec(ham.db, "COMMIT", nullptr, nullptr, nullptr);
    }
    if (tekIslem) sqlite3_exec(ham.db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_finalize(s);
}

void BM_DizinYaz(benchmark::State& state) {
    vektorler();
    for (auto _ : state) {
        platform::testing::TempFolder klasor;
        dizinYaz(klasor.path() / "dizin.sqlite");
    }
    state.SetItemsProcessed(state.iterations() * kSatir);
}

void BM_HamSqliteYaz_Parti64(benchmark::State& state) {
    vektorler();
    for (auto _ : state) {
        platform::testing::TempFolder klasor;
        hamYaz(klasor.path() / "dizin.sqlite", false);
    }
    state.SetItemsProcessed(state.iterations() * kSatir);
}

void BM_HamSqliteYaz_TekIslem(benchmark::State& state) {
    vektorler();
    for (auto _ : state) {
        platform::testing::TempFolder klasor;
        hamYaz(klasor.path() / "dizin.sqlite", true);
    }
    state.SetItemsProcessed(state.iterations() * kSatir);
}

// One written store shared by the read benchmarks.
const fs::path& okunacakDosya() {
    static platform::testing::TempFolder klasor;
    static const fs::path dosya = [] {
        const fs::path d = klasor.path() / "dizin.sqlite";
        dizinYaz(d);
        return d;
    }();
    return dosya;
}

void BM_DizinBitenler(benchmark::State& state) {
    Dizin dizin(okunacakDosya(), "so400m");
    for (auto _ : state) {
        const auto bitenler = dizin.bitenler();
        if (bitenler.size() != kSatir) state.SkipWithError("wrong row count");
        benchmark::DoNotOptimize(bitenler);
    }
    state.SetItemsProcessed(state.iterations() * kSatir);
}

// The same query with plain SQLite, ids into a list (no set).
void BM_HamSqliteOku(benchmark::State& state) {
    sqlite3* db = nullptr;
    sqlite3_open(okunacakDosya().c_str(), &db);
    for (auto _ : state) {
        std::vector<std::string> kimlikler;
        kimlikler.reserve(kSatir);
        sqlite3_stmt* s = nullptr;
        sqlite3_prepare_v2(db, "SELECT uuid FROM kare WHERE durum='tamam'", -1, &s, nullptr);
        while (sqlite3_step(s) == SQLITE_ROW) {
            kimlikler.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(s, 0)),
                                   static_cast<std::size_t>(sqlite3_column_bytes(s, 0)));
        }
        sqlite3_finalize(s);
        if (kimlikler.size() != kSatir) state.SkipWithError("wrong row count");
        benchmark::DoNotOptimize(kimlikler);
    }
    sqlite3_close(db);
    state.SetItemsProcessed(state.iterations() * kSatir);
}

// Writes take a second or more each and meet disk noise: single iterations, repeated.
#define YAZMA_AYARI               \
    Unit(benchmark::kMillisecond) \
        ->UseRealTime()           \
        ->Iterations(1)           \
        ->Repetitions(7)          \
        ->ReportAggregatesOnly(true)
BENCHMARK(BM_DizinYaz)->YAZMA_AYARI;
BENCHMARK(BM_HamSqliteYaz_Parti64)->YAZMA_AYARI;
BENCHMARK(BM_HamSqliteYaz_TekIslem)->YAZMA_AYARI;
BENCHMARK(BM_DizinBitenler)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_HamSqliteOku)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

// Keeps the rows per second of every run for the ratios printed at the end.
class OranRaporu : public benchmark::ConsoleReporter {
public:
    OranRaporu() : ConsoleReporter(::isatty(STDOUT_FILENO) ? OO_Defaults : OO_Tabular) {}

    // Seconds per iteration (kSatir rows each): wall clock and CPU.
    struct Sure {
        double gercek = 0;
        double islemci = 0;
    };

    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs) {
            if (r.error_occurred || r.iterations <= 0) continue;
            const double n = static_cast<double>(r.iterations);
            const Sure sure{r.real_accumulated_time / n, r.cpu_accumulated_time / n};
            // With repetitions the median of the repetitions counts.
            if (r.run_type == Run::RT_Iteration) {
                tek[r.run_name.function_name] = sure;
            } else if (r.aggregate_name == "median") {
                medyan[r.run_name.function_name] = sure;
            }
        }
    }
    std::optional<Sure> sure(const std::string& ad) const {
        if (const auto it = medyan.find(ad); it != medyan.end()) return it->second;
        if (const auto it = tek.find(ad); it != tek.end()) return it->second;
        return std::nullopt;
    }
    std::map<std::string, Sure> tek, medyan;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    OranRaporu rapor;
    benchmark::RunSpecifiedBenchmarks(&rapor);
    benchmark::Shutdown();

    std::printf("\n%d rows of %d values, batches of %d, in %s (medians)\n", kSatir, kBoyut, kParti,
                fs::temp_directory_path().c_str());
    std::printf("%-44s %21s %21s %12s\n", "", "rows/s (wall)", "baseline rows/s", "ratio");
    std::printf("%-44s %21s %21s %12s\n", "", "", "", "wall   CPU");
    auto oran = [&](const char* ad, const char* taban, const char* ne) {
        const auto a = rapor.sure(ad), t = rapor.sure(taban);
        if (!a || !t || a->gercek <= 0 || t->gercek <= 0 || a->islemci <= 0) return;
        std::printf("%-44s %21.0f %21.0f %6.3f %5.3f\n", ne, kSatir / a->gercek, kSatir / t->gercek,
                    t->gercek / a->gercek, t->islemci / a->islemci);
    };
    oran("BM_DizinYaz", "BM_HamSqliteYaz_Parti64", "yaz / plain SQLite, same batches");
    oran("BM_DizinYaz", "BM_HamSqliteYaz_TekIslem", "yaz / plain SQLite, one transaction");
    oran("BM_DizinBitenler", "BM_HamSqliteOku", "bitenler / plain SQLite select into a list");
    return 0;
}
