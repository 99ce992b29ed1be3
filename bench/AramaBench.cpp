// Search index speed, all in one run on the same data, with the ratios printed at
// the end:
//  - ranked search (ara, 100 results) over 1,000,000 random unit vectors of 768
//    values: median latency against the plain scalar single-thread loop, FAISS
//    IndexFlatIP (float32) and IndexScalarQuantizer (fp16) over the same vectors, and
//    the memory-bandwidth bound (bytes scanned / bandwidth of a large memcpy on 8
//    threads, and of a plain 8-thread read, measured here);
//  - loading an index from store files of 100,000 and 1,000,000 rows: rows per
//    second, against a bare SQLite loop that steps the same select and touches every
//    blob, in wall-clock and in CPU time;
//  - gruplar over 20,000 vectors against the sgemm FLOP bound (FLOPs of the
//    upper-triangle block products / sgemm rate measured here);
//  - resident memory of the 1,000,000 x 768 index.
//
//   cmake --build build --target arama_bench && build/bin/arama_bench
// On a busy machine, --benchmark_repetitions=3 --benchmark_enable_random_interleaving=true
// spreads the noise over all measures; the ratios use the median of all iterations.
// Every figure is printed from the medians and from the fastest iterations of both sides.
// ARAMA_BENCH_SATIR=<rows> runs the search part on fewer rows (a quick check).
// The store files go to the temporary folder ($TMPDIR or /tmp, ~1.7 GB). Needs ~10 GB
// of memory.

#include <benchmark/benchmark.h>
#include <cblas.h>
#include <faiss/IndexFlat.h>
#include <faiss/IndexScalarQuantizer.h>
#include <immintrin.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "Platform/Float16.hpp"
#include "SakvelCore/AramaDizini.hpp"
#include "SakvelCore/Dizin.hpp"
#include "SakvelCore/Puanlama.hpp"
#include "bench/BirimVektor.hpp"
#include "bench/Olcum.hpp"

namespace {

namespace fs = std::filesystem;
using sakvel::AramaDizini;
using Saat = std::chrono::steady_clock;

constexpr std::size_t kBoyut = 768;
constexpr std::int64_t kAdet = 100;
constexpr std::size_t kYukleSatir = 100'000;
constexpr std::size_t kYukleBuyuk = 1'000'000;
constexpr std::size_t kGrupSatir = 20'000;
constexpr std::size_t kKopya = std::size_t{1} << 30;  // memcpy size: 1 GiB
constexpr unsigned kIsci = 8;

std::size_t satirSayisi() {
    static const std::size_t n = [] {
        const char* e = std::getenv("ARAMA_BENCH_SATIR");
        return e ? static_cast<std::size_t>(std::strtoull(e, nullptr, 10)) : 1'000'000;
    }();
    return n;
}

std::string kimlik(std::size_t n) {
    char s[64];
    std::snprintf(s, sizeof s, "5F1C2A4E-%08zu-4B7D-9E21-7C3A0B6D%04zu", n, n % 9973);
    return s;
}

template <class F>
void sekizde(F&& f) {
    std::vector<std::thread> t;
    for (unsigned k = 1; k < kIsci; ++k) t.emplace_back(f, k);
    f(0u);
    for (auto& x : t) x.join();
}

// The index and the query every search benchmark shares, built once.
struct Veri {
    std::unique_ptr<AramaDizini> dizin;
    double dizinRss = 0;  // resident bytes the index added
    std::vector<float> sorgu;

    static Veri& al() {
        static Veri v;
        return v;
    }

private:
    Veri() {
        const std::size_t n = satirSayisi();
        const double rss0 = static_cast<double>(sakvel::olcum::durumKiB("VmRSS")) * 1024.0;
        {
            std::vector<std::string> ids(n);
            for (std::size_t i = 0; i < n; ++i) ids[i] = kimlik(i);
            const auto v = sakvel::olcum::birimVektorler(n, kBoyut, 1);
            dizin = std::make_unique<AramaDizini>(std::move(ids), v, kBoyut);
        }  // the input block is freed here
        dizinRss = static_cast<double>(sakvel::olcum::durumKiB("VmRSS")) * 1024.0 - rss0;
        const auto q = sakvel::olcum::birimVektorler(1, kBoyut, 99);
        sorgu.resize(kBoyut);
        platform::halfValues(q, sorgu);
    }
};

// The same vectors widened to float32, and the FAISS indexes over them.
struct Faiss {
    std::vector<float> x32;
    std::unique_ptr<faiss::IndexFlatIP> duz;
    std::unique_ptr<faiss::IndexScalarQuantizer> yarim;

