// The request server while another client streams a request of 63 MB, for each shape of
// request (`test::buyukGovdeler`), in one run:
// - "numbers": a text search whose "numaralar" hold 7 million local numbers, to "/ara";
// - "text": a text search of one long "metin", to "/ara";
// - "uuid": a search for photos like one whose "uuid" is one long text, to "/benzer";
// - "not JSON": the numbers body with its closing brackets missing, to "/ara" (parsed to
//   its end before it fails);
// - "long target": a request whose target is that long, with a short body.
// For each shape:
// - "/durum" from another client, one after another, while the large requests stream and
//   are answered: median, 99th percentile and worst latency (target: worst at most 50 ms),
//   against "/durum" alone;
// - the worst delay of the state object's event loop (a 2 ms timer) meanwhile;
// - the large request itself, from its first byte sent to its reply, against parsing it
//   alone (head and body).
// The state object answers, on a thread of its own with its event loop, as the
// application's main thread does; the catalog has no index, so every large request ends in
// an error reply once it has been read. The load average of the machine is printed at
// the start and the end: the figures mean what the target asks only on an idle machine.
//
//   build/bin/sunucu_bench [streams=3] [mb=63] [shape]   (a shape's name: that shape alone)

#include <sys/socket.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "Platform/testing/TempFolder.hpp"
#include "Sakvel/testing/BuyukGovdeler.hpp"
#include "bench/UygulamaOlcum.hpp"

using Saat = std::chrono::steady_clock;

namespace {

constexpr double kHedefMs = 50;

double msSince(Saat::time_point bas) {
    return std::chrono::duration<double, std::milli>(Saat::now() - bas).count();
}

bool gonder(int fd, const char* veri, std::size_t boyut) {
    while (boyut > 0) {
        const ssize_t n = ::send(fd, veri, boyut, MSG_NOSIGNAL);
        if (n <= 0) return false;
        veri += n;
        boyut -= static_cast<std::size_t>(n);
    }
    return true;
}

// The reply's body after the server closed; empty when none came.
QJsonObject yanitiOku(int fd) {
    QByteArray yanit;
    char tampon[65536];
    for (ssize_t n; (n = ::recv(fd, tampon, sizeof tampon, 0)) > 0;) yanit.append(tampon, n);
    const qsizetype bas = yanit.indexOf("\r\n\r\n");
    return bas < 0 ? QJsonObject() : QJsonDocument::fromJson(yanit.mid(bas + 4)).object();
}

// "/durum" on a fresh connection; its latency in ms, or -1 without a version in the reply.
double durum(quint16 kapi) {
    const auto bas = Saat::now();
    const int fd = sakvel::olcum::yerelBaglan(kapi);
    if (fd < 0) return -1;
    static const char istek[] = "GET /durum HTTP/1.1\r\n\r\n";
    gonder(fd, istek, sizeof istek - 1);
    const QJsonObject y = yanitiOku(fd);
    ::close(fd);
    return y.contains("surum") ? msSince(bas) : -1;
}

struct Dagilim {
    std::vector<double> ms;
    double yuzdelik(double p) const {
        std::vector<double> v = ms;
        std::sort(v.begin(), v.end());
        const auto i = static_cast<std::size_t>(p * static_cast<double>(v.size() - 1) + 0.5);
        return v[std::min(i, v.size() - 1)];
    }
    double enKotu() const { return *std::max_element(ms.begin(), ms.end()); }
    bool yanitsizVar() const {
        return std::any_of(ms.begin(), ms.end(), [](double m) { return m < 0; });
    }
};

// The 1, 5 and 15 minute load averages, as /proc/loadavg gives them.
std::string yukOrtalamasi() {
    std::ifstream dosya("/proc/loadavg");
    std::string bir, bes, onBes;
    dosya >> bir >> bes >> onBes;
    return bir + " " + bes + " " + onBes;
}

struct Sonuc {
    const char* ad = "";
    double mb = 0;
    Dagilim yaninda;
    std::int64_t bekleme = 0;
    Dagilim buyuk;
    Dagilim ayristirma;
    bool yanitli = true;
};

void satir(const char* ad, const Dagilim& d) {
    std::printf("  %-34s n %5zu  median %7.2f ms  p99 %7.2f ms  worst %7.2f ms\n", ad, d.ms.size(),
                d.yuzdelik(0.5), d.yuzdelik(0.99), d.enKotu());
}

}  // namespace

