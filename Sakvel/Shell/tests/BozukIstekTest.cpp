// 10,000 random and malformed requests through real sockets against the running
// executable, which has scanned a small catalog: mutations of well-formed requests of the
// four kinds (bytes flipped, inserted, removed, repeated, cut; tokens of the protocol and
// of JSON put in; lengths that lie), random bytes, oversized heads and bodies, requests
// cut off or reset, connections that send nothing, requests sent a byte at a time and
// connections held open. Every request the parser sees as complete is answered with a
// well-formed reply of its kind and every other one is closed without a reply; the
// well-formed requests sent in between get exactly their answers; the application never
// ends, gives its connections back and quits cleanly afterwards. The requests come from a
// seed printed with the figures; SAKVEL_ISTEK_TOHUMU=<seed> repeats a run.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <random>
#include <set>
#include <sstream>
#include <thread>

#include "Sakvel/Services/Sunucu.hpp"
#include "Sakvel/testing/Istemci.hpp"
#include "Sakvel/testing/OrnekKatalog.hpp"
#include "Sakvel/testing/SakvelSureci.hpp"
#include "Sakvel/testing/TestOrtami.hpp"

namespace sakvel {
namespace {

namespace fs = std::filesystem;
using Saat = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr int kIstek = 10000;
constexpr int kIplik = 4;          // clients sending at once
constexpr int kYavasIplik = 2;     // of them, clients that send slowly or hold connections
constexpr int kOrnekAraligi = 50;  // every 50th request of a client is a well-formed one

QByteArray http(const QByteArray& yol, const QByteArray& govde) {
    return "POST " + yol + " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n" +
           "Content-Length: " + QByteArray::number(govde.size()) + "\r\n\r\n" + govde;
}

QByteArray json(const QJsonObject& o) {
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

// A well-formed request of one of the four kinds, with random members.
QByteArray iyiIstek(std::mt19937& r) {
    const auto sayi = [&](int a, int b) { return std::uniform_int_distribution<int>(a, b)(r); };
    static const char* kelimeler[] = {"a", "red", "car", "dog", "beach", "sunset", "çiçek", "日本"};
    QJsonArray numaralar;
    for (int i = sayi(0, 6); i > 0; --i) numaralar.append(sayi(1, 45));
    switch (sayi(0, 3)) {
        case 0:
            return http("/durum", sayi(0, 1) ? "" : "{}");
        case 1: {
            QString metin;
            for (int i = sayi(0, 5); i > 0; --i)
                metin += QString::fromUtf8(kelimeler[sayi(0, 7)]) + u' ';
            QJsonObject o{{"katalog", "Ana"}, {"metin", metin}, {"adet", sayi(1, 20)}};
            if (sayi(0, 1)) o["numaralar"] = numaralar;
            return http("/ara", json(o));
        }
        case 2: {
            QJsonObject o{{"katalog", "Ana"}, {"uuid", "j" + QString::number(sayi(0, 30))}};
            if (sayi(0, 1)) o["adet"] = sayi(1, 20);
            if (sayi(0, 1)) o["numaralar"] = numaralar;
            return http("/benzer", json(o));
        }
        default: {
            QJsonObject o{{"katalog", "Ana"}, {"esik", sayi(0, 1) ? "ayni" : "benzer"}};
            if (sayi(0, 1)) o["numaralar"] = numaralar;
            return http("/gruplar", json(o));
        }
    }
}

// Pieces of the protocol and of JSON that mutations put in.
const QByteArray kParcalar[] = {"\r\n",
                                "\r\n\r\n",
                                " ",
                                "\t",
                                "Content-Length:",
                                "content-length: ",
                                "CONTENT-LENGTH :",
                                "-1",
                                "0",
                                "+7",
                                "99999999999999999999999",
                                "18446744073709551616",
                                "{",
                                "}",
                                "[",
                                "]",
                                "\"",
                                ",",
                                ":",
                                "null",
                                "true",
                                "1e999",
                                "-0",
                                "\\u0000",
                                "\\ud800",
                                "\\",
                                "\xff\xfe",
                                "\xc3\x28",
                                QByteArray(1, '\0'),
                                "/ara",
                                "/benzer",
                                "/gruplar",
                                "/durum",
                                "/ARA",
                                "/ara?x=1",
                                "katalog",
                                "numaralar",
                                "adet",
                                "uuid",
                                "metin",
                                "esik",
                                "..",
                                "Ana/..",
                                "\"katalog\":\"..\"",
                                "\"adet\":-5",
                                "\"adet\":1e300",
                                "\"numaralar\":[1.5,\"x\"]",
                                "\"numaralar\":[-9223372036854775808]",
                                "[[[[[[[[[[[[[[[[[[[[",
                                "\xef\xbb\xbf"};

// A mutation of `istek` as a fuzzer makes it: one to four random edits.
QByteArray degistir(QByteArray istek, std::mt19937& r) {
    const auto sayi = [&](int a, int b) { return std::uniform_int_distribution<int>(a, b)(r); };
    const auto yer = [&] { return istek.isEmpty() ? 0 : sayi(0, static_cast<int>(istek.size())); };
    for (int adim = sayi(1, 4); adim > 0; --adim) {
        switch (sayi(0, 9)) {
            case 0:  // a bit flipped
                if (!istek.isEmpty())
                    istek[sayi(0, static_cast<int>(istek.size()) - 1)] ^=
                        static_cast<char>(1 << sayi(0, 7));
                break;
            case 1:  // a random byte
                if (!istek.isEmpty())
                    istek[sayi(0, static_cast<int>(istek.size()) - 1)] =
                        static_cast<char>(sayi(0, 255));
                break;
            case 2: {  // random bytes put in
                QByteArray b;
                for (int i = sayi(1, 8); i > 0; --i) b += static_cast<char>(sayi(0, 255));
                istek.insert(yer(), b);
                break;
            }
            case 3: {  // a range removed
                const int a = yer();
                istek.remove(a, sayi(1, 16));
                break;
            }
            case 4: {  // a range repeated
                const int a = yer();
                istek.insert(yer(), istek.mid(a, sayi(1, 32)));
                break;
            }
            case 5:
            case 6:  // a token put in
                istek.insert(yer(), kParcalar[sayi(0, static_cast<int>(std::size(kParcalar)) - 1)]);
                break;
            case 7: {  // the length lies
                const qsizetype i = istek.indexOf("Content-Length: ");
                if (i >= 0) {
                    const qsizetype son = istek.indexOf("\r\n", i);
                    istek.replace(i + 16, son - i - 16,
                                  QByteArray::number(sayi(-3, static_cast<int>(istek.size()) + 3)));
                }
                break;
            }
            case 8:  // cut short
                istek.truncate(yer());
                break;
            default:  // another request spliced on
                istek = istek.left(yer()) + iyiIstek(r).mid(sayi(0, 40));
                break;
        }
    }
    return istek;
}

// What a reply to a complete request must look like: status, headers, a body of the
// declared length holding a JSON object with the members of its kind.
std::string yanitHatasi(const QByteArray& yanit, const Sunucu::Istek& istek) {
    const qsizetype ayrac = yanit.indexOf("\r\n\r\n");
    if (!yanit.startsWith("HTTP/1.1 200 OK\r\n") || ayrac < 0) return "no reply";
    const QByteArray bas = yanit.left(ayrac);
    const QByteArray govde = yanit.mid(ayrac + 4);
    if (!bas.contains("\r\nConnection: close") ||
        !bas.contains("\r\nContent-Length: " + QByteArray::number(govde.size())))
        return "bad headers";
    QJsonParseError hata{};
    const QJsonDocument belge = QJsonDocument::fromJson(govde, &hata);
    if (hata.error != QJsonParseError::NoError || !belge.isObject()) return "body is no object";
    const QJsonObject o = belge.object();
    if (o.contains("hata")) return o.value("hata").isString() && o.size() == 1 ? "" : "bad error";
    if (istek.yol == "/durum") return o.value("surum").isString() ? "" : "no version";
    if (istek.yol == "/ara" || istek.yol == "/benzer")
        return o.value("sonuc").isArray() && o.value("benzerlik").isArray() ? "" : "no result";
    if (istek.yol == "/gruplar") return o.value("gruplar").isArray() ? "" : "no groups";
    return "an unknown request answered without an error";
}

// The replies of the well-formed requests sent in between, checked member by member.
std::string ornekHatasi(quint16 kapi, int tur, int okunabilir, int toplam) {
    test::Istemci b(kapi);
    if (!b.baglandi()) return "cannot connect";
    QByteArray istek;
    switch (tur % 4) {
        case 0:
            istek = http("/durum", "");
            break;
        case 1:
            istek = http("/ara", R"({"katalog":"Ana","metin":"a red car","adet":5})");
            break;
        case 2:
            istek = http("/benzer", R"({"katalog":"Ana","uuid":"j7","adet":3})");
            break;
        default:
            istek = http("/gruplar", R"({"katalog":"Ana","esik":"ayni"})");
            break;
    }
    b.gonder(istek);
    const QByteArray yanit = b.hepsiniOku();
    const QJsonObject o = test::yanitGovdesi(yanit);
    const std::string metin = " (" + yanit.right(300).toStdString() + ")";
    switch (tur % 4) {
        case 0:
            return o.size() == 1 && o.value("surum").isString() ? "" : "/durum" + metin;
        case 1: {
            const QJsonArray b2 = o.value("benzerlik").toArray();
            bool sirali = b2.size() == 5;
            for (qsizetype i = 1; sirali && i < b2.size(); ++i)
                sirali = b2[i - 1].toDouble() >= b2[i].toDouble();
            return o.value("sonuc").toArray().size() == 5 && sirali &&
                           o.value("taranan").toInt() == okunabilir &&
                           o.value("toplam").toInt() == toplam
                       ? ""
                       : "/ara" + metin;
        }
        case 2:
            return o.value("sonuc").toArray().size() == 3 &&
                           o.value("sonuc").toArray().first().toString() == "kopya"
                       ? ""
                       : "/benzer" + metin;
        default:
            for (const QJsonValue& g : o.value("gruplar").toArray())
                if (g.toArray().contains(QJsonValue("j7")) &&
                    g.toArray().contains(QJsonValue("kopya")))
                    return "";
            return "/gruplar" + metin;
    }
}

// Open TCP sockets of the process: the server's listener and its connections. The image
// workers' socket pairs and the local sockets are left out, since the workers end after
// idling whatever the server does.
int soketler(const test::SakvelSureci& sakvel) {
    std::set<std::string> tcp;  // "socket:[<inode>]" of every TCP socket the process sees
    for (const char* tablo : {"tcp", "tcp6"}) {
        std::ifstream dosya("/proc/" + std::to_string(sakvel.pid()) + "/net/" + tablo);
        std::string satir;
        std::getline(dosya, satir);  // the heading
        while (std::getline(dosya, satir)) {
            std::istringstream alanlar(satir);
            std::string alan;
            for (int i = 0; i < 10 && alanlar >> alan; ++i) {
            }
            if (alanlar) tcp.insert("socket:[" + alan + "]");
        }
    }
    const std::vector<std::string> hedefler = sakvel.tanimlayiciHedefleri();
    return static_cast<int>(std::count_if(hedefler.begin(), hedefler.end(),
                                          [&](const std::string& h) { return tcp.count(h) > 0; }));
}

struct Sayac {
    std::atomic<int> gonderilen{0}, yanitlanan{0}, kapatilan{0}, kesilen{0}, ornek{0};
    std::atomic<int> hata{0};
    std::atomic<long> enUzunMs{0};  // the slowest reply to a complete request
    std::mutex kilit;
    std::vector<std::string> ilkHatalar;

    void yanlis(const std::string& metin) {
        ++hata;
        std::lock_guard k(kilit);
        if (ilkHatalar.size() < 10) ilkHatalar.push_back(metin);
    }
};

// Sends `istek` whole, ends the sending side and checks what comes back against the
// parser: a complete request gets its reply, any other one none.
void gonderVeDenetle(quint16 kapi, QByteArray istek, Sayac& s, bool yavas, std::mt19937& r) {
    test::Istemci b(kapi);
    if (!b.baglandi()) {
        s.yanlis("cannot connect");
        return;
    }
    const std::optional<Sunucu::Istek> beklenen = Sunucu::coz(istek);
    if (yavas) {
        // A byte or a few at a time, with pauses. Bytes after a complete request would
        // still be on their way when the server has replied and closed (and then reset
        // the connection, dropping the reply): a slow client ends with the request.
        if (beklenen) {
            qsizetype alt = 0, ust = istek.size();  // the shortest complete prefix
            while (alt < ust) {
                const qsizetype orta = (alt + ust) / 2;
                if (Sunucu::coz(QByteArrayView(istek).first(orta))) {
                    ust = orta;
                } else {
                    alt = orta + 1;
                }
            }
            istek.truncate(ust);
        }
        for (qsizetype i = 0; i < istek.size();) {
            const qsizetype n =
                std::min<qsizetype>(istek.size() - i, std::uniform_int_distribution<int>(1, 7)(r));
            b.gonder(istek.mid(i, n));
            i += n;
            std::this_thread::sleep_for(milliseconds(std::uniform_int_distribution<int>(0, 3)(r)));
        }
    } else {
        b.gonder(istek);
    }
    // A complete request is answered while the sending side stays open, as the plug-in
    // waits; for any other one the client stops sending.
    if (!beklenen) b.yazmayiKapat();
    const auto once = Saat::now();
    const QByteArray yanit = b.hepsiniOku();
    const long ms = std::chrono::duration_cast<milliseconds>(Saat::now() - once).count();
    if (beklenen && ms > s.enUzunMs) s.enUzunMs = ms;
    if (beklenen) {
        const std::string hata = yanitHatasi(yanit, *beklenen);
        if (!hata.empty()) {
            s.yanlis(hata + " for " + istek.left(200).toStdString() + " → " +
                     yanit.left(300).toStdString());
        } else {
            ++s.yanitlanan;
        }
    } else if (!yanit.isEmpty()) {
        s.yanlis("an incomplete request answered: " + istek.left(200).toStdString());
    } else {
        ++s.kapatilan;
    }
}

TEST(BozukIstek, OnBinBozukIstekteUygulamaAyaktaVeIyiIsteklereYanitVerir) {
    const auto bas = Saat::now();
    const std::uint32_t tohum = test::tohum("SAKVEL_ISTEK_TOHUMU");

    const fs::path ev = fs::path(test::ev().toStdString()) / "sakvel";
    test::SakvelSureci sakvel(SAKVEL_BINARY_DIR "/bin/Sakvel", ev);
    // A scan was started and is remembered as running; the application goes on with it.
    const test::OrnekKatalog katalog = test::kurulumHazirla(sakvel, 45);
    const int okunabilir = static_cast<int>(katalog.okunabilir.size());

    // The catalog is scanned first.
    ASSERT_TRUE(sakvel.baslat()) << sakvel.gunlukSonu();
    const auto son = Saat::now() + test::kWorkLimit;
    while (Saat::now() < son && !sakvel.ayar("ilkTaramaBitti").toBool()) {
        ASSERT_TRUE(sakvel.calisiyor()) << sakvel.gunlukSonu();
        std::this_thread::sleep_for(milliseconds(50));
    }
    ASSERT_TRUE(sakvel.ayar("ilkTaramaBitti").toBool()) << sakvel.gunlukSonu();
    const quint16 kapi = sakvel.kapi();
    for (int tur = 0; tur < 4; ++tur)
        ASSERT_EQ(ornekHatasi(kapi, tur, okunabilir, katalog.toplam), "");
    const int tanimlayiciOnce = sakvel.tanimlayicilar();
    // The sample requests' connections are closed by then; a count read while the server
    // was still closing one is read again until it holds.
    int soketOnce = soketler(sakvel);
    int ayni = 0;
    for (const auto verme = Saat::now() + test::kStateLimit; ayni < 3 && Saat::now() < verme;) {
        std::this_thread::sleep_for(milliseconds(50));
        const int simdi = soketler(sakvel);
        ayni = simdi == soketOnce ? ayni + 1 : 0;
        soketOnce = std::min(soketOnce, simdi);
    }
    const long bellekOnce = sakvel.bellekKb();
    const double hazirlik = std::chrono::duration<double>(Saat::now() - bas).count();

    Sayac s;
    std::string bellek;  // resident memory after every 2,000 requests
    std::atomic<int> siradaki{0};
    std::vector<std::thread> iplikler;
    for (int ip = 0; ip < kIplik; ++ip) {
        iplikler.emplace_back([&, ip] {
            std::mt19937 r(tohum + static_cast<std::uint32_t>(ip));
            const auto sayi = [&](int a, int b) {
                return std::uniform_int_distribution<int>(a, b)(r);
            };
            const bool yavasIplik = ip < kYavasIplik;
            std::vector<std::unique_ptr<test::Istemci>> bekletilen;  // held open
            for (int n = 0; (n = siradaki.fetch_add(1)) < kIstek;) {
                ++s.gonderilen;
                if (n > 0 && n % 2000 == 0) {
                    std::lock_guard k(s.kilit);
                    bellek += std::to_string(sakvel.bellekKb()) + " ";
                }
                if (n % kOrnekAraligi == 0) {
                    ++s.ornek;
                    const std::string hata =
                        ornekHatasi(kapi, n / kOrnekAraligi, okunabilir, katalog.toplam);
                    if (!hata.empty()) s.yanlis("well-formed request " + hata);
                    continue;
                }
                const int tur = sayi(0, 99);
                if (tur < 65) {  // a mutation
                    gonderVeDenetle(kapi, degistir(iyiIstek(r), r), s, false, r);
                } else if (tur < 72) {  // random bytes
                    QByteArray b;
                    for (int i = sayi(0, 4096); i > 0; --i) b += static_cast<char>(sayi(0, 255));
                    if (sayi(0, 1)) b.insert(sayi(0, static_cast<int>(b.size())), "\r\n\r\n");
                    gonderVeDenetle(kapi, b, s, false, r);
                } else if (tur < 77) {  // a well-formed request, sent slowly by slow clients
                    gonderVeDenetle(kapi, iyiIstek(r), s, yavasIplik, r);
                } else if (tur < 84) {  // cut off, or sent whole and reset before the reply
                    test::Istemci b(kapi);
                    const QByteArray istek = iyiIstek(r);
                    b.gonder(sayi(0, 1) ? istek
                                        : istek.left(sayi(0, static_cast<int>(istek.size()))));
                    if (sayi(0, 1)) std::this_thread::sleep_for(milliseconds(sayi(0, 5)));
                    b.kes();
                    ++s.kesilen;
                } else if (tur < 88) {  // connects and sends nothing
                    test::Istemci b(kapi);
                    b.yazmayiKapat();
                    if (!b.hepsiniOku().isEmpty()) s.yanlis("an empty connection answered");
                    ++s.kapatilan;
                } else if (tur < 91) {  // oversized
                    switch (sayi(0, 3)) {
                        case 0: {  // a body of megabytes: a long text
                            const QByteArray metin(sayi(1, 4) << 20, 'a');
                            gonderVeDenetle(
                                kapi, http("/ara", R"({"katalog":"Ana","metin":")" + metin + "\"}"),
                                s, false, r);
                            break;
                        }
                        case 1: {  // a scope of a million numbers
                            QByteArray dizi = "[";
                            for (int i = 0; i < 1000000; ++i)
                                dizi += QByteArray::number(i % 60) + ',';
                            dizi += "1]";
                            gonderVeDenetle(
                                kapi,
                                http("/gruplar", R"({"katalog":"Ana","numaralar":)" + dizi + "}"),
                                s, false, r);
                            break;
                        }
                        case 2:  // a head of a megabyte that never ends
                            gonderVeDenetle(kapi,
                                            "POST /ara HTTP/1.1\r\nX: " + QByteArray(1 << 20, 'x'),
                                            s, false, r);
                            break;
                        default:  // a length far beyond what comes
                            gonderVeDenetle(
                                kapi, "POST /ara HTTP/1.1\r\nContent-Length: 100000000\r\n\r\n{}",
                                s, false, r);
                            break;
                    }
                } else if (yavasIplik && bekletilen.size() < 8) {  // held open, half sent
                    auto b = std::make_unique<test::Istemci>(kapi);
                    const QByteArray istek = iyiIstek(r);
                    b->gonder(istek.left(sayi(0, static_cast<int>(istek.size()) - 1)));
                    bekletilen.push_back(std::move(b));
                } else {  // a mutation sent slowly
                    gonderVeDenetle(kapi, degistir(iyiIstek(r), r), s, yavasIplik, r);
                }
                // Connections held open close a while later, some with a reset.
                if (!bekletilen.empty() && sayi(0, 40) == 0) {
                    if (sayi(0, 1)) bekletilen.front()->kes();
                    bekletilen.erase(bekletilen.begin());
                    ++s.kesilen;
                }
            }
            s.kesilen += static_cast<int>(bekletilen.size());
        });
    }
    for (std::thread& ip : iplikler) ip.join();
    const double sure = std::chrono::duration<double>(Saat::now() - bas).count() - hazirlik;

    ASSERT_TRUE(sakvel.calisiyor()) << "the application ended:\n" << sakvel.gunlukSonu();
    for (int tur = 0; tur < 4; ++tur)
        EXPECT_EQ(ornekHatasi(kapi, tur, okunabilir, katalog.toplam), "");
    // The server gives its connections back.
    int soketSonra = soketler(sakvel);
    for (const auto verme = Saat::now() + test::kStateLimit;
         soketSonra > soketOnce && Saat::now() < verme;) {
        std::this_thread::sleep_for(milliseconds(50));
        soketSonra = soketler(sakvel);
    }
    const int tanimlayiciSonra = sakvel.tanimlayicilar();
    const long bellekSonra = sakvel.bellekKb();
    std::printf(
        "[ figures ] seed %u: %d requests in %.1f s with %d clients: %d answered as "
        "complete (the slowest in %ld ms), %d closed without a reply as incomplete, %d cut off or "
        "reset by the "
        "client, %d well-formed ones in between all answered: %s; %d faults; "
        "descriptors %d before, %d after (sockets %d, %d); resident memory %ld kB before, "
        "%s kB during, %ld kB after\n",
        tohum, s.gonderilen.load(), sure, kIplik, s.yanitlanan.load(), s.enUzunMs.load(),
        s.kapatilan.load(), s.kesilen.load(), s.ornek.load(), s.hata == 0 ? "yes" : "no",
        s.hata.load(), tanimlayiciOnce, tanimlayiciSonra, soketOnce, soketSonra, bellekOnce,
        bellek.c_str(), bellekSonra);
    EXPECT_EQ(s.gonderilen.load(), kIstek);
    EXPECT_EQ(s.hata.load(), 0);
    for (const std::string& h : s.ilkHatalar) ADD_FAILURE() << h;
    EXPECT_EQ(soketSonra, soketOnce) << "connections are not given back";
    EXPECT_EQ(sakvel.durdur(), 0) << sakvel.gunlukSonu();
}

}  // namespace
}  // namespace sakvel