    static Faiss& al() {
        static Faiss f;
        return f;
    }

private:
    Faiss() {
        const AramaDizini& d = *Veri::al().dizin;
        const std::size_t n = d.kimlikler().size();
        x32.resize(n * kBoyut);
        sekizde([&](unsigned k) {
            for (std::size_t i = k; i < n; i += kIsci) {
                const auto r = d.vektor(d.kimlikler()[i]);
                std::copy(r->begin(), r->end(),
                          x32.begin() + static_cast<std::ptrdiff_t>(i * kBoyut));
            }
        });
        duz = std::make_unique<faiss::IndexFlatIP>(static_cast<faiss::Index::idx_t>(kBoyut));
        duz->add(static_cast<faiss::Index::idx_t>(n), x32.data());
        yarim = std::make_unique<faiss::IndexScalarQuantizer>(
            static_cast<faiss::Index::idx_t>(kBoyut), faiss::ScalarQuantizer::QT_fp16,
            faiss::METRIC_INNER_PRODUCT);
        yarim->train(static_cast<faiss::Index::idx_t>(n), x32.data());
        yarim->add(static_cast<faiss::Index::idx_t>(n), x32.data());
        x32 = {};  // both indexes hold their own copies
    }
};

// The first n rows of the index as one block of halves, read back through vektor().
std::vector<std::uint16_t> halfBlok(std::size_t n) {
    const AramaDizini& d = *Veri::al().dizin;
    std::vector<std::uint16_t> h(n * kBoyut);
    sekizde([&](unsigned k) {
        for (std::size_t i = k; i < n; i += kIsci) {
            platform::halfBits(*d.vektor(d.kimlikler()[i]), {h.data() + i * kBoyut, kBoyut});
        }
    });
    return h;
}

// Buffers of the memory-bandwidth baselines.
struct Tampon {
    std::vector<char> kaynak = std::vector<char>(kKopya, 1);
    std::vector<char> hedef = std::vector<char>(kKopya, 2);
    static Tampon& al() {
        static Tampon t;
        return t;
    }
};

// Every timed iteration of every benchmark, over all repetitions, and their medians
// (filled in after the run) for the ratios.
std::map<std::string, std::vector<double>> ornekler;
std::map<std::string, double> medyan;
std::map<std::string, double> enKisa;  // the fastest iteration: bandwidth and FLOP rates

double ortanca(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// CPU time of the whole process (every thread), in seconds.
double islemciSaniye() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// Times each iteration of f on its own and keeps the times, wall clock under `ad` and
// the process's CPU time under `ad` + "_cpu".
template <class F>
void olc(
    benchmark::State& state, const std::string& ad, F&& f,
    const std::function<void()>& hazirla = [] {}) {
    std::vector<double> sureler, islemci;
    for (auto _ : state) {
        hazirla();  // untimed
        const double c0 = islemciSaniye();
        const auto t0 = Saat::now();
        f();
        const std::chrono::duration<double> s = Saat::now() - t0;
        islemci.push_back(islemciSaniye() - c0);
        sureler.push_back(s.count());
        state.SetIterationTime(s.count());
    }
    auto& hepsi = ornekler[ad];
    hepsi.insert(hepsi.end(), sureler.begin(), sureler.end());
    auto& cpu = ornekler[ad + "_cpu"];
    cpu.insert(cpu.end(), islemci.begin(), islemci.end());
    state.counters["median_ms"] = ortanca(sureler) * 1e3;
}

// ------------------------------------------------------------ ranked search

void BM_Ara(benchmark::State& state) {
    Veri& v = Veri::al();
    olc(state, "ara", [&] {
        auto s = v.dizin->ara(v.sorgu, kAdet, {}, std::nullopt);
        benchmark::DoNotOptimize(s);
    });
}

// A catalog of 100,000 photos: the first 100,000 rows of the same vectors.
void BM_Ara100k(benchmark::State& state) {
    Veri& v = Veri::al();
    const std::size_t n = std::min<std::size_t>(100'000, v.dizin->kimlikler().size());
    static const AramaDizini kucuk(
        std::vector<std::string>(v.dizin->kimlikler().begin(),
                                 v.dizin->kimlikler().begin() + static_cast<std::ptrdiff_t>(n)),
        halfBlok(n), kBoyut);
    olc(state, "ara100k", [&] {
        auto s = kucuk.ara(v.sorgu, kAdet, {}, std::nullopt);
        benchmark::DoNotOptimize(s);
    });
}

// The plain scalar loop on one thread: every row (row-major halves) scored by the
// definition, then the best 100 picked.
void BM_SkalerTekIplik(benchmark::State& state) {
    Veri& v = Veri::al();
    const std::size_t n = v.dizin->kimlikler().size();
    // The rows as the index holds them, in one block like the index's.
    static std::vector<std::uint16_t> halfler;
    if (halfler.empty()) halfler = halfBlok(n);
    std::vector<float> puan(n);
    std::vector<std::uint32_t> sira(n);
    std::vector<std::uint16_t> qh(kBoyut);
    std::vector<float> q(kBoyut);
    olc(state, "skaler", [&] {
        platform::halfBits(v.sorgu, qh);
        platform::halfValues(qh, q);
        for (std::size_t i = 0; i < n; ++i) {
            const std::uint16_t* satir = halfler.data() + i * kBoyut;
            float toplam = 0.0f;
            for (std::size_t j = 0; j < kBoyut; ++j) {
                toplam = toplam + platform::halfValue(satir[j]) * q[j];
            }
            puan[i] = toplam;
        }
        for (std::uint32_t i = 0; i < n; ++i) sira[i] = i;
        std::partial_sort(sira.begin(), sira.begin() + kAdet, sira.end(),
                          [&](std::uint32_t a, std::uint32_t b) {
                              return puan[a] > puan[b] || (puan[a] == puan[b] && a < b);
                          });
        benchmark::DoNotOptimize(sira.data());
    });
    if (state.thread_index() == 0) {
        halfler.clear();
        halfler.shrink_to_fit();
    }
}

void BM_FaissDuzIP(benchmark::State& state) {
    Veri& v = Veri::al();
    Faiss& f = Faiss::al();
    std::vector<float> d(kAdet);
    std::vector<faiss::Index::idx_t> i(kAdet);
    olc(state, "faiss_flat", [&] { f.duz->search(1, v.sorgu.data(), kAdet, d.data(), i.data()); });
}

void BM_FaissSqFp16(benchmark::State& state) {
    Veri& v = Veri::al();
    Faiss& f = Faiss::al();
    std::vector<float> d(kAdet);
    std::vector<faiss::Index::idx_t> i(kAdet);
    olc(state, "faiss_fp16",
        [&] { f.yarim->search(1, v.sorgu.data(), kAdet, d.data(), i.data()); });
}

// A large memcpy split over 8 threads, as the search is.
void BM_Memcpy8(benchmark::State& state) {
    Tampon& v = Tampon::al();
    olc(state, "memcpy8", [&] {
        sekizde([&](unsigned k) {
            const std::size_t parca = kKopya / kIsci;
            std::memcpy(v.hedef.data() + k * parca, v.kaynak.data() + k * parca, parca);
        });
        benchmark::ClobberMemory();
    });
}

void BM_Memcpy1(benchmark::State& state) {
    Tampon& v = Tampon::al();
    olc(state, "memcpy1", [&] {
        std::memcpy(v.hedef.data(), v.kaynak.data(), kKopya);
        benchmark::ClobberMemory();
    });
}

// Reading bytes without writing: what a pure scan can reach. 32-byte loads when the
// processor has AVX2, like the scoring kernels.
__attribute__((target("avx2"))) std::uint64_t oku32(const char* p, std::size_t bayt) {
    __m256i a = _mm256_setzero_si256(), b = a, c = a, d = a;
    for (std::size_t i = 0; i + 128 <= bayt; i += 128) {
        a = _mm256_add_epi64(a, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i)));
        b = _mm256_add_epi64(b, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i + 32)));
        c = _mm256_add_epi64(c, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i + 64)));
        d = _mm256_add_epi64(d, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i + 96)));
    }
    const __m256i t = _mm256_add_epi64(_mm256_add_epi64(a, b), _mm256_add_epi64(c, d));
    return static_cast<std::uint64_t>(_mm256_extract_epi64(t, 0) + _mm256_extract_epi64(t, 3));
}

