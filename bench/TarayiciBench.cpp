// Scanner benchmark: a catalog of generated 12-megapixel JPEGs (500 by default) scanned
// end to end with a base-size image encoder of random weights, against the encoder's own
// rate on ready input tensors in the same run, at the scanner's six concurrent predictions
// (and at one per core, to show what six leave idle). Reports photos per second, the ratio
// end to end / encoder alone, CPU use per core during the scan (of this process, and of the
// whole machine, which counts the image workers' decoding) and the scan's peak memory. On a
// shared machine the CPU figures hold where the rates do not: the scan's CPU seconds per
// photo (the workers' decoding included) against the encoder's, and the highest ratio those
// costs allow when the scan has every core; the load average is the benchmark's label.
// A second scan measures decoding in worker processes against decoding in this process (the
// way it was done before the workers), scans of either kind alternating, with the workers'
// own CPU time and memory counted. A third compares the scan with the image tower's bfloat16
// products (the default where the processor has them) against the same scan in float32
// (SAKVEL_FLOAT32=1), scans of either kind alternating.
//
//   build/bin/tarayici_bench                    500 photos
//   SAKVEL_TARAYICI_FOTO=60 build/bin/tarayici_bench   fewer, for a quick look

#include <benchmark/benchmark.h>
#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vips/vips8>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "Platform/Image/ImageWorkers.hpp"
#include "Platform/Model/testing/TinyModel.hpp"
#include "SakvelCore/Dizin.hpp"
#include "SakvelCore/Goruntu.hpp"
#include "SakvelCore/GoruntuModeli.hpp"
#include "SakvelCore/Tarayici.hpp"
#include "bench/Olcum.hpp"
#include "bench/OrnekFotograf.hpp"

namespace fs = std::filesystem;
using sakvel::Kare;

namespace {

using Saat = std::chrono::steady_clock;

double saniye(Saat::time_point baslangic) {
    return std::chrono::duration<double>(Saat::now() - baslangic).count();
}

int fotoSayisi() {
    const char* s = std::getenv("SAKVEL_TARAYICI_FOTO");
    return s ? std::max(1, std::atoi(s)) : 500;
}

// Busy and total time in clock ticks of the cores this process may run on (/proc/stat): on an
// idle machine, their busy share while a scan runs counts the image workers' decoding too,
// which the process's own CPU time leaves out.
struct MakineZamani {
    double mesgul = 0, toplam = 0;
};

MakineZamani makineZamani() {
    cpu_set_t izinli;
    CPU_ZERO(&izinli);
    sched_getaffinity(0, sizeof izinli, &izinli);
    std::ifstream f("/proc/stat");
    MakineZamani z;
    std::string satir;
    while (std::getline(f, satir)) {
        int cekirdek = -1;
        if (std::sscanf(satir.c_str(), "cpu%d", &cekirdek) != 1 || !CPU_ISSET(cekirdek, &izinli))
            continue;
        std::istringstream alanlar(satir.substr(satir.find(' ')));
        double user = 0, nice = 0, system = 0, idle = 0, iowait = 0, irq = 0, softirq = 0,
               steal = 0;
        alanlar >> user >> nice >> system >> idle >> iowait >> irq >> softirq >> steal;
        const double mesgul = user + nice + system + irq + softirq;
        z.mesgul += mesgul;
        z.toplam += mesgul + idle + iowait + steal;
    }
    return z;
}

void tepeBellegiSifirla() {
    std::ofstream("/proc/self/clear_refs") << "5";
}

// Everything the benchmarks share: the photos, the encoder and a decoded input tensor.
struct Ortam {
    fs::path klasor;
    std::vector<Kare> liste;
    std::shared_ptr<sakvel::GoruntuModeli> model;
    std::shared_ptr<sakvel::GoruntuModeli> model32;  // the same encoder in float32
    platform::MultiArray girdi{{1}, platform::ElementType::Float16};

