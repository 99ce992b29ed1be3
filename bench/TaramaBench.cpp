// Scan preparation through the state object on a 100,000-photo list of which 90,000
// are stored as done, against its floor measured in the same run: reading the same
// list and the same store's done set alone. The 10,000 pending photos are missing
// files, so the speed sample costs only 52 failed opens. Also the main thread's
// worst event-loop delay (a 1 ms timer's largest gap) during those preparations and
// during a scan of 500 generated JPEGs with the tiny model.
//
//   cmake --build build --target tarama_bench && build/bin/tarama_bench [repetitions, default 5]
// Files go to the temporary folder ($TMPDIR or /tmp).

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QImage>
#include <QSettings>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "Platform/Model/testing/TinyModel.hpp"
#include "Platform/testing/TempFolder.hpp"
#include "Sakvel/Services/Lightroom.hpp"
#include "Sakvel/State/Uygulama.hpp"
#include "Sakvel/testing/UygulamaTestKapisi.hpp"
#include "SakvelCore/Dizin.hpp"
#include "SakvelCore/Liste.hpp"
#include "bench/UygulamaOlcum.hpp"

namespace {

namespace fs = std::filesystem;
using sakvel::Dizin;
using sakvel::Kare;
using sakvel::Uygulama;
using sakvel::UygulamaTestKapisi;

constexpr int kFoto = 100'000;
constexpr int kBiten = 90'000;
constexpr int kBoyut = 1152;  // the best model's vector size
constexpr int kTaranan = 500;

double islemciSaniye() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// CPU time of the calling (main) thread.
double anaIplikSaniye() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

struct Sure {
    double gercek = 0, islemci = 0;
};

template <class F>
Sure olc(F f) {
    QElapsedTimer saat;
    const double c0 = islemciSaniye();
    saat.start();
    f();
    return {static_cast<double>(saat.nsecsElapsed()) * 1e-9, islemciSaniye() - c0};
}

Sure medyan(std::vector<Sure> v) {
    std::vector<double> g, c;
    for (const Sure& s : v) {
        g.push_back(s.gercek);
        c.push_back(s.islemci);
    }
    std::sort(g.begin(), g.end());
    std::sort(c.begin(), c.end());
    return {g[g.size() / 2], c[c.size() / 2]};
}

std::string kimlik(int n) {
    char s[64];
    std::snprintf(s, sizeof s, "5F1C2A4E-%08d-4B7D-9E21-7C3A0B6D%04d", n, n % 9973);
    return s;
}

// The largest gap between ticks of a 1 ms timer while it runs: how long the main
// thread was held at most.
class GecikmeOlcer {
public:
    GecikmeOlcer() {
        zamanlayici_.setTimerType(Qt::PreciseTimer);
        QObject::connect(&zamanlayici_, &QTimer::timeout, [this] {
            const qint64 simdi = saat_.nsecsElapsed();
            enBuyuk_ = std::max(enBuyuk_, simdi - son_);
            son_ = simdi;
            const double islemci = anaIplikSaniye();
            enBuyukIslemci_ = std::max(enBuyukIslemci_, islemci - sonIslemci_);
            sonIslemci_ = islemci;
        });
    }
    void baslat() {
        saat_.start();
        son_ = 0;
        enBuyuk_ = 0;
        sonIslemci_ = anaIplikSaniye();
        enBuyukIslemci_ = 0;
        zamanlayici_.start(1);
    }
    void durdur() { zamanlayici_.stop(); }
    double enBuyukMs() const { return static_cast<double>(enBuyuk_) * 1e-6; }
    // The most CPU time the main thread spent between two ticks: its longest stretch of
    // work, whatever the machine's load.
    double enBuyukIslemciMs() const { return enBuyukIslemci_ * 1e3; }

private:
    QTimer zamanlayici_;
    QElapsedTimer saat_;
    qint64 son_ = 0;
    qint64 enBuyuk_ = 0;
    double sonIslemci_ = 0;
    double enBuyukIslemci_ = 0;
};

// Runs the event loop (sleeping between events) until no preparation or scan runs.
void bekle(const Uygulama& u) {
    QEventLoop dongu;
    QTimer yokla;
    QObject::connect(&yokla, &QTimer::timeout, [&] {
        if (UygulamaTestKapisi::bosta(u)) dongu.quit();
    });
    yokla.start(1);
    dongu.exec();
}

}  // namespace