std::uint64_t oku8(const char* p, std::size_t bayt) {
    std::uint64_t a = 0, b = 0, c = 0, d = 0;
    for (std::size_t i = 0; i + 32 <= bayt; i += 32) {
        std::uint64_t x[4];
        std::memcpy(x, p + i, sizeof x);
        a += x[0];
        b += x[1];
        c += x[2];
        d += x[3];
    }
    return a + b + c + d;
}

void BM_Okuma8(benchmark::State& state) {
    Tampon& v = Tampon::al();
    const bool avx2 = __builtin_cpu_supports("avx2");
    olc(state, "okuma8", [&] {
        std::uint64_t toplam[kIsci] = {};
        sekizde([&](unsigned k) {
            const std::size_t parca = kKopya / kIsci;
            const char* p = v.kaynak.data() + k * parca;
            toplam[k] = avx2 ? oku32(p, parca) : oku8(p, parca);
        });
        benchmark::DoNotOptimize(toplam);
    });
}

// ------------------------------------------------------------ loading

// Store files of n rows, written once per run.
fs::path yukleDosyasi(std::size_t n) {
    static std::map<std::size_t, fs::path> dosyalar;
    if (const auto it = dosyalar.find(n); it != dosyalar.end()) return it->second;
    const fs::path p = fs::temp_directory_path() / ("arama-bench-" + std::to_string(::getpid()) +
                                                    "-" + std::to_string(n) + ".sqlite");
    fs::remove(p);
    sakvel::olcum::rastgeleDizinYaz(p, n, kBoyut, 7, kimlik);
    dosyalar[n] = p;
    return p;
}

