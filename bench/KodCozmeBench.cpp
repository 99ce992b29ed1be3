// Decoding and shrinking the scanner's 12-megapixel JPEGs (4000 x 3000, quality 90) to a
// 1024-pixel upright picture, in CPU seconds per photo:
//   - through the image workers, the application's way (the hand-over of the request and
//     the pixels and this process's side counted with the worker's own time);
//   - the fastest in-process decode the libraries allow: the same decoder with the image
//     library's vector code on, one photo at a time, in a child process of its own;
//   - the same in-process decode with the vector code off, as the application's own
//     process runs it (where several threads resize at once);
//   - djpeg -scale 1/2 of the same files (the shrink factor the decoder uses), which decodes
//     and nothing else: a bound on what any decoder of these files can do.
// The four take turns, round after round, so that the machine's load weighs on each alike;
// CPU time (user + system), not wall time, since the machine may be shared. The load
// average at the start and the end is printed with the figures.
//
//   cmake --build build --target kodcozme_bench && build/bin/kodcozme_bench
//   SAKVEL_KODCOZME_FOTO=12 SAKVEL_KODCOZME_TUR=2 build/bin/kodcozme_bench   a quicker look

#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vips/vips8>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "Platform/Image/ImageWorkers.hpp"
#include "Platform/Image/UprightPicture.hpp"
#include "Platform/Image/Vips.hpp"
#include "bench/Olcum.hpp"
#include "bench/OrnekFotograf.hpp"

extern char** environ;