int main(int argc, char** argv) {
    const int tekrar = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    platform::testing::TempFolder ev;
    sakvel::olcum::ayriEv(ev.path());
    QCoreApplication app(argc, argv);
    QCoreApplication::setOrganizationName("Sakvel");
    QCoreApplication::setApplicationName("SakvelTaramaBench");

    const fs::path destek = ev / "Library/Application Support/Sakvel";
    platform::testing::writeTinyModelFolder(destek / "modeller/so400m");

    // Catalog A: 100,000 photos, 90,000 of them stored as done with 1152-value vectors.
    const fs::path a = destek / "kataloglar/A";
    fs::create_directories(a);
    {
        std::ofstream liste(a / "liste.jsonl");
        for (int i = 0; i < kFoto; ++i) {
            liste << R"({"uuid":")" << kimlik(i) << R"(","yol":"/Users/f/Fotograflar/2024/)"
                  << kimlik(i) << R"(.NEF","bicim":"RAW","sanal":false,"yerel":)" << i << "}\n";
        }
        std::ofstream(a / "liste.json")
            << R"({"katalog":"/Users/f/A.lrcat","toplam":100000,"asil":100000,"sanal":0,"video":0})";
        Dizin dizin(a / "dizin.sqlite", "so400m");
        std::mt19937 r(1);
        std::normal_distribution<float> n;
        std::vector<float> v(kBoyut);
        for (int p = 0; p < kBiten / 1000; ++p) {
            std::vector<std::pair<Kare, Dizin::Sonuc>> parti;
            for (int i = 0; i < 1000; ++i) {
                for (float& x : v) x = n(r);
                const int k = p * 1000 + i;
                parti.emplace_back(Kare{kimlik(k), "/x", "RAW", false, {}, {}},
                                   Dizin::Sonuc::tamam(v));
            }
            dizin.yaz(parti);
        }
    }

    // Catalog B: 500 generated JPEGs.
    const fs::path b = destek / "kataloglar/B";
    fs::create_directories(b / "foto");
    {
        std::ofstream liste(b / "liste.jsonl");
        QImage resim(640, 480, QImage::Format_RGB32);
        for (int i = 0; i < kTaranan; ++i) {
            for (int y = 0; y < resim.height(); ++y)
                for (int x = 0; x < resim.width(); ++x)
                    resim.setPixel(x, y, qRgb((x + i) & 255, (y * 3 + i) & 255, (x ^ y) & 255));
            const fs::path yol = b / "foto" / (std::to_string(i) + ".jpg");
            resim.save(QString::fromStdString(yol.string()), "JPG", 90);
            liste << R"({"uuid":"b)" << i << R"(","yol":")" << yol.string()
                  << R"(","bicim":"JPG","sanal":false})"
                  << "\n";
        }
        std::ofstream(b / "liste.json")
            << R"({"katalog":"/Users/f/B.lrcat","toplam":500,"asil":500,"sanal":0,"video":0})";
    }

    Uygulama u;
    GecikmeOlcer gecikme;
    // One untimed round of each, so caches and the compiled model are warm.
    u.setKatalog(sakvel::Lightroom::liste("A"));
    u.taramayaHazirlan();
    bekle(u);
    if (u.taramaHatasi()) {
        std::fprintf(stderr, "preparation failed: %s\n", qPrintable(*u.taramaHatasi()));
        return 1;
    }

    std::vector<Sure> taban, hazirlik;
    double hazirlikGecikme = 0;
    double hazirlikAnaIplik = 0;  // the main thread's CPU time over all timed preparations
    double hazirlikEnUzunIs = 0;  // its longest stretch of work between two timer ticks
    for (int i = 0; i < tekrar; ++i) {
        taban.push_back(olc([&] {
            const std::vector<Kare> liste = sakvel::Liste::oku(a / "liste.jsonl");
            const auto bitenler = Dizin(a / "dizin.sqlite", "so400m").bitenler();
            if (liste.size() != kFoto || bitenler.size() != kBiten) std::abort();
        }));
        gecikme.baslat();
        const double a0 = anaIplikSaniye();
        hazirlik.push_back(olc([&] {
            u.taramayaHazirlan();
            bekle(u);
        }));
        hazirlikAnaIplik += anaIplikSaniye() - a0;
        gecikme.durdur();
        hazirlikGecikme = std::max(hazirlikGecikme, gecikme.enBuyukMs());
        hazirlikEnUzunIs = std::max(hazirlikEnUzunIs, gecikme.enBuyukIslemciMs());
        if (u.taranacak() != kFoto - kBiten) std::abort();
    }

    // A 500-photo scan, all pending.
    u.setKatalog(sakvel::Lightroom::liste("B"));
    u.taramayaHazirlan();
    bekle(u);
    gecikme.baslat();
    const double a0 = anaIplikSaniye();
    const Sure tarama = olc([&] {
        u.taramayiBaslat();
        bekle(u);
    });
    const double taramaAnaIplik = anaIplikSaniye() - a0;
    gecikme.durdur();
    if (u.taranmisSayisi() != kTaranan) {
        std::fprintf(stderr, "scan stored %lld of %d\n",
                     static_cast<long long>(u.taranmisSayisi().value_or(-1)), kTaranan);
        return 1;
    }

    const Sure t = medyan(taban), h = medyan(hazirlik);
    std::printf("Preparation of %d photos, %d stored as done (medians of %d)\n", kFoto, kBiten,
                tekrar);
    std::printf("%-46s %12s %12s\n", "", "us/photo", "CPU us/photo");
    std::printf("%-46s %12.3f %12.3f\n", "list + done set alone (baseline)", t.gercek * 1e6 / kFoto,
                t.islemci * 1e6 / kFoto);
    std::printf("%-46s %12.3f %12.3f\n", "taramayaHazirlan, published", h.gercek * 1e6 / kFoto,
                h.islemci * 1e6 / kFoto);
    std::printf("%-46s %12.3f %12.3f   (target <= 1.5)\n", "ratio preparation / baseline",
                h.gercek / t.gercek, h.islemci / t.islemci);
    std::printf(
        "\nMain thread: worst event-loop delay (1 ms timer; includes waiting for a core under\n"
        "load), its longest stretch of CPU work between two ticks, and its whole CPU time\n");
    std::printf("%-40s delay %7.2f ms   longest work %6.2f ms   CPU %.2f ms per preparation\n",
                "during the preparations", hazirlikGecikme, hazirlikEnUzunIs,
                hazirlikAnaIplik * 1e3 / tekrar);
    std::printf("%-40s delay %7.2f ms   longest work %6.2f ms   CPU %.2f ms (%d photos, %.2f s)\n",
                "during a scan of 500 JPEGs (tiny model)", gecikme.enBuyukMs(),
                gecikme.enBuyukIslemciMs(), taramaAnaIplik * 1e3, kTaranan, tarama.gercek);
    return 0;
}