    Ortam() {
        char sablon[] = "/tmp/tarayici-bench-XXXXXX";
        if (!mkdtemp(sablon)) throw std::runtime_error("mkdtemp failed");
        klasor = sablon;
        const int n = fotoSayisi();
        for (int i = 0; i < n; ++i)
            liste.push_back(Kare{"foto-" + std::to_string(i),
                                 (klasor / ("IMG_" + std::to_string(1000 + i) + ".jpg")).string(),
                                 "JPG", false, std::nullopt, i});
        // The photos and the compiled encoder are made by a child process, so that none of
        // the memory that making them takes is counted against the scan.
        const pid_t cocuk = fork();
        if (cocuk < 0) throw std::runtime_error("fork failed");
        if (cocuk == 0) {
            try {
                fotograflariYaz();
                std::fprintf(stderr, "writing and compiling the base-size encoder...\n");
                platform::testing::writeTinyModelFolder(paket().parent_path(),
                                                        platform::testing::TinyOptions::base());
                sakvel::GoruntuModeli derle(paket(), onbellek());
                _exit(0);
            } catch (const std::exception& e) {
                std::fprintf(stderr, "%s\n", e.what());
                _exit(1);
            }
        }
        int durum = 0;
        if (waitpid(cocuk, &durum, 0) != cocuk || !WIFEXITED(durum) || WEXITSTATUS(durum) != 0)
            throw std::runtime_error("making the photos and the encoder failed");
        model = std::make_shared<sakvel::GoruntuModeli>(paket(), onbellek());
        ::setenv("SAKVEL_FLOAT32", "1", 1);
        model32 = std::make_shared<sakvel::GoruntuModeli>(paket(), onbellek());
        ::unsetenv("SAKVEL_FLOAT32");
        girdi = sakvel::Goruntu::girdi(sakvel::Goruntu::ac(liste[0].yol), model->boyut());
    }
    fs::path paket() const { return klasor / "model" / "base" / "goruntu.mlpackage"; }
    fs::path onbellek() const { return klasor / "model" / "derlenmis"; }
    ~Ortam() {
        std::error_code e;
        fs::remove_all(klasor, e);
    }

