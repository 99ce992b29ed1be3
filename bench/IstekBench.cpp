// The plug-in's requests over real HTTP against the engine alone, in one run:
// - "/ara" on a store of 1,000,000 photos of width 768 with the base-size text tower
//   (random weights), the index cached: median and 99th percentile latency against
//   text encoding + ranked search measured alone (target: at most that sum + 3 ms);
// - the first "/ara" after the index cache expired, against loading the index alone;
// - "/gruplar" on 20,000 photos against `gruplar` alone (target: at most 1.05x).
// The state object runs on a thread of its own with its event loop; the benchmark is
// its client. The worst delay of that event loop (a 2 ms timer) during each kind of
// request is reported too (target: never above 50 ms), against its worst delay while it
// idles beside the engine-alone runs, which is what the machine's load alone causes.
//
//   build/bin/istek_bench [photos=1000000] [repeats=200]

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "Platform/Model/testing/TinyModel.hpp"
#include "Platform/testing/TempFolder.hpp"
#include "Sakvel/Services/Sunucu.hpp"
#include "Sakvel/State/Uygulama.hpp"
#include "Sakvel/testing/UygulamaTestKapisi.hpp"
#include "SakvelCore/AramaDizini.hpp"
#include "SakvelCore/Dizin.hpp"
#include "SakvelCore/MetinModeli.hpp"
#include "bench/BirimVektor.hpp"
#include "bench/Olcum.hpp"
#include "bench/UygulamaOlcum.hpp"

namespace fs = std::filesystem;
using Saat = std::chrono::steady_clock;

namespace {

constexpr std::size_t kBoyut = 768;

// A store of n random unit vectors of the base model.
void dizinYaz(const fs::path& dosya, std::size_t n, std::uint64_t tohum) {
    sakvel::olcum::rastgeleDizinYaz(dosya, n, kBoyut, tohum,
                                    [](std::size_t i) { return "foto-" + std::to_string(i); });
}

// One request on a fresh connection, as the plug-in sends it; the reply's body.
QJsonObject iste(quint16 kapi, const QByteArray& yol, const QJsonObject& govde) {
    const QByteArray json = QJsonDocument(govde).toJson(QJsonDocument::Compact);
    const QByteArray istek = "POST " + yol +
                             " HTTP/1.1\r\nContent-Length: " + QByteArray::number(json.size()) +
                             "\r\n\r\n" + json;
    const int fd = sakvel::olcum::yerelBaglan(kapi);
    if (fd < 0) return {};
    ::send(fd, istek.constData(), static_cast<std::size_t>(istek.size()), 0);
    QByteArray yanit;
    char tampon[65536];
    for (ssize_t n; (n = ::recv(fd, tampon, sizeof tampon, 0)) > 0;) yanit.append(tampon, n);
    ::close(fd);
    const qsizetype bas = yanit.indexOf("\r\n\r\n");
    return bas < 0 ? QJsonObject() : QJsonDocument::fromJson(yanit.mid(bas + 4)).object();
}

struct Olcum {
    std::vector<double> ms;  // wall time of each run
    double islemci = 0;      // processor seconds of all runs together
    double ortanca() const { return yuzdelik(0.5); }
    double yuzdelik(double p) const {
        std::vector<double> v = ms;
        std::sort(v.begin(), v.end());
        const auto i = static_cast<std::size_t>(p * static_cast<double>(v.size() - 1) + 0.5);
        return v[std::min(i, v.size() - 1)];
    }
    double islemciMs() const { return islemci * 1000.0 / static_cast<double>(ms.size()); }
};

template <class F>
Olcum olc(int tekrar, F&& f) {
    Olcum o;
    const double islemci = sakvel::olcum::islemciSaniyesi();
    for (int i = 0; i < tekrar; ++i) {
        const auto bas = Saat::now();
        f(i);
        o.ms.push_back(std::chrono::duration<double, std::milli>(Saat::now() - bas).count());
    }
    o.islemci = sakvel::olcum::islemciSaniyesi() - islemci;
    return o;
}

void satir(const char* ad, const Olcum& o) {
    std::printf("  %-44s median %9.2f ms  p99 %9.2f ms  cpu/run %9.2f ms\n", ad, o.ortanca(),
                o.yuzdelik(0.99), o.islemciMs());
}

}  // namespace