int main(int argc, char** argv) {
    const int akisSayisi = argc > 1 ? std::stoi(argv[1]) : 3;
    const qint64 mb = argc > 2 ? std::stoll(argv[2]) : 63;
    const std::string yalnizBicim = argc > 3 ? argv[3] : "";
    const std::string yukBasta = yukOrtalamasi();
    platform::testing::TempFolder ev;
    sakvel::olcum::ayriEv(ev.path());
    QCoreApplication app(argc, argv);
    QCoreApplication::setOrganizationName("Sakvel");
    QCoreApplication::setApplicationName("SakvelSunucuBench");

    // The state object on a thread of its own, with a watch on its event loop.
    sakvel::olcum::AyriIplikteUygulama uygulama;
    std::atomic<std::int64_t>& enUzunBekleme = uygulama.enUzunBekleme;
    const quint16 kapi = sakvel::olcum::baglantiKapisi();

    // The baseline: "/durum" alone.
    enUzunBekleme = 0;
    Dagilim yalniz;
    for (int i = 0; i < 300; ++i) {
        yalniz.ms.push_back(durum(kapi));
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    const std::int64_t bostaBekleme = enUzunBekleme;

    std::vector<Sonuc> sonuclar;
    for (const sakvel::test::BuyukGovde& b : sakvel::test::buyukGovdeler(mb * 1'000'000)) {
        if (!yalnizBicim.empty() && yalnizBicim != b.ad) continue;
        Sonuc s;
        s.ad = b.ad;
        const QByteArray istek = "POST " + b.yol + " HTTP/1.1\r\nContent-Length: " +
                                 QByteArray::number(b.govde.size()) + "\r\n\r\n" + b.govde;
        s.mb = static_cast<double>(istek.size()) / 1e6;
        // Parsing the request alone, head and body, as the server does.
        for (int i = 0; i < akisSayisi; ++i) {
            const auto t = Saat::now();
            const std::optional<sakvel::Sunucu::Istek> cozulen = sakvel::Sunucu::coz(istek);
            s.ayristirma.ms.push_back(msSince(t));
        }

        // The large requests one after another, "/durum" beside them until all are answered.
        enUzunBekleme = 0;
        std::atomic<bool> bitti{false};
        std::thread akis([&] {
            for (int i = 0; i < akisSayisi; ++i) {
                const auto t = Saat::now();
                const int fd = sakvel::olcum::yerelBaglan(kapi);
                bool tamam = fd >= 0;
                for (qsizetype g = 0; tamam && g < istek.size(); g += 65536) {
                    tamam = gonder(fd, istek.constData() + g,
                                   std::size_t(std::min<qsizetype>(65536, istek.size() - g)));
                }
                const QJsonObject y = tamam ? yanitiOku(fd) : QJsonObject();
                if (fd >= 0) ::close(fd);
                s.buyuk.ms.push_back(msSince(t));
                s.yanitli = s.yanitli && y.contains("hata");
            }
            bitti = true;
        });
        while (!bitti) {
            s.yaninda.ms.push_back(durum(kapi));
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        akis.join();
        s.bekleme = enUzunBekleme;
        s.yanitli = s.yanitli && !s.yaninda.yanitsizVar();
        sonuclar.push_back(std::move(s));
    }

    std::printf("\nthe request server beside a large request: %d streams of each shape, load "
                "average %s at the start, %s at the end\n\n",
                akisSayisi, yukBasta.c_str(), yukOrtalamasi().c_str());
    satir("\"/durum\" alone", yalniz);
    std::printf("  (state object's event loop, worst delay: %lld ms)\n",
                static_cast<long long>(bostaBekleme));
    bool hepsiYanitli = !yalniz.yanitsizVar();
    bool hedef = true;
    for (const Sonuc& s : sonuclar) {
        std::printf("\n%s, request %.1f MB\n", s.ad, s.mb);
        satir("\"/durum\" while it streams", s.yaninda);
        std::printf("  state object's event loop, worst delay: %lld ms\n",
                    static_cast<long long>(s.bekleme));
        satir("large request, first byte to reply", s.buyuk);
        satir("parsing it alone", s.ayristirma);
        hepsiYanitli = hepsiYanitli && s.yanitli;
        hedef = hedef && s.yaninda.enKotu() <= kHedefMs;
    }

    std::printf("\n%-10s %12s %12s %12s %14s %12s\n", "shape", "median ms", "p99 ms",
                "worst ms", "loop delay ms", "worst/target");
    for (const Sonuc& s : sonuclar) {
        std::printf("%-10s %12.2f %12.2f %12.2f %14lld %12.2f\n", s.ad, s.yaninda.yuzdelik(0.5),
                    s.yaninda.yuzdelik(0.99), s.yaninda.enKotu(), static_cast<long long>(s.bekleme),
                    s.yaninda.enKotu() / kHedefMs);
    }
    std::printf("\"/durum\" worst at most %.0f ms for every shape: %s (load average %s at the "
                "start, %s at the end)\n",
                kHedefMs, hedef ? "met" : "NOT met", yukBasta.c_str(), yukOrtalamasi().c_str());
    if (!hepsiYanitli) std::printf("SOME REQUESTS WERE NOT ANSWERED\n");

    return hepsiYanitli ? 0 : 1;
}