    // 4000 x 3000 JPEGs of quality 90: colour gradients under noise, each file different.
    void fotograflariYaz() {
        const int n = static_cast<int>(liste.size());
        std::fprintf(stderr, "writing %d 12-megapixel JPEGs into %s...\n", n, klasor.c_str());
        if (VIPS_INIT("tarayici_bench") != 0) throw std::runtime_error("vips init failed");
        const vips::VImage taban = sakvel::olcum::ornekFotografTabani();
        std::atomic<int> sira{0};
        std::vector<std::jthread> yazicilar;
        for (unsigned t = 0; t < std::max(1u, std::thread::hardware_concurrency()); ++t)
            yazicilar.emplace_back([&] {
                for (int i = sira++; i < n; i = sira++)
                    sakvel::olcum::ornekFotografYaz(taban, i,
                                                    liste[static_cast<std::size_t>(i)].yol);
            });
    }
};

Ortam& ortam() {
    static Ortam o;
    return o;
}

// A rate and what it cost: photos per second of wall time, and CPU seconds (all threads of
// the process) per photo. On a machine shared with other work the wall-time rate moves with
// their load; the CPU cost per photo moves much less.
struct Olcum {
    double hiz = 0;
    double islemciFoto = 0;
};

// The encoder alone: `esZamanli` threads sharing `adet` predictions from a ready tensor, each
// prediction on its own thread only (no pool helpers: six of them hold six cores, the fixed
// reference of the scan's ratio). The threads are new, as a scan's workers are, so both pay for
// their first prediction's memory.
Olcum kodlayici(int esZamanli, int adet) {
    Ortam& o = ortam();
    std::atomic<int> sira{0};
    const double islemci = sakvel::olcum::islemciSaniyesi();
    const auto baslangic = Saat::now();
    {
        std::vector<std::jthread> isciler;
        for (int t = 0; t < esZamanli; ++t)
            isciler.emplace_back([&] {
                for (int i = sira++; i < adet; i = sira++)
                    benchmark::DoNotOptimize(sakvel::GoruntuModeli::tahmin(
                        *o.model->model(), "pixel_values", o.girdi, 1));
            });
    }
    return {adet / saniye(baslangic), (sakvel::olcum::islemciSaniyesi() - islemci) / adet};
}

void BM_KodlayiciHazirTensor(benchmark::State& state) {
    ortam();
    const int esZamanli = static_cast<int>(state.range(0));
    Olcum olcum;
    for (auto _ : state) olcum = kodlayici(esZamanli, 8 * esZamanli);
    state.counters["foto_s"] = olcum.hiz;
    state.counters["foto_s_cekirdek"] = olcum.hiz / esZamanli;
    state.counters["islemci_s_foto"] = olcum.islemciFoto;
}

void BM_AcVeGirdiTekCekirdek(benchmark::State& state) {
    Ortam& o = ortam();
    std::size_t i = 0;
    for (auto _ : state) {
        const Kare& k = o.liste[i++ % o.liste.size()];
        benchmark::DoNotOptimize(
            sakvel::Goruntu::girdi(sakvel::Goruntu::ac(k.yol), o.model->boyut()));
    }
    state.counters["foto_s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

double iscilerinIslemcisi();

void BM_TaramaUctanUca(benchmark::State& state) {
    Ortam& o = ortam();
    const unsigned cekirdek = std::max(1u, std::thread::hardware_concurrency());
    Olcum tarama, once, sonra;
    double cekirdekBasina = 0, tepe = 0, baslangicBellegi = 0, makineMesgul = 0, kodCozme = 0;
    {
        std::ifstream yuk("/proc/loadavg");
        std::string a, b, c;
        yuk >> a >> b >> c;
        state.SetLabel("load average " + a + " " + b + " " + c);
    }
    for (auto _ : state) {
        // The baseline right before and right after the scan: the encoder alone at the
        // scanner's six concurrent predictions. The better of the two is the reference, so
        // a machine that got busier or quieter meanwhile does not flatter the scan.
        once = kodlayici(6, 96);

        const fs::path dosya = o.klasor / "dizin" / "dizin-base.sqlite";
        fs::remove_all(dosya.parent_path());
        auto dizin = std::make_shared<sakvel::Dizin>(dosya, "base");
        sakvel::Tarayici tarayici(o.model, dizin);
        std::int64_t biten = 0;
        // Fresh workers, so that all their CPU time is this scan's decoding.
        platform::setImageWorkers({.executable = platform::ImageWorkers::defaultExecutable()});
        tepeBellegiSifirla();
        baslangicBellegi = static_cast<double>(sakvel::olcum::durumKiB("VmRSS")) / 1024.0;
        const double islemci = sakvel::olcum::islemciSaniyesi();
        const MakineZamani makine = makineZamani();
        const auto baslangic = Saat::now();
        tarayici.tara(o.liste, [&](const sakvel::Tarayici::Ilerleme& i) { biten = i.biten; });
        const double sure = saniye(baslangic);
        const double harcanan = sakvel::olcum::islemciSaniyesi() - islemci;
        kodCozme = iscilerinIslemcisi();
        const MakineZamani sonraki = makineZamani();
        makineMesgul =
            (sonraki.mesgul - makine.mesgul) / std::max(1.0, sonraki.toplam - makine.toplam);
        tepe = static_cast<double>(sakvel::olcum::durumKiB("VmHWM")) / 1024.0;
        const auto n = static_cast<double>(o.liste.size());
        tarama = {n / sure, (harcanan + kodCozme) / n};
        kodCozme /= n;
        cekirdekBasina = harcanan / sure / cekirdek;
        if (biten != static_cast<std::int64_t>(o.liste.size()))
            state.SkipWithError("not every photo was embedded");

        sonra = kodlayici(6, 96);
    }
    state.counters["foto_s"] = tarama.hiz;
    state.counters["kodlayici_once_foto_s"] = once.hiz;
    state.counters["kodlayici_sonra_foto_s"] = sonra.hiz;
    state.counters["oran_kodlayiciya"] = tarama.hiz / std::max(once.hiz, sonra.hiz);
    // The same ratio from CPU cost: encoder seconds per photo over scan seconds per photo
    // (this process and the workers' decoding), which a shared machine moves much less.
    const double kodlayiciIslemci = std::min(once.islemciFoto, sonra.islemciFoto);
    state.counters["oran_islemci"] = kodlayiciIslemci / tarama.islemciFoto;
    // The highest ratio these CPU costs allow when the scan has every core and the encoder
    // alone its six: cores / scan seconds per photo against 6 / encoder seconds per photo.
    state.counters["oran_islemci_siniri"] =
        static_cast<double>(cekirdek) / 6.0 * kodlayiciIslemci / tarama.islemciFoto;
    state.counters["islemci_s_foto"] = tarama.islemciFoto;
    state.counters["kodlayici_islemci_s_foto"] = kodlayiciIslemci;
    state.counters["kodcozme_islemci_s_foto"] = kodCozme;  // the workers' part of it
    state.counters["islemci_cekirdek"] = cekirdekBasina;  // this process only
    state.counters["makine_mesgul"] = makineMesgul;  // its cores, the workers' decoding included
    double bayt = 0;
    for (const Kare& k : o.liste) bayt += static_cast<double>(fs::file_size(k.yol));
    state.counters["dosya_MB"] = bayt / static_cast<double>(o.liste.size()) / 1e6;
    state.counters["bellek_once_MiB"] = baslangicBellegi;  // the process, encoder loaded
    state.counters["tepe_bellek_MiB"] = tepe;
}

// What a worker process has used: CPU seconds, peak resident and proportional set size.
struct IsciKullanimi {
    double islemci = 0;
    double tepeMiB = 0;
    double pssMiB = 0;
};

IsciKullanimi isciKullanimi(pid_t pid) {
    IsciKullanimi k;
    const std::string klasor = "/proc/" + std::to_string(pid);
    std::ifstream stat(klasor + "/stat");
    std::string satir;
    if (std::getline(stat, satir)) {
        // Fields after the name: state is field 3; utime and stime are fields 14 and 15.
        std::istringstream alanlar(satir.substr(satir.rfind(')') + 2));
        std::vector<std::string> a{std::istream_iterator<std::string>(alanlar), {}};
        if (a.size() > 12)
            k.islemci =
                (std::stod(a[11]) + std::stod(a[12])) / static_cast<double>(::sysconf(_SC_CLK_TCK));
    }
    auto kib = [&](const std::string& dosya, std::string_view anahtar) {
        std::ifstream f(klasor + "/" + dosya);
        for (std::string s; std::getline(f, s);)
            if (s.starts_with(anahtar) && s.size() > anahtar.size() && s[anahtar.size()] == ':')
                return std::stod(s.substr(anahtar.size() + 1)) / 1024.0;
        return 0.0;
    };
    k.tepeMiB = kib("status", "VmHWM");
    k.pssMiB = kib("smaps_rollup", "Pss");
    return k;
}

// CPU seconds the process's image workers have used, those alive now.
double iscilerinIslemcisi() {
    double toplam = 0;
    for (const pid_t pid : platform::imageWorkers()->processes())
        toplam += isciKullanimi(pid).islemci;
    return toplam;
}

// One scan into a fresh store with fresh workers (none: in this process), with every CPU
// second and peak memory it cost, the workers' included.
struct KodCozmeOlcumu {
    double sure = 0, islemci = 0, tepeMiB = 0, isciTepeMiB = 0, isciPssMiB = 0;
    std::size_t isci = 0;
};

KodCozmeOlcumu taramaKodCozme(bool isciler, bool& eksik) {
    Ortam& o = ortam();
    platform::setImageWorkers(
        {.executable = isciler ? platform::ImageWorkers::defaultExecutable() : std::string()});
    const fs::path dosya = o.klasor / "dizin" / "dizin-base.sqlite";
    fs::remove_all(dosya.parent_path());
    auto dizin = std::make_shared<sakvel::Dizin>(dosya, "base");
    sakvel::Tarayici tarayici(o.model, dizin);
    std::int64_t biten = 0;
    tepeBellegiSifirla();
    KodCozmeOlcumu olcum;
    const double islemci = sakvel::olcum::islemciSaniyesi();
    const auto baslangic = Saat::now();
    tarayici.tara(o.liste, [&](const sakvel::Tarayici::Ilerleme& i) { biten = i.biten; });
    olcum.sure = saniye(baslangic);
    olcum.islemci = sakvel::olcum::islemciSaniyesi() - islemci;
    olcum.tepeMiB = static_cast<double>(sakvel::olcum::durumKiB("VmHWM")) / 1024.0;
    for (const pid_t pid : platform::imageWorkers()->processes()) {
        const IsciKullanimi k = isciKullanimi(pid);
        olcum.islemci += k.islemci;
        olcum.isciTepeMiB += k.tepeMiB;
        olcum.isciPssMiB += k.pssMiB;
        ++olcum.isci;
    }
    eksik = eksik || biten != static_cast<std::int64_t>(o.liste.size());
    return olcum;
}

// The scan end to end with decoding in worker processes against decoding in this process:
// four scans, in-process, workers, workers, in-process, so that a drift in the machine's
// load weighs on both alike.
void BM_TaramaIscilerSurecIcineGore(benchmark::State& state) {
    Ortam& o = ortam();
    KodCozmeOlcumu surecte, iscide;
    bool eksik = false;
    auto topla = [](KodCozmeOlcumu& t, const KodCozmeOlcumu& b) {
        t.sure += b.sure;
        t.islemci += b.islemci;
        t.tepeMiB = std::max(t.tepeMiB, b.tepeMiB);
        t.isciTepeMiB = std::max(t.isciTepeMiB, b.isciTepeMiB);
        t.isciPssMiB = std::max(t.isciPssMiB, b.isciPssMiB);
        t.isci = std::max(t.isci, b.isci);
    };
    for (auto _ : state) {
        for (const bool isciler : {false, true, true, false})
            topla(isciler ? iscide : surecte, taramaKodCozme(isciler, eksik));
    }
    platform::setImageWorkers({.executable = platform::ImageWorkers::defaultExecutable()});
    if (eksik) state.SkipWithError("not every photo was embedded");
    const double n = 2.0 * static_cast<double>(o.liste.size());
    state.counters["surecte_foto_s"] = n / surecte.sure;
    state.counters["iscide_foto_s"] = n / iscide.sure;
    state.counters["oran_iscide_surecte"] = surecte.sure / iscide.sure;
    // CPU seconds per photo, the workers' own included: in-process over workers.
    state.counters["oran_islemci"] = surecte.islemci / iscide.islemci;
    state.counters["isci_sayisi"] = static_cast<double>(iscide.isci);
    state.counters["tepe_surecte_MiB"] = surecte.tepeMiB;
    state.counters["tepe_iscide_MiB"] = iscide.tepeMiB;
    state.counters["iscilerin_tepesi_MiB"] = iscide.isciTepeMiB;  // sum of the workers' peaks
    state.counters["iscilerin_pss_MiB"] = iscide.isciPssMiB;      // idle, after the scan
    // What the workers add: this process's peak and the workers' peaks, against the peak of
    // decoding in this process.
    state.counters["ek_bellek_MiB"] = iscide.tepeMiB + iscide.isciTepeMiB - surecte.tepeMiB;
}

// One scan into a fresh store with `model`: photos per second and CPU seconds per photo.
Olcum taramaModelle(const std::shared_ptr<sakvel::GoruntuModeli>& model, bool& eksik) {
    Ortam& o = ortam();
    const fs::path dosya = o.klasor / "dizin" / "dizin-base.sqlite";
    fs::remove_all(dosya.parent_path());
    auto dizin = std::make_shared<sakvel::Dizin>(dosya, "base");
    sakvel::Tarayici tarayici(model, dizin);
    std::int64_t biten = 0;
    const double islemci = sakvel::olcum::islemciSaniyesi();
    const auto baslangic = Saat::now();
    tarayici.tara(o.liste, [&](const sakvel::Tarayici::Ilerleme& i) { biten = i.biten; });
    const double sure = saniye(baslangic);
    const auto n = static_cast<double>(o.liste.size());
    eksik = eksik || biten != static_cast<std::int64_t>(o.liste.size());
    return {n / sure, (sakvel::olcum::islemciSaniyesi() - islemci) / n};
}

// The scan with the default encoder (bfloat16 products where the processor has them) against
// the float32 scan: bf16, f32, f32, bf16, so that a drift in the machine's load weighs on both.
// The CPU figures leave the decoding workers out (they are the same in both).
void BM_TaramaFloat32Karsi(benchmark::State& state) {
    Ortam& o = ortam();
    state.SetLabel(o.model->model()->precision() == platform::Precision::bfloat16
                       ? "bfloat16 vs float32"
                       : "float32 vs float32 (no bfloat16 on this processor)");
    Olcum varsayilan, f32;
    bool eksik = false;
    for (auto _ : state)
        for (const bool yarim : {true, false, false, true}) {
            const Olcum b = taramaModelle(yarim ? o.model : o.model32, eksik);
            Olcum& t = yarim ? varsayilan : f32;
            t.hiz += b.hiz / 2;
            t.islemciFoto += b.islemciFoto / 2;
        }
    if (eksik) state.SkipWithError("not every photo was embedded");
    state.counters["foto_s"] = varsayilan.hiz;
    state.counters["float32_foto_s"] = f32.hiz;
    state.counters["oran_float32e"] = varsayilan.hiz / f32.hiz;
    state.counters["oran_islemci"] = f32.islemciFoto / varsayilan.islemciFoto;
}

}  // namespace

BENCHMARK(BM_KodlayiciHazirTensor)
    ->Arg(6)
    ->Arg(8)
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kSecond);
BENCHMARK(BM_AcVeGirdiTekCekirdek)->MinTime(3.0)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TaramaUctanUca)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_TaramaIscilerSurecIcineGore)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_TaramaFloat32Karsi)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);

BENCHMARK_MAIN();