int main(int argc, char** argv) {
    const std::size_t fotoSayisi = argc > 1 ? std::stoul(argv[1]) : 1'000'000;
    const int tekrar = argc > 2 ? std::stoi(argv[2]) : 200;
    platform::testing::TempFolder ev;
    sakvel::olcum::ayriEv(ev.path());
    QCoreApplication app(argc, argv);
    QCoreApplication::setOrganizationName("Sakvel");
    QCoreApplication::setApplicationName("SakvelIstekBench");
    QSettings().setValue("model", "hizli");  // the base model

    const fs::path K = ev / "Library/Application Support/Sakvel";
    const fs::path modelKlasoru = K / "modeller/base";
    std::printf("writing the base-size model and stores of %zu and 20000 photos...\n", fotoSayisi);
    std::fflush(stdout);
    platform::testing::writeTinyModelFolder(modelKlasoru, platform::testing::TinyOptions::base());
    const fs::path buyuk = K / "kataloglar/Buyuk/dizin-base.sqlite";
    const fs::path grup = K / "kataloglar/Grup/dizin-base.sqlite";
    dizinYaz(buyuk, fotoSayisi, 7);
    dizinYaz(grup, 20'000, 1'000'007);

    // The state object on a thread of its own, with a watch on its event loop.
    std::atomic<std::int64_t> ileri{0};  // ms added to the index cache's clock
    sakvel::olcum::AyriIplikteUygulama uygulama([&ileri](sakvel::Uygulama& u) {
        sakvel::UygulamaTestKapisi::saat(u, [&ileri] {
            return std::chrono::duration_cast<std::chrono::milliseconds>(
                       Saat::now().time_since_epoch())
                       .count() +
                   ileri.load();
        });
    });
    std::atomic<std::int64_t>& enUzunBekleme = uygulama.enUzunBekleme;
    const quint16 kapi = sakvel::olcum::baglantiKapisi();

    const QString metin = QStringLiteral("kırmızı bir araba deniz kenarında");
    const QJsonObject ara{{"katalog", "Buyuk"}, {"metin", metin}};
    std::printf("loading through the first request...\n");
    std::fflush(stdout);
    const QJsonObject ilk = iste(kapi, "/ara", ara);
    if (ilk["sonuc"].toArray().size() != 100) {
        std::printf("unexpected reply: %s\n", QJsonDocument(ilk).toJson().constData());
        return 1;
    }

    // The engine alone, in the same run; the state object's event loop idles meanwhile,
    // so its worst delay here is what the machine's load alone causes.
    enUzunBekleme = 0;
    const sakvel::MetinModeli model(modelKlasoru, modelKlasoru / "derlenmis");
    const sakvel::AramaDizini dizin(buyuk);
    const std::vector<float> sorgu = model.vektor(metin.toStdString());
    const Olcum kodlama = olc(tekrar, [&](int) { (void)model.vektor(metin.toStdString()); });
    const Olcum siralama = olc(tekrar, [&](int) { (void)dizin.ara(sorgu, 100, {}, std::nullopt); });
    const Olcum yukleme = olc(3, [&](int) { sakvel::AramaDizini d(buyuk); });
    const sakvel::AramaDizini grupDizini(grup);
    const Olcum grupYalniz = olc(10, [&](int) { (void)grupDizini.gruplar(std::nullopt, 0.97f); });

    const std::int64_t bostaBekleme = enUzunBekleme;

    // Over HTTP.
    enUzunBekleme = 0;
    const Olcum http = olc(tekrar, [&](int) { (void)iste(kapi, "/ara", ara); });
    const std::int64_t aramaBeklemesi = enUzunBekleme.exchange(0);
    const Olcum suresiDolmus = olc(3, [&](int) {
        ileri += 301'000;
        (void)iste(kapi, "/ara", ara);
    });
    const std::int64_t yuklemeBeklemesi = enUzunBekleme.exchange(0);
    const QJsonObject grupIstegi{{"katalog", "Grup"}};
    (void)iste(kapi, "/gruplar", grupIstegi);  // loads the index
    const Olcum grupHttp = olc(10, [&](int) { (void)iste(kapi, "/gruplar", grupIstegi); });
    const std::int64_t grupBeklemesi = enUzunBekleme.exchange(0);

    std::printf("\n%zu photos x %zu, base text tower; %d runs each\n", dizin.kimlikler().size(),
                kBoyut, tekrar);
    satir("text encoding alone", kodlama);
    satir("ranked search alone (adet 100)", siralama);
    satir("\"/ara\" over HTTP, index cached", http);
    satir("loading the index alone", yukleme);
    satir("\"/ara\" over HTTP, cache expired", suresiDolmus);
    satir("gruplar alone (20,000 photos)", grupYalniz);
    satir("\"/gruplar\" over HTTP (20,000 photos)", grupHttp);
    const double toplamOrtanca = kodlama.ortanca() + siralama.ortanca();
    const double toplamP99 = kodlama.yuzdelik(0.99) + siralama.yuzdelik(0.99);
    std::printf(
        "\n\"/ara\" cached: median %.2f ms vs encode+search %.2f ms: +%.2f ms (target <= +3 ms)\n",
        http.ortanca(), toplamOrtanca, http.ortanca() - toplamOrtanca);
    std::printf("               p99    %.2f ms vs encode+search %.2f ms: ratio %.3f (target <= 1.5)\n",
                http.yuzdelik(0.99), toplamP99, http.yuzdelik(0.99) / toplamP99);
    std::printf("               cpu/run %.2f ms vs %.2f ms: ratio %.3f\n", http.islemciMs(),
                kodlama.islemciMs() + siralama.islemciMs(),
                http.islemciMs() / (kodlama.islemciMs() + siralama.islemciMs()));
    std::printf(
        "\"/ara\" expired: median %.1f ms vs load alone %.1f ms: ratio %.3f "
        "(vs load+encode+search %.3f)\n",
        suresiDolmus.ortanca(), yukleme.ortanca(), suresiDolmus.ortanca() / yukleme.ortanca(),
        suresiDolmus.ortanca() / (yukleme.ortanca() + toplamOrtanca));
    std::printf(
        "\"/gruplar\": median %.2f ms vs %.2f ms alone: ratio %.3f (target <= 1.05); "
        "cpu ratio %.3f\n",
        grupHttp.ortanca(), grupYalniz.ortanca(), grupHttp.ortanca() / grupYalniz.ortanca(),
        grupHttp.islemciMs() / grupYalniz.islemciMs());
    std::printf(
        "worst delay of the state object's event loop (2 ms timer; target <= 50 ms): %lld ms "
        "during cached \"/ara\", %lld ms during expired \"/ara\" (index loads), %lld ms during "
        "\"/gruplar\"; %lld ms while it idled beside the engine-alone runs\n",
        static_cast<long long>(aramaBeklemesi), static_cast<long long>(yuklemeBeklemesi),
        static_cast<long long>(grupBeklemesi), static_cast<long long>(bostaBekleme));

    return 0;
}