std::string yukleAdi(const char* ad, std::size_t n) {
    return std::string(ad) + "_" + std::to_string(n);
}

void BM_Yukle(benchmark::State& state) {
    const auto n = static_cast<std::size_t>(state.range(0));
    const fs::path p = yukleDosyasi(n);
    // Loading only: the index is released outside the timed part (its release, mostly
    // giving the vectors' pages back, is timed on its own and reported beside).
    std::optional<AramaDizini> d;
    auto& birakma = ornekler[yukleAdi("birak", n)];
    const auto birak = [&] {
        if (!d) return;
        const auto t0 = Saat::now();
        d.reset();
        birakma.push_back(std::chrono::duration<double>(Saat::now() - t0).count());
    };
    olc(
        state, yukleAdi("yukle", n),
        [&] {
            d.emplace(p);
            if (d->kimlikler().size() != n) std::abort();
            benchmark::DoNotOptimize(*d);
        },
        birak);
    birak();
}

// The least SQLite itself needs: open read-only, step the select, touch each blob.
void BM_YukleHamSqlite(benchmark::State& state) {
    const auto n = static_cast<std::size_t>(state.range(0));
    const fs::path p = yukleDosyasi(n);
    olc(state, yukleAdi("yukle_sqlite", n), [&] {
        sqlite3* db = nullptr;
        sqlite3_open_v2(p.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
        sqlite3_stmt* s = nullptr;
        sqlite3_prepare_v2(db, "SELECT uuid, vektor FROM kare WHERE durum='tamam'", -1, &s,
                           nullptr);
        std::uint64_t toplam = 0;
        while (sqlite3_step(s) == SQLITE_ROW) {
            const auto* b = static_cast<const unsigned char*>(sqlite3_column_blob(s, 1));
            toplam += b[0] + static_cast<std::uint64_t>(sqlite3_column_bytes(s, 1)) +
                      sqlite3_column_text(s, 0)[0];
        }
        sqlite3_finalize(s);
        sqlite3_close(db);
        benchmark::DoNotOptimize(toplam);
    });
}

// ------------------------------------------------------------ groups

AramaDizini& grupDizini() {
    static AramaDizini d = [] {
        Veri& v = Veri::al();
        std::vector<std::string> ids(
            v.dizin->kimlikler().begin(),
            v.dizin->kimlikler().begin() + static_cast<std::ptrdiff_t>(kGrupSatir));
        return AramaDizini(std::move(ids), halfBlok(kGrupSatir), kBoyut);
    }();
    return d;
}

// FLOPs of the block products gruplar makes when no block is skipped.
double grupFlop(std::size_t a) {
    double f = 0;
    for (std::size_t d = 0; d < a; d += 256) {
        f += 2.0 * static_cast<double>(std::min<std::size_t>(256, a - d)) *
             static_cast<double>(a - d) * kBoyut;
    }
    return f;
}

void BM_Gruplar(benchmark::State& state) {
    AramaDizini& d = grupDizini();
    olc(state, "gruplar", [&] {
        auto g = d.gruplar(std::nullopt, 0.97f);
        benchmark::DoNotOptimize(g);
    });
    state.counters["GFLOP"] = grupFlop(kGrupSatir) / 1e9;
}

// The sgemm rate: a large product of the same form (A times B transposed, K = 768).
void BM_Sgemm(benchmark::State& state) {
    const auto m = static_cast<int>(state.range(0));
    const auto n = static_cast<int>(state.range(1));
    const int k = kBoyut;
    std::vector<float> a(static_cast<std::size_t>(m) * k, 0.01f);
    std::vector<float> b(static_cast<std::size_t>(n) * k, 0.02f);
    std::vector<float> c(static_cast<std::size_t>(m) * n);
    const std::string ad = "sgemm_" + std::to_string(m) + "x" + std::to_string(n);
    olc(state, ad, [&] {
        cblas_sgemm(CblasRowMajor, CblasNoTrans, CblasTrans, m, n, k, 1.0f, a.data(), k, b.data(),
                    k, 0.0f, c.data(), n);
        benchmark::ClobberMemory();
    });
    state.counters["GFLOPS"] = 2.0 * m * n * k / ortanca(ornekler[ad]) / 1e9;
}

// The same product on one thread (OpenBLAS held to one thread, as gruplar runs it per
// piece): the CPU-time bound that does not count spinning helper threads.
void BM_Sgemm1(benchmark::State& state) {
    const int onceki = openblas_get_num_threads();
    openblas_set_num_threads(1);
    const int m = 4096, n = 4096, k = kBoyut;
    std::vector<float> a(static_cast<std::size_t>(m) * k, 0.01f);
    std::vector<float> b(static_cast<std::size_t>(n) * k, 0.02f);
    std::vector<float> c(static_cast<std::size_t>(m) * n);
    olc(state, "sgemm1_4096x4096", [&] {
        cblas_sgemm(CblasRowMajor, CblasNoTrans, CblasTrans, m, n, k, 1.0f, a.data(), k, b.data(),
                    k, 0.0f, c.data(), n);
        benchmark::ClobberMemory();
    });
    openblas_set_num_threads(onceki);
}

void ayar(benchmark::internal::Benchmark* b, int tekrar) {
    b->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(tekrar);
}

BENCHMARK(BM_Ara)->Apply([](auto* b) { ayar(b, 31); });
BENCHMARK(BM_Ara100k)->Apply([](auto* b) { ayar(b, 31); });
BENCHMARK(BM_Memcpy8)->Apply([](auto* b) { ayar(b, 11); });
BENCHMARK(BM_Okuma8)->Apply([](auto* b) { ayar(b, 11); });
BENCHMARK(BM_Memcpy1)->Apply([](auto* b) { ayar(b, 5); });
BENCHMARK(BM_FaissSqFp16)->Apply([](auto* b) { ayar(b, 11); });
BENCHMARK(BM_FaissDuzIP)->Apply([](auto* b) { ayar(b, 11); });
BENCHMARK(BM_SkalerTekIplik)->Apply([](auto* b) { ayar(b, 3); });
BENCHMARK(BM_Gruplar)->Apply([](auto* b) { ayar(b, 3); });
BENCHMARK(BM_Sgemm1)->Apply([](auto* b) { ayar(b, 3); });
BENCHMARK(BM_Sgemm)->Args({4096, 4096})->Args({256, 20000})->Apply([](auto* b) { ayar(b, 5); });
BENCHMARK(BM_Yukle)->Arg(kYukleSatir)->Arg(kYukleBuyuk)->Apply([](auto* b) { ayar(b, 5); });
BENCHMARK(BM_YukleHamSqlite)->Arg(kYukleSatir)->Arg(kYukleBuyuk)->Apply([](auto* b) {
    ayar(b, 5);
});

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    for (const std::size_t n : {kYukleSatir, kYukleBuyuk}) {
        const std::string ad =
            "arama-bench-" + std::to_string(::getpid()) + "-" + std::to_string(n);
        for (const char* son : {".sqlite", ".sqlite-wal", ".sqlite-shm"}) {
            fs::remove(fs::temp_directory_path() / (ad + son));
        }
    }
    for (const auto& [ad, sureler] : ornekler) {
        medyan[ad] = ortanca(sureler);
        enKisa[ad] = *std::min_element(sureler.begin(), sureler.end());
    }

    auto var = [](const char* a) { return medyan.count(a) != 0; };
    // Every figure twice: from the medians of both sides, and from the fastest iteration
    // of both sides (what the code and the machine can do when nothing else interferes).
    struct Taraf {
        const char* ad;
        std::map<std::string, double>* t;
    };
    const Taraf taraflar[] = {{"median", &medyan}, {"best", &enKisa}};
    const std::size_t n = satirSayisi();
    const double taranan = static_cast<double>(n) * kBoyut * 2;
    std::printf("\nScoring kernel: %s; %zu rows x %zu values, %lld results\n",
                sakvel::puanlama::enHizliAdi(), n, kBoyut, static_cast<long long>(kAdet));
    for (const Taraf& y : taraflar) {
        auto& t = *y.t;
        std::printf("\n[%s]\n", y.ad);
        if (var("ara")) {
            const double ara = t["ara"];
            std::printf("ara latency                                %9.2f ms (%.1f GB/s scanned)\n",
                        ara * 1e3, taranan / ara / 1e9);
            if (var("skaler")) {
                std::printf("  plain scalar loop, 1 thread / ara        %9.2f x  (%.1f ms)\n",
                            t["skaler"] / ara, t["skaler"] * 1e3);
            }
            if (var("faiss_flat")) {
                std::printf("  FAISS IndexFlatIP float32 / ara          %9.2f x  (%.1f ms)\n",
                            t["faiss_flat"] / ara, t["faiss_flat"] * 1e3);
            }
            if (var("faiss_fp16")) {
                std::printf("  FAISS IndexScalarQuantizer fp16 / ara    %9.2f x  (%.1f ms)\n",
                            t["faiss_fp16"] / ara, t["faiss_fp16"] * 1e3);
            }
            if (var("memcpy8")) {
                const double kopya = kKopya / t["memcpy8"];  // bytes copied per second
                std::printf("  memcpy 1 GiB, 8 threads: %.1f GB/s copied, %.1f GB/s read+written\n",
                            kopya / 1e9, 2 * kopya / 1e9);
                std::printf(
                    "  ara / bound (bytes scanned / copy rate)        %6.2f (bound %.1f ms)\n",
                    ara / (taranan / kopya), taranan / kopya * 1e3);
                std::printf(
                    "  ara / bound (bytes scanned / read+write rate)  %6.2f (bound %.1f ms)\n",
                    ara / (taranan / (2 * kopya)), taranan / (2 * kopya) * 1e3);
            }
            if (var("okuma8")) {
                const double okuma = kKopya / t["okuma8"];
                std::printf(
                    "  ara / bound (bytes scanned / 8-thread read rate %.1f GB/s) %6.2f "
                    "(bound %.1f ms)\n",
                    okuma / 1e9, ara / (taranan / okuma), taranan / okuma * 1e3);
                if (var("ara100k")) {
                    const std::size_t m = std::min<std::size_t>(100'000, n);
                    const double kucuk = static_cast<double>(m) * kBoyut * 2;
                    std::printf("ara over the first %zu rows: %.2f ms; / read bound %.2f\n", m,
                                t["ara100k"] * 1e3, t["ara100k"] / (kucuk / okuma));
                }
            }
            if (var("memcpy1")) {
                std::printf("  memcpy 1 GiB on 1 thread: %.1f GB/s copied\n",
                            kKopya / t["memcpy1"] / 1e9);
            }
        }
        for (const std::size_t satir : {kYukleSatir, kYukleBuyuk}) {
            const std::string yk = yukleAdi("yukle", satir);
            const std::string hk = yukleAdi("yukle_sqlite", satir);
            if (!var(yk.c_str()) || !var(hk.c_str())) continue;
            const auto r = static_cast<double>(satir);
            std::printf(
                "loading %zu rows: %.0f rows/s (%.1f ms); bare SQLite select %.0f rows/s "
                "(%.1f ms); ratio %.2f wall, %.2f CPU; releasing the index %.1f ms\n",
                satir, r / t[yk], t[yk] * 1e3, r / t[hk], t[hk] * 1e3, t[yk] / t[hk],
                t[yk + "_cpu"] / t[hk + "_cpu"], t[yukleAdi("birak", satir)] * 1e3);
        }
        if (var("gruplar") && var("sgemm_4096x4096") && var("sgemm_256x20000")) {
            const double flop = grupFlop(kGrupSatir);
            const double hiz = 2.0 * 4096 * 4096 * kBoyut / t["sgemm_4096x4096"];
            const double blokHiz = 2.0 * 256 * 20000 * kBoyut / t["sgemm_256x20000"];
            std::printf("gruplar over %zu x %zu: %.1f ms; %.1f GFLOP\n", kGrupSatir, kBoyut,
                        t["gruplar"] * 1e3, flop / 1e9);
            std::printf(
                "  sgemm 4096x4096x768: %.0f GFLOP/s; bound %.1f ms; gruplar / bound %.2f\n",
                hiz / 1e9, flop / hiz * 1e3, t["gruplar"] / (flop / hiz));
            std::printf(
                "  sgemm 256x20000x768 (one block): %.0f GFLOP/s; gruplar / that bound %.2f\n",
                blokHiz / 1e9, t["gruplar"] / (flop / blokHiz));
            // The same in CPU time against the one-thread product: what gruplar spends
            // beside the products themselves, whatever else runs on the machine.
            if (var("sgemm1_4096x4096")) {
                const double islemciHiz = 2.0 * 4096 * 4096 * kBoyut / t["sgemm1_4096x4096_cpu"];
                std::printf(
                    "  in CPU time: sgemm 4096x4096x768 on 1 thread %.0f GFLOP per CPU-second; "
                    "gruplar %.0f CPU-ms; gruplar / bound %.2f\n",
                    islemciHiz / 1e9, t["gruplar_cpu"] * 1e3,
                    t["gruplar_cpu"] / (flop / islemciHiz));
            }
        }
    }
    if (var("ara")) {
        std::printf(
            "\nresident memory of the index: %.1f MB (%.2f bytes per row; vectors alone "
            "%.1f MB)\n",
            Veri::al().dizinRss / 1e6, Veri::al().dizinRss / static_cast<double>(n), taranan / 1e6);
    }
    return 0;
}
