// Model installation benchmark on an archive shaped like a model archive (two large stored
// weight files, small deflated files; 700 MB by default):
// - the verified download (Indirici::indir: HTTP from a local server, to disk, size and
//   SHA-256 checked) against copying the same bytes through a plain socket into a file and
//   hashing that file; and the download's peak memory at the full and at a tenth of the size;
// - unpacking the verified archive (platform::zip::extract, as the installation does it:
//   no CRC-32 after the SHA-256) against `cp -r` of the unpacked tree.
// Each pair runs alternately three times; the best time of each side gives the ratio, in
// wall time and in CPU time (this process and its children).
//
//   build/bin/model_kurulum_bench                     700 MB
//   SAKVEL_ARSIV_MB=100 build/bin/model_kurulum_bench   smaller, for a quick look

#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QUrl>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "Platform/Zip/Zip.hpp"
#include "Platform/testing/TempFolder.hpp"
#include "Sakvel/Services/Indirici.hpp"
#include "Sakvel/testing/ArsivSunucusu.hpp"
#include "bench/Olcum.hpp"

namespace fs = std::filesystem;

namespace {

using Saat = std::chrono::steady_clock;

std::size_t arsivMB() {
    const char* s = std::getenv("SAKVEL_ARSIV_MB");
    return s ? static_cast<std::size_t>(std::max(1, std::atoi(s))) : 700;
}

// CPU seconds (user + system) of this process and of its waited-for children.
double islemci() {
    double t = 0;
    for (int kim : {RUSAGE_SELF, RUSAGE_CHILDREN}) {
        rusage r{};
        getrusage(kim, &r);
        t += static_cast<double>(r.ru_utime.tv_sec + r.ru_stime.tv_sec) +
             static_cast<double>(r.ru_utime.tv_usec + r.ru_stime.tv_usec) / 1e6;
    }
    return t;
}

struct Sure {
    double duvar = 1e30;
    double cpu = 1e30;
};

template <class F>
void olc(Sure& en, F is) {
    const double c = islemci();
    const auto b = Saat::now();
    is();
    en.duvar = std::min(en.duvar, std::chrono::duration<double>(Saat::now() - b).count());
    en.cpu = std::min(en.cpu, islemci() - c);
}

void rastgeleDosya(const fs::path& yol, std::size_t bayt, unsigned tohum) {
    fs::create_directories(yol.parent_path());
    std::ofstream out(yol, std::ios::binary);
    std::mt19937_64 r(tohum);
    std::vector<std::uint64_t> blok(1 << 17);  // 1 MiB
    for (std::size_t yazilan = 0; yazilan < bayt;) {
        for (auto& x : blok) x = r();
        const std::size_t n = std::min(bayt - yazilan, blok.size() * sizeof(std::uint64_t));
        out.write(reinterpret_cast<const char*>(blok.data()), static_cast<std::streamsize>(n));
        yazilan += n;
    }
}

// A model folder of `mb` megabytes and its archive.
struct Arsiv {
    fs::path klasor, zip;
    qint64 boyut = 0;
    QString ozet;
};

Arsiv arsivYap(const fs::path& kok, std::size_t mb) {
    Arsiv a{kok / "model", kok / "arsiv.zip", 0, {}};
    const std::size_t bayt = mb * 1000 * 1000;
    rastgeleDosya(a.klasor / "goruntu.mlpackage/weights.safetensors", bayt * 6 / 10, 1);
    rastgeleDosya(a.klasor / "metin.mlpackage/weights.safetensors", bayt * 4 / 10, 2);
    for (const char* ad : {"goruntu.mlpackage/manifest.json", "metin.mlpackage/manifest.json",
                           "tokenizer.json", "tokenizer_config.json", "special_tokens_map.json"}) {
        std::ofstream(a.klasor / ad) << std::string(20000, '{');
    }
    std::vector<platform::zip::Entry> girdiler;
    std::vector<fs::path> yollar;
    for (const auto& e : fs::recursive_directory_iterator(a.klasor)) yollar.push_back(e.path());
    std::sort(yollar.begin(), yollar.end());
    for (const auto& y : yollar)
        girdiler.push_back({fs::relative(y, a.klasor).generic_string(),
                            fs::is_directory(y) ? fs::path{} : y, y.extension() == ".safetensors"});
    a.boyut = static_cast<qint64>(platform::zip::write(girdiler, a.zip));
    a.ozet = sakvel::Indirici::ozet(QString::fromStdString(a.zip.string()));
    return a;
}

// The baseline: a GET over a plain socket, the body written to `dosya` as it arrives.
void soketleKopyala(quint16 kapi, const std::string& yol, const fs::path& dosya) {
    const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(kapi);
    if (::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0)
        throw std::runtime_error("no connection");
    const std::string istek = "GET " + yol + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
    if (::send(s, istek.data(), istek.size(), 0) != static_cast<ssize_t>(istek.size()))
        throw std::runtime_error("send");
    const int f = ::open(dosya.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    std::vector<char> tampon(1 << 20);
    std::string bas;
    bool govdede = false;
    for (;;) {
        const ssize_t n = ::recv(s, tampon.data(), tampon.size(), 0);
        if (n <= 0) break;
        const char* veri = tampon.data();
        std::size_t boy = static_cast<std::size_t>(n);
        if (!govdede) {
            bas.append(veri, boy);
            const auto son = bas.find("\r\n\r\n");
            if (son == std::string::npos) continue;
            govdede = true;
            const std::string kalan = bas.substr(son + 4);
            if (::write(f, kalan.data(), kalan.size()) != static_cast<ssize_t>(kalan.size()))
                throw std::runtime_error("write");
            continue;
        }
        if (::write(f, veri, boy) != n) throw std::runtime_error("write");
    }
    ::close(f);
    ::close(s);
}

// Peak resident memory of a fresh process that makes one verified download (this program
// run with "--indir URL FILE SIZE SHA256"), in MiB: its whole peak, and the part above
// what it held right before the download.
struct Tepe {
    double toplam = 0, indirme = 0;
};

int indirVeTepeyiYaz(char** argv) {
    int argc = 1;
    QCoreApplication uygulama(argc, argv);
    const long once = sakvel::olcum::durumKiB("VmRSS");
    sakvel::Indirici::indir(QUrl(QString::fromLocal8Bit(argv[2])), QString::fromLocal8Bit(argv[3]),
                            std::atoll(argv[4]), QString::fromLatin1(argv[5]), {});
    std::printf("%ld %ld\n", sakvel::olcum::durumKiB("VmHWM"), once);
    return 0;
}

Tepe indirmeTepesi(const sakvel::test::ArsivSunucusu& sunucu, const std::string& yol,
                   const Arsiv& a, const fs::path& hedef) {
    const std::string komut = "'" + (fs::read_symlink("/proc/self/exe")).string() + "' --indir '" +
                              (sunucu.adres().toStdString() + yol) + "' '" + hedef.string() + "' " +
                              std::to_string(a.boyut) + " " + a.ozet.toStdString();
    Tepe t;
    if (FILE* p = ::popen(komut.c_str(), "r")) {
        long tepe = 0, once = 0;
        if (std::fscanf(p, "%ld %ld", &tepe, &once) == 2) {
            t.toplam = static_cast<double>(tepe) / 1024.0;
            t.indirme = static_cast<double>(tepe - once) / 1024.0;
        }
        ::pclose(p);
    }
    fs::remove(hedef);
    return t;
}

void BM_DogrulanmisIndirme(benchmark::State& state) {
    platform::testing::TempFolder dir;
    const Arsiv a = arsivYap(dir.path(), arsivMB());
    const Arsiv kucuk = arsivYap(dir / "kucuk", std::max<std::size_t>(1, arsivMB() / 10));
    sakvel::test::ArsivSunucusu sunucu;
    sunucu.dosyaEkle("/a.zip", a.zip);
    sunucu.dosyaEkle("/kucuk.zip", kucuk.zip);
    const fs::path hedef = dir / "indiriliyor.zip";
    const QString hedefQ = QString::fromStdString(hedef.string());
    Sure indirme, taban;
    Tepe tepe, tepeKucuk;
    for (auto _ : state) {
        for (int tur = 0; tur < 3; ++tur) {
            olc(taban, [&] {
                soketleKopyala(sunucu.kapi(), "/a.zip", hedef);
                if (sakvel::Indirici::ozet(hedefQ) != a.ozet) throw std::runtime_error("digest");
            });
            fs::remove(hedef);
            olc(indirme, [&] {
                sakvel::Indirici::indir(QUrl(sunucu.adres() + "/a.zip"), hedefQ, a.boyut, a.ozet,
                                        {});
            });
            fs::remove(hedef);
        }
        tepeKucuk = indirmeTepesi(sunucu, "/kucuk.zip", kucuk, hedef);
        tepe = indirmeTepesi(sunucu, "/a.zip", a, hedef);
    }
    state.counters["arsiv_MB"] = static_cast<double>(a.boyut) / 1e6;
    state.counters["indirme_s"] = indirme.duvar;
    state.counters["soket_ve_ozet_s"] = taban.duvar;
    state.counters["oran"] = indirme.duvar / taban.duvar;
    state.counters["oran_islemci"] = indirme.cpu / taban.cpu;
    // A fresh process's peak, and the part the download added to it, at the full size and
    // at a tenth of it.
    state.counters["tepe_MiB"] = tepe.toplam;
    state.counters["tepe_indirme_MiB"] = tepe.indirme;
    state.counters["tepe_onda_bir_MiB"] = tepeKucuk.toplam;
    state.counters["tepe_indirme_onda_bir_MiB"] = tepeKucuk.indirme;
}

void BM_ArsivAcma(benchmark::State& state) {
    platform::testing::TempFolder dir;
    const Arsiv a = arsivYap(dir.path(), arsivMB());
    const fs::path hedef = dir / "aciliyor";
    const std::string cp = "cp -r '" + a.klasor.string() + "' '" + hedef.string() + "'";
    // Both sources in the page cache before the first measurement.
    platform::zip::extract(a.zip, hedef);
    fs::remove_all(hedef);
    Sure acma, kopya;
    for (auto _ : state) {
        for (int tur = 0; tur < 3; ++tur) {
            olc(kopya, [&] {
                if (std::system(cp.c_str()) != 0) throw std::runtime_error("cp");
            });
            fs::remove_all(hedef);
            olc(acma, [&] {
                platform::zip::extract(a.zip, hedef, platform::zip::Crc::skipVerifiedArchive);
            });
            fs::remove_all(hedef);
        }
    }
    state.counters["arsiv_MB"] = static_cast<double>(a.boyut) / 1e6;
    state.counters["acma_s"] = acma.duvar;
    state.counters["cp_s"] = kopya.duvar;
    state.counters["oran"] = acma.duvar / kopya.duvar;
    state.counters["oran_islemci"] = acma.cpu / kopya.cpu;
}

}  // namespace

BENCHMARK(BM_DogrulanmisIndirme)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_ArsivAcma)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);

int main(int argc, char** argv) {
    if (argc == 6 && std::string(argv[1]) == "--indir") return indirVeTepeyiYaz(argv);
    QCoreApplication uygulama(argc, argv);  // Qt Network needs one
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
