// The request server while a client streams a body of 63 MB, in one run:
// - "/durum" from another client, one after another, against "/durum" alone: median,
//   99th percentile and worst latency (target: worst never above 50 ms);
// - the large request itself, from its first byte sent to its reply, against parsing its
//   JSON alone;
// - the worst delay of the state object's event loop (a 2 ms timer) meanwhile.
// The state object answers both, on a thread of its own with its event loop, as the
// application's main thread does; the large request is a text search whose "numaralar"
// hold 7 million local numbers, for a catalog that has no index.
//
//   build/bin/sunucu_bench [streams=3] [mb=63]

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "Platform/testing/TempFolder.hpp"
#include "Sakvel/Services/Sunucu.hpp"
#include "Sakvel/State/Uygulama.hpp"
#include "bench/UygulamaOlcum.hpp"

using Saat = std::chrono::steady_clock;

namespace {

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
};

void satir(const char* ad, const Dagilim& d) {
    std::printf("  %-40s n %5zu  median %8.2f ms  p99 %8.2f ms  worst %8.2f ms\n", ad,
                d.ms.size(), d.yuzdelik(0.5), d.yuzdelik(0.99), d.enKotu());
}

}  // namespace

int main(int argc, char** argv) {
    const int akisSayisi = argc > 1 ? std::stoi(argv[1]) : 3;
    const qint64 mb = argc > 2 ? std::stoll(argv[2]) : 63;
    platform::testing::TempFolder ev;
    sakvel::olcum::ayriEv(ev.path());
    QCoreApplication app(argc, argv);
    QCoreApplication::setOrganizationName("Sakvel");
    QCoreApplication::setApplicationName("SakvelSunucuBench");

    // The large body: a text search within 7 million local numbers (8 digits each).
    QByteArray govde = R"({"katalog":"Yok","metin":"deniz","numaralar":[)";
    for (qint64 n = 10'000'000; govde.size() < mb * 1'000'000 - 10; ++n) {
        govde += QByteArray::number(n);
        govde += ',';
    }
    govde.chop(1);
    govde += "]}";
    const QByteArray bas =
        "POST /ara HTTP/1.1\r\nContent-Length: " + QByteArray::number(govde.size()) + "\r\n\r\n";

    // The state object on a thread of its own, with a watch on its event loop.
    sakvel::olcum::AyriIplikteUygulama uygulama;
    std::atomic<std::int64_t>& enUzunBekleme = uygulama.enUzunBekleme;
    const quint16 kapi = sakvel::olcum::baglantiKapisi();

    // Baselines: "/durum" alone, and parsing the large body alone.
    enUzunBekleme = 0;
    Dagilim yalniz;
    for (int i = 0; i < 300; ++i) {
        yalniz.ms.push_back(durum(kapi));
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    const std::int64_t bostaBekleme = enUzunBekleme;
    Dagilim ayristirma;
    for (int i = 0; i < akisSayisi; ++i) {
        const auto t = Saat::now();
        const QJsonObject o = QJsonDocument::fromJson(govde).object();
        ayristirma.ms.push_back(msSince(t));
        if (!o.contains("numaralar")) std::printf("the large body does not parse\n");
    }

    // The large requests one after another, "/durum" beside them until they are done.
    enUzunBekleme = 0;
    std::atomic<bool> bitti{false};
    Dagilim buyuk;
    Dagilim yaninda;
    bool buyukYanitli = true;
    std::thread akis([&] {
        for (int i = 0; i < akisSayisi; ++i) {
            const auto t = Saat::now();
            const int fd = sakvel::olcum::yerelBaglan(kapi);
            bool tamam = fd >= 0 && gonder(fd, bas.constData(), std::size_t(bas.size()));
            for (qsizetype g = 0; tamam && g < govde.size(); g += 65536) {
                tamam = gonder(fd, govde.constData() + g,
                               std::size_t(std::min<qsizetype>(65536, govde.size() - g)));
            }
            const QJsonObject y = tamam ? yanitiOku(fd) : QJsonObject();
            if (fd >= 0) ::close(fd);
            buyuk.ms.push_back(msSince(t));
            buyukYanitli = buyukYanitli && y.contains("hata");
        }
        bitti = true;
    });
    while (!bitti) {
        yaninda.ms.push_back(durum(kapi));
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    akis.join();
    const std::int64_t bekleme = enUzunBekleme;

    const bool hepsiYanitli =
        buyukYanitli && std::none_of(yaninda.ms.begin(), yaninda.ms.end(),
                                     [](double m) { return m < 0; }) &&
        std::none_of(yalniz.ms.begin(), yalniz.ms.end(), [](double m) { return m < 0; });
    std::printf("\nbody %.1f MB, %d streams\n", static_cast<double>(govde.size()) / 1e6,
                akisSayisi);
    satir("\"/durum\" alone", yalniz);
    satir("\"/durum\" while a large body streams", yaninda);
    satir("large request, first byte to reply", buyuk);
    satir("parsing the large body alone", ayristirma);
    std::printf("\n\"/durum\" while streaming: worst %.2f ms (target <= 50 ms), p99 %.2f ms vs "
                "%.2f ms alone: ratio %.2f\n",
                yaninda.enKotu(), yaninda.yuzdelik(0.99), yalniz.yuzdelik(0.99),
                yaninda.yuzdelik(0.99) / yalniz.yuzdelik(0.99));
    std::printf("large request: median %.0f ms vs parsing alone %.0f ms: ratio %.2f\n",
                buyuk.yuzdelik(0.5), ayristirma.yuzdelik(0.5),
                buyuk.yuzdelik(0.5) / ayristirma.yuzdelik(0.5));
    std::printf("worst delay of the state object's event loop (2 ms timer): %lld ms while "
                "streaming, %lld ms during \"/durum\" alone\n",
                static_cast<long long>(bekleme), static_cast<long long>(bostaBekleme));
    if (!hepsiYanitli) std::printf("SOME REQUESTS WERE NOT ANSWERED\n");

    return hepsiYanitli ? 0 : 1;
}