namespace {

namespace fs = std::filesystem;

int ortamSayisi(const char* ad, int varsayilan) {
    const char* s = std::getenv(ad);
    return s ? std::max(1, std::atoi(s)) : varsayilan;
}

struct Ortam {
    fs::path klasor;
    std::vector<std::string> dosyalar;
};

Ortam& ortam() {
    static Ortam o;
    return o;
}

platform::PictureRequest istek(const std::string& yol) {
    return {.path = yol, .maxPixelSize = 1024, .minStoredShorterSide = 499};
}

// The scanner benchmark's photos: colour gradients under noise, each file a little different.
// Made in a child process, so that this one never starts the image library.
bool fotograflariYaz() {
    const pid_t cocuk = ::fork();
    if (cocuk < 0) return false;
    if (cocuk == 0) {
        if (VIPS_INIT("kodcozme_bench") != 0) ::_exit(1);
        const vips::VImage taban = sakvel::olcum::ornekFotografTabani();
        for (std::size_t i = 0; i < ortam().dosyalar.size(); ++i)
            sakvel::olcum::ornekFotografYaz(taban, static_cast<int>(i), ortam().dosyalar[i]);
        ::_exit(0);
    }
    int durum = 0;
    return ::waitpid(cocuk, &durum, 0) == cocuk && WIFEXITED(durum) && WEXITSTATUS(durum) == 0;
}

double cocuklarinIslemcisi() {
    rusage r{};
    getrusage(RUSAGE_CHILDREN, &r);
    return static_cast<double>(r.ru_utime.tv_sec + r.ru_stime.tv_sec) +
           static_cast<double>(r.ru_utime.tv_usec + r.ru_stime.tv_usec) / 1e6;
}

// CPU seconds (user + system) a live child process has used so far.
double surecIslemcisi(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string satir;
    if (!std::getline(stat, satir)) return 0;
    std::istringstream alanlar(satir.substr(satir.rfind(')') + 2));
    std::vector<std::string> a{std::istream_iterator<std::string>(alanlar), {}};
    if (a.size() <= 12) return 0;
    return (std::stod(a[11]) + std::stod(a[12])) / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

std::string yukOrtalamasi() {
    std::ifstream f("/proc/loadavg");
    std::string a, b, c;
    f >> a >> b >> c;
    return a + " " + b + " " + c;
}

// Every photo once through the workers (one at a time, as one of the scanner's six does).
// -1 when a photo gave no picture.
double iscilerle(platform::ImageWorkers& isciler) {
    std::vector<pid_t> once = isciler.processes();
    double onceki = sakvel::olcum::islemciSaniyesi();
    for (const pid_t pid : once) onceki += surecIslemcisi(pid);
    for (const std::string& yol : ortam().dosyalar)
        if (!isciler.decode(istek(yol))) return -1;
    double sonraki = sakvel::olcum::islemciSaniyesi();
    for (const pid_t pid : isciler.processes()) sonraki += surecIslemcisi(pid);
    if (isciler.processes() != once) return -1;  // a worker was replaced: not comparable
    return sonraki - onceki;
}

// Every photo once in a child process of its own, with the vector code on or off; the first
// photo once before, so that starting the library is not counted.
double surecte(bool vektor) {
    const long mikro = sakvel::olcum::cocuktaOlc([&]() -> long {
        if (!platform::detail::ensureVips()) return -1;
        platform::detail::setVectorCode(vektor);
        if (!platform::uprightPicture(istek(ortam().dosyalar[0]))) return -1;
        const double once = sakvel::olcum::islemciSaniyesi();
        for (const std::string& yol : ortam().dosyalar)
            if (!platform::uprightPicture(istek(yol))) return -1;
        return static_cast<long>((sakvel::olcum::islemciSaniyesi() - once) * 1e6);
    });
    return mikro < 0 ? -1 : static_cast<double>(mikro) / 1e6;
}

// Every photo once through djpeg at half scale, its output thrown away.
double djpegIle() {
    const double once = cocuklarinIslemcisi();
    for (const std::string& yol : ortam().dosyalar) {
        std::vector<std::string> args = {"djpeg", "-scale", "1/2", "-outfile", "/dev/null", yol};
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        pid_t pid = 0;
        if (::posix_spawnp(&pid, "djpeg", nullptr, nullptr, argv.data(), environ) != 0) return -1;
        int durum = 0;
        if (::waitpid(pid, &durum, 0) != pid || !WIFEXITED(durum) || WEXITSTATUS(durum) != 0)
            return -1;
    }
    return cocuklarinIslemcisi() - once;
}

struct Sonuc {
    double isci = 0, vektorlu = 0, vektorsuz = 0, djpeg = 0;
    std::string yukBasta, yukSonda;
};
Sonuc sonuc;

void BM_KodCozVeKucult(benchmark::State& state) {
    const int turlar = ortamSayisi("SAKVEL_KODCOZME_TUR", 4);
    const auto n = static_cast<double>(ortam().dosyalar.size());
    bool hata = false;
    for (auto _ : state) {
        sonuc.yukBasta = yukOrtalamasi();
        platform::ImageWorkers isciler({.executable = platform::ImageWorkers::defaultExecutable()});
        hata = !isciler.decode(istek(ortam().dosyalar[0]));  // the worker started
        for (int tur = 0; tur < turlar && !hata; ++tur) {
            const double isci = iscilerle(isciler);
            const double vektorlu = surecte(true);
            const double vektorsuz = surecte(false);
            const double djpeg = djpegIle();
            hata = isci < 0 || vektorlu < 0 || vektorsuz < 0 || djpeg < 0;
            sonuc.isci += isci / (n * turlar);
            sonuc.vektorlu += vektorlu / (n * turlar);
            sonuc.vektorsuz += vektorsuz / (n * turlar);
            sonuc.djpeg += djpeg / (n * turlar);
        }
        sonuc.yukSonda = yukOrtalamasi();
    }
    if (hata) {
        state.SkipWithError("a photo gave no picture, a worker was replaced, or djpeg failed");
        return;
    }
    state.counters["isci_islemci_s_foto"] = sonuc.isci;
    state.counters["surecte_vektorlu_s_foto"] = sonuc.vektorlu;
    state.counters["surecte_vektorsuz_s_foto"] = sonuc.vektorsuz;
    state.counters["djpeg_s_foto"] = sonuc.djpeg;
    state.counters["oran_en_hizliya"] = sonuc.isci / sonuc.vektorlu;
    state.counters["oran_djpeg"] = sonuc.isci / sonuc.djpeg;
}

BENCHMARK(BM_KodCozVeKucult)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    std::string klasor = (fs::temp_directory_path() / "sakvel-kodcozme-bench-XXXXXX").string();
    if (!::mkdtemp(klasor.data())) return 1;
    ortam().klasor = klasor;
    const int n = ortamSayisi("SAKVEL_KODCOZME_FOTO", 24);
    for (int i = 0; i < n; ++i)
        ortam().dosyalar.push_back(klasor + "/IMG_" + std::to_string(1000 + i) + ".jpg");
    std::fprintf(stderr, "writing %d 12-megapixel JPEGs into %s...\n", n, klasor.c_str());
    if (!fotograflariYaz()) {
        fs::remove_all(klasor);
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    fs::remove_all(klasor);

    if (sonuc.vektorlu <= 0 || sonuc.djpeg <= 0) return 1;
    std::printf("\n4000 x 3000 JPEG (Q90) to 1024 x 768, CPU seconds per photo (user + system)\n");
    std::printf("load average at the start %s, at the end %s\n", sonuc.yukBasta.c_str(),
                sonuc.yukSonda.c_str());
    std::printf("%-52s %.4f\n", "through the image workers", sonuc.isci);
    std::printf("%-52s %.4f\n", "in process, vector code on, one thread (fastest)",
                sonuc.vektorlu);
    std::printf("%-52s %.4f\n", "in process, vector code off", sonuc.vektorsuz);
    std::printf("%-52s %.4f\n", "djpeg -scale 1/2 (decoding alone)", sonuc.djpeg);
    std::printf("%-52s %.3f  (target <= 1.1)\n", "workers / fastest in process",
                sonuc.isci / sonuc.vektorlu);
    std::printf("%-52s %.3f\n", "workers / djpeg -scale 1/2", sonuc.isci / sonuc.djpeg);
    std::printf("%-52s %.3f\n", "vector code off / on, in process",
                sonuc.vektorsuz / sonuc.vektorlu);
    return 0;
}
