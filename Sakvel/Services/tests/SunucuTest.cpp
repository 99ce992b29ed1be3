// The loopback server: request parsing, the connection file, and real sockets on
// 127.0.0.1 with the awkward clients the plug-in's side may bring.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <random>
#include <thread>

#include "Platform/testing/TimeLimits.hpp"
#include "Sakvel/Services/Sunucu.hpp"
#include "Sakvel/testing/Istemci.hpp"
#include "Sakvel/testing/TestOrtami.hpp"

namespace sakvel {
namespace {

using namespace std::chrono_literals;

// Every wait of these tests for the server bounds a hang only (the loopback client's
// receives included): on a machine loaded twice over, or under a sanitizer, a 16 MB reply
// may take many seconds to begin.
using platform::testing::kStateLimit;

// --- Parsing -------------------------------------------------------------------

struct CozSatiri {
    const char* ad;
    QByteArray baytlar;
    bool tamam;            // a complete request
    QString yol;           // its target
    QByteArray govdeJson;  // its body object, compact
};

QByteArray json(const QJsonObject& o) {
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

std::vector<CozSatiri> cozTablosu() {
    return {
        {"no body, no length", "GET /durum HTTP/1.1\r\nHost: x\r\n\r\n", true, "/durum", "{}"},
        {"head not ended", "GET /durum HTTP/1.1\r\nHost: x\r\n", false, {}, {}},
        {"only LF", "GET /durum HTTP/1.1\n\n", false, {}, {}},
        {"body", "POST /ara HTTP/1.1\r\nContent-Length: 14\r\n\r\n{\"metin\":\"ab\"}", true, "/ara",
         R"({"metin":"ab"})"},
        {"body short",
         "POST /ara HTTP/1.1\r\nContent-Length: 15\r\n\r\n{\"metin\":\"ab\"}",
         false,
         {},
         {}},
        {"header case", "POST /a HTTP/1.1\r\ncOnTeNt-LeNgTh: 7\r\n\r\n{\"a\":1}", true, "/a",
         R"({"a":1})"},
        {"space before colon", "POST /a HTTP/1.1\r\nContent-Length : 7\r\n\r\n{\"a\":1}", true,
         "/a", "{}"},
        {"nothing after colon", "POST /a HTTP/1.1\r\nContent-Length:\r\n\r\n{\"a\":1}", true, "/a",
         "{}"},
        {"blanks only", "POST /a HTTP/1.1\r\nContent-Length: \t \r\n\r\n{\"a\":1}", true, "/a",
         "{}"},
        {"text", "POST /a HTTP/1.1\r\nContent-Length: abc\r\n\r\n{\"a\":1}", true, "/a", "{}"},
        {"digits then text", "POST /a HTTP/1.1\r\nContent-Length: 7x\r\n\r\n{\"a\":1}", true, "/a",
         "{}"},
        {"negative", "POST /a HTTP/1.1\r\nContent-Length: -7\r\n\r\n{\"a\":1}", true, "/a", "{}"},
        {"plus sign", "POST /a HTTP/1.1\r\nContent-Length: +7\r\n\r\n{\"a\":1}", true, "/a",
         R"({"a":1})"},
        {"tabs around", "POST /a HTTP/1.1\r\nContent-Length:\t7 \r\n\r\n{\"a\":1}", true, "/a",
         R"({"a":1})"},
        {"beyond 64 bits", "POST /a HTTP/1.1\r\nContent-Length: 99999999999999999999\r\n\r\n{}",
         true, "/a", "{}"},
        {"int64 max waits",
         "POST /a HTTP/1.1\r\nContent-Length: 9223372036854775807\r\n\r\n{}",
         false,
         {},
         {}},
        {"first length counts",
         "POST /a HTTP/1.1\r\nContent-Length: 7\r\nContent-Length: 2\r\n\r\n{\"a\":1}", true, "/a",
         R"({"a":1})"},
        {"longer body", "POST /a HTTP/1.1\r\nContent-Length: 7\r\n\r\n{\"a\":1}garbage\r\n\r\n",
         true, "/a", R"({"a":1})"},
        {"query string", "GET /ara?x=1 HTTP/1.1\r\n\r\n", true, "/ara?x=1", "{}"},
        {"runs of spaces", "GET    /durum   HTTP/1.1\r\n\r\n", true, "/durum", "{}"},
        {"one word", "GET\r\n\r\n", true, "", "{}"},
        {"one word with length", "GET\r\nContent-Length: 50\r\n\r\n", true, "", "{}"},
        {"empty head", "\r\n\r\n", true, "", "{}"},
        {"no method check", "x y\r\n\r\n", true, "y", "{}"},
        {"array body", "POST /a HTTP/1.1\r\nContent-Length: 3\r\n\r\n[1]", true, "/a", "{}"},
        {"plain value", "POST /a HTTP/1.1\r\nContent-Length: 1\r\n\r\n5", true, "/a", "{}"},
        {"invalid json", "POST /a HTTP/1.1\r\nContent-Length: 5\r\n\r\n{\"a\":", true, "/a", "{}"},
        {"invalid UTF-8 head", "GET /\xff HTTP/1.1\r\n\r\n", false, {}, {}},
        {"UTF-8 target", "GET /ara/\xc3\xa7 HTTP/1.1\r\n\r\n", true, "/ara/ç", "{}"},
        {"invalid UTF-8 body", "POST /a HTTP/1.1\r\nContent-Length: 9\r\n\r\n{\"a\":\"\xff\"}",
         true, "/a", "{}"},
        {"character cut at the head's end", "GET /\xc3\r\n\r\n", false, {}, {}},
        {"byte order mark first", "\xef\xbb\xbfGET /x HTTP/1.1\r\n\r\n", true, "/x", "{}"},
        {"byte order mark starting the target", "GET \xef\xbb\xbf/x HTTP/1.1\r\n\r\n", true,
         QChar(0xfeff) + QStringLiteral("/x"), "{}"},
        {"CR and LF alone in the target", "GET /a\rb\nc HTTP/1.1\r\n\r\n", true, "/a\rb\nc", "{}"},
        {"a tab is no separator", "GET\t/x HTTP/1.1\r\n\r\n", true, "HTTP/1.1", "{}"},
        {"length in the first line", "Content-Length: 2 /a\r\n\r\n{}", true, "2", "{}"},
        {"letter before the name", "POST /a HTTP/1.1\r\n\xc4\xb0" "Content-Length: 7\r\n\r\n{\"a\":1}",
         true, "/a", "{}"},
        {"fullwidth digit", "POST /a HTTP/1.1\r\nContent-Length: \xef\xbc\x97\r\n\r\n{\"a\":1}", true,
         "/a", "{}"},
        {"no-break space after the digits",
         "POST /a HTTP/1.1\r\nContent-Length: 7\xc2\xa0\r\n\r\n{\"a\":1}", true, "/a", "{}"},
    };
}

TEST(SunucuCoz, Tablo) {
    for (const CozSatiri& s : cozTablosu()) {
        const std::optional<Sunucu::Istek> istek = Sunucu::coz(s.baytlar);
        ASSERT_EQ(istek.has_value(), s.tamam) << s.ad;
        if (!istek) continue;
        EXPECT_EQ(istek->yol, s.yol) << s.ad;
        EXPECT_EQ(json(istek->govde), s.govdeJson) << s.ad;
    }
}

// Feeds `parca` to the reader as the server does: a head the reader leaves to be parsed
// elsewhere is parsed and handed back, and the feeding goes on.
void besle(Sunucu::Okuyucu& o, QByteArrayView parca) {
    for (;;) {
        parca = parca.sliced(o.ekle(parca));
        if (o.bekleyenBas().isEmpty()) return;
        o.basCozuldu(Sunucu::basCoz(o.bekleyenBas()));
    }
}

// The reader of a connection fed in pieces comes to what `coz` makes of all the bytes at
// once: each case cut in two at every byte, and byte by byte; with every head parsed in
// place, and with every head left to be parsed elsewhere (as the server does with a long
// one).
TEST(SunucuOkuyucu, HerKesimdeTekParcaylaAyni) {
    using Durum = Sunucu::Okuyucu::Durum;
    const auto karsilastir = [](const CozSatiri& s, const Sunucu::Okuyucu& o, const char* nasil,
                                qsizetype kesim) {
        const std::optional<Sunucu::Istek> beklenen = Sunucu::coz(s.baytlar);
        ASSERT_EQ(o.durum(), beklenen ? Durum::Tamam : Durum::Eksik)
            << s.ad << ", " << nasil << " " << kesim;
        if (!beklenen) return;
        EXPECT_EQ(o.yol(), beklenen->yol) << s.ad << ", " << nasil << " " << kesim;
        EXPECT_EQ(Sunucu::govdeCoz(o.govde()), beklenen->govde)
            << s.ad << ", " << nasil << " " << kesim;
    };
    for (const CozSatiri& s : cozTablosu()) {
        for (const qsizetype ertele : {qsizetype(-1), qsizetype(0)}) {
            SCOPED_TRACE(ertele < 0 ? "head parsed in place" : "head parsed elsewhere");
            const QByteArrayView v(s.baytlar);
            for (qsizetype kesim = 0; kesim <= v.size(); ++kesim) {
                Sunucu::Okuyucu o;
                o.basiErtele(ertele);
                besle(o, v.first(kesim));
                besle(o, v.sliced(kesim));
                karsilastir(s, o, "cut at", kesim);
            }
            Sunucu::Okuyucu tekTek;
            tekTek.basiErtele(ertele);
            for (qsizetype i = 0; i < v.size(); ++i) besle(tekTek, v.sliced(i, 1));
            karsilastir(s, tekTek, "byte by byte", 0);
        }
    }
}

// The size limit counts head and body: a request of exactly kEnBuyukIstek bytes is read,
// one byte more is refused, and so is a head that never ends; bytes after a complete
// request do not count, also when its head was parsed elsewhere.
TEST(SunucuOkuyucu, BoyutSiniri) {
    using Durum = Sunucu::Okuyucu::Durum;
    const qint64 sinir = Sunucu::kEnBuyukIstek;
    const auto istek = [](qint64 toplam) {
        QByteArray bas = "POST /ara HTTP/1.1\r\nContent-Length: 0000000000\r\n\r\n";
        const qint64 govde = toplam - bas.size();
        bas.replace("0000000000", QByteArray::number(govde).rightJustified(10, '0'));
        QByteArray b = bas + "{\"metin\":\"x\"}";
        b.append(QByteArray(govde - 13, ' '));
        return b;
    };
    struct Satir {
        const char* ad;
        QByteArray baytlar;
        Durum durum;
    };
    const Satir satirlar[] = {
        {"exactly the limit", istek(sinir), Durum::Tamam},
        {"exactly the limit, then more", istek(sinir) + "tail", Durum::Tamam},
        {"one byte over", istek(sinir + 1), Durum::Asti},
        {"head never ends", "GET / HTTP/1.1\r\nX: " + QByteArray(sinir, 'a'), Durum::Asti},
        {"head not UTF-8, then more", "GET /\xff HTTP/1.1\r\n\r\n" + QByteArray(sinir, 'a'),
         Durum::Asti},
    };
    for (const Satir& s : satirlar) {
        for (const qsizetype ertele : {qsizetype(-1), qsizetype(0)}) {
            Sunucu::Okuyucu o;
            o.basiErtele(ertele);
            // In pieces of 1 MiB, as a socket might deliver them.
            for (qsizetype i = 0; i < s.baytlar.size() && o.durum() == Durum::Eksik;
                 i += 1 << 20)
                besle(o, QByteArrayView(s.baytlar).sliced(i).first(
                             std::min<qsizetype>(1 << 20, s.baytlar.size() - i)));
            EXPECT_EQ(o.durum(), s.durum) << s.ad << ", head parsed elsewhere: " << (ertele == 0);
            if (s.durum == Durum::Tamam) {
                EXPECT_EQ(Sunucu::govdeCoz(o.govde())["metin"].toString(), "x") << s.ad;
            }
        }
    }
}

TEST(SunucuCoz, RastgeleBaytlarCokertmez) {
    // Random and mutated requests, fixed seed: no crash, and a complete request stays
    // the same request whatever bytes follow it.
    std::mt19937 rastgele(20240611);
    const QByteArray parcalar[] = {"\r\n",
                                   "\r\n\r\n",
                                   " ",
                                   "GET",
                                   "/ara",
                                   "Content-Length:",
                                   "content-length: ",
                                   "-",
                                   "+",
                                   "1",
                                   "9",
                                   "{",
                                   "}",
                                   "\"a\"",
                                   ":",
                                   "[",
                                   "]",
                                   "\xff",
                                   "\xc3",
                                   "\xa7",
                                   "\t",
                                   "\0"};
    const QByteArray ornek = "POST /ara HTTP/1.1\r\nContent-Length: 14\r\n\r\n{\"metin\":\"ab\"}";
    int tamamlanan = 0;
    for (int i = 0; i < 20000; ++i) {
        QByteArray veri;
        if (i % 2 == 0) {
            const int adet = static_cast<int>(rastgele() % 24);
            for (int j = 0; j < adet; ++j) {
                if (rastgele() % 3 == 0) {
                    veri.append(static_cast<char>(rastgele() & 0xff));
                } else {
                    veri.append(parcalar[rastgele() % std::size(parcalar)]);
                }
            }
        } else {
            veri = ornek;
            const int degisim = 1 + static_cast<int>(rastgele() % 4);
            for (int j = 0; j < degisim && !veri.isEmpty(); ++j) {
                const auto yer = static_cast<qsizetype>(rastgele() % veri.size());
                switch (rastgele() % 3) {
                    case 0:
                        veri[yer] = static_cast<char>(rastgele() & 0xff);
                        break;
                    case 1:
                        veri.remove(yer, 1);
                        break;
                    default:
                        veri.insert(yer, parcalar[rastgele() % std::size(parcalar)]);
                }
            }
        }
        const std::optional<Sunucu::Istek> istek = Sunucu::coz(veri);
        if (!istek) continue;
        ++tamamlanan;
        QByteArray uzun = veri;
        for (int j = 0; j < 8; ++j) uzun.append(static_cast<char>(rastgele() & 0xff));
        const std::optional<Sunucu::Istek> yine = Sunucu::coz(uzun);
        ASSERT_TRUE(yine.has_value()) << veri.toHex().toStdString();
        EXPECT_EQ(yine->yol, istek->yol);
        EXPECT_EQ(yine->govde, istek->govde);
    }
    EXPECT_GT(tamamlanan, 1000);  // the run did reach the complete-request paths
}

TEST(SunucuYanit, BasTamOlarakBoyle) {
    const QByteArray yanit = Sunucu::yanitBaytlari({{"surum", "1.2"}});
    EXPECT_EQ(yanit.toStdString(),
              "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 15\r\n"
              "Connection: close\r\n\r\n{\"surum\":\"1.2\"}");
    // A number JSON cannot carry, at any depth: the body is "{}".
    QJsonObject bozuk{{"benzerlik", QJsonArray{0.5, std::nan("")}}};
    EXPECT_TRUE(
        Sunucu::yanitBaytlari(bozuk).endsWith("Content-Length: 2\r\nConnection: close\r\n\r\n{}"));
    QJsonObject sonsuz{{"a", QJsonObject{{"b", std::numeric_limits<double>::infinity()}}}};
    EXPECT_TRUE(Sunucu::yanitBaytlari(sonsuz).endsWith("\r\n\r\n{}"));
    // UTF-8 body, its byte count in the head.
    const QByteArray turkce = Sunucu::yanitBaytlari({{"hata", "Bilinmeyen istek: ç"}});
    EXPECT_TRUE(turkce.contains("Content-Length: 31\r\n")) << turkce.toStdString();
}

TEST(SunucuYanit, BaglantiDosyasininMetni) {
    EXPECT_EQ(Sunucu::baglantiMetni(49321, 512), R"({"kapi":49321,"pid":512})");
    EXPECT_EQ(Sunucu::baglantiDosyasi(),
              test::ev() + "/Library/Application Support/Sakvel/baglanti.json");
}

// --- Real sockets --------------------------------------------------------------

using test::Istemci;
using test::yanitGovdesi;

// A server whose handler records every request and echoes it back at once.
class SunucuSoket : public ::testing::Test {
protected:
    struct Kayit {
        QString yol;
        QJsonObject govde;
    };

    void SetUp() override {
        test::temizle();
        sunucu_ = std::make_unique<Sunucu>(
            [this](const QString& yol, const QJsonObject& govde, Sunucu::Yanitla yanitla) {
                {
                    std::lock_guard kilit(kilit_);
                    kayitlar_.push_back({yol, govde});
                }
                if (isleyici_) {
                    isleyici_(yol, govde, std::move(yanitla));
                } else {
                    yanitla({{"yol", yol}, {"govde", govde}});
                }
            });
        sunucu_->baslat();
        ASSERT_TRUE(sunucu_->kapi().has_value());
    }

    quint16 kapi() const { return *sunucu_->kapi(); }
    std::vector<Kayit> kayitlar() {
        std::lock_guard kilit(kilit_);
        return kayitlar_;
    }
    // One request in the given pieces, a pause between them; the whole reply.
    QByteArray iste(const std::vector<QByteArray>& parcalar, std::chrono::milliseconds ara = 0ms) {
        Istemci istemci(kapi());
        EXPECT_TRUE(istemci.baglandi());
        for (size_t i = 0; i < parcalar.size(); ++i) {
            if (i > 0) std::this_thread::sleep_for(ara);
            istemci.gonder(parcalar[i]);
        }
        return istemci.hepsiniOku();
    }
    // The server still answers an ordinary request.
    void halaCalisiyor() {
        const QByteArray yanit = iste({"GET /durum HTTP/1.1\r\n\r\n"});
        EXPECT_TRUE(yanit.startsWith("HTTP/1.1 200 OK\r\n")) << yanit.toStdString();
        EXPECT_EQ(yanitGovdesi(yanit)["yol"].toString(), "/durum");
    }

    std::unique_ptr<Sunucu> sunucu_;
    std::function<void(const QString&, const QJsonObject&, Sunucu::Yanitla)> isleyici_;
    std::mutex kilit_;
    std::vector<Kayit> kayitlar_;
};

TEST_F(SunucuSoket, BaglantiDosyasiKapiVePid) {
    QFile f(Sunucu::baglantiDosyasi());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), Sunucu::baglantiMetni(kapi(), QCoreApplication::applicationPid()));
}

TEST_F(SunucuSoket, BaglantiDosyasiHerBaslangictaYenilenir) {
    const quint16 ilk = kapi();
    Sunucu ikinci([](const QString&, const QJsonObject&, Sunucu::Yanitla y) { y({}); });
    ikinci.baslat();
    ASSERT_NE(*ikinci.kapi(), ilk);
    QFile f(Sunucu::baglantiDosyasi());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(),
              Sunucu::baglantiMetni(*ikinci.kapi(), QCoreApplication::applicationPid()));
}

TEST_F(SunucuSoket, YalnizcaGeriDonusAdresinde) {
    // Nothing listens on the port at any other local address.
    Istemci istemci(kapi());
    ASSERT_TRUE(istemci.baglandi());
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in adres{};
    adres.sin_family = AF_INET;
    adres.sin_port = htons(kapi());
    adres.sin_addr.s_addr = htonl(0x7f000002);  // 127.0.0.2: loopback net, not the bound host
    EXPECT_NE(::connect(fd, reinterpret_cast<sockaddr*>(&adres), sizeof adres), 0);
    ::close(fd);
}

TEST_F(SunucuSoket, KenarDurumlari) {
    struct Satir {
        const char* ad;
        std::vector<QByteArray> parcalar;
        QString yol;
        QByteArray govde;
    };
    const Satir satirlar[] = {
        {"no body", {"GET /durum HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"}, "/durum", "{}"},
        {"header case",
         {"POST /ara HTTP/1.1\r\nCONTENT-length: 7\r\n\r\n{\"a\":1}"},
         "/ara",
         R"({"a":1})"},
        {"space before colon",
         {"POST /ara HTTP/1.1\r\nContent-Length : 7\r\n\r\n{\"a\":1}"},
         "/ara",
         "{}"},
        {"empty length", {"POST /ara HTTP/1.1\r\nContent-Length:\r\n\r\n{\"a\":1}"}, "/ara", "{}"},
        {"text length",
         {"POST /ara HTTP/1.1\r\nContent-Length: on\r\n\r\n{\"a\":1}"},
         "/ara",
         "{}"},
        {"negative length",
         {"POST /ara HTTP/1.1\r\nContent-Length: -1\r\n\r\n{\"a\":1}"},
         "/ara",
         "{}"},
        {"longer body",
         {"POST /ara HTTP/1.1\r\nContent-Length: 7\r\n\r\n{\"a\":1}{\"b\":2}"},
         "/ara",
         R"({"a":1})"},
        {"query string", {"GET /ara?x=1 HTTP/1.1\r\n\r\n"}, "/ara?x=1", "{}"},
        {"one word", {"GET\r\n\r\n"}, "", "{}"},
        {"head in pieces", {"GET /du", "rum HTTP/1.1\r", "\n\r\n"}, "/durum", "{}"},
    };
    for (const Satir& s : satirlar) {
        const QByteArray yanit = iste(s.parcalar, 20ms);
        ASSERT_TRUE(yanit.startsWith("HTTP/1.1 200 OK\r\n")) << s.ad;
        const QJsonObject govde = yanitGovdesi(yanit);
        EXPECT_EQ(govde["yol"].toString(), s.yol) << s.ad;
        EXPECT_EQ(json(govde["govde"].toObject()), s.govde) << s.ad;
    }
    EXPECT_EQ(kayitlar().size(), std::size(satirlar));
}

TEST_F(SunucuSoket, IkiParcadaGelenGovdeBirKezIslenir) {
    const QByteArray govde = R"({"metin":")" + QByteArray(88, 'x') + R"("})";
    ASSERT_EQ(govde.size(), 100);
    const QByteArray bas = "POST /ara HTTP/1.1\r\nContent-Length: 100\r\n\r\n";
    Istemci istemci(kapi());
    ASSERT_TRUE(istemci.baglandi());
    istemci.gonder(bas + govde.left(60));
    std::this_thread::sleep_for(100ms);
    EXPECT_TRUE(kayitlar().empty());  // nothing handled before the rest arrives
    istemci.gonder(govde.mid(60));
    const QByteArray yanit = istemci.hepsiniOku();
    ASSERT_EQ(kayitlar().size(), 1u);
    EXPECT_EQ(kayitlar()[0].govde["metin"].toString(), QString(88, 'x'));
    EXPECT_EQ(yanitGovdesi(yanit)["govde"].toObject()["metin"].toString(), QString(88, 'x'));
}

TEST_F(SunucuSoket, BasinHerBaytindaBolunenIstek) {
    // Two arrivals, cut at every byte of the request: the handler gets the request once.
    const QByteArray istek = "POST /ara HTTP/1.1\r\nContent-Length: 14\r\n\r\n{\"metin\":\"ab\"}";
    for (qsizetype kesim = 1; kesim < istek.size(); ++kesim) {
        const QByteArray yanit = iste({istek.first(kesim), istek.sliced(kesim)}, 2ms);
        const QJsonObject govde = yanitGovdesi(yanit);
        EXPECT_EQ(govde["yol"].toString(), "/ara") << kesim;
        EXPECT_EQ(govde["govde"].toObject()["metin"].toString(), "ab") << kesim;
    }
    EXPECT_EQ(kayitlar().size(), static_cast<size_t>(istek.size() - 1));
}

TEST_F(SunucuSoket, CokParcadaGelenBuyukGovde) {
    // A body of 4 MB (parsed off the network thread) in pieces of random sizes with pauses
    // between some of them, the head cut in three.
    QJsonArray numaralar;
    for (int i = 0; i < 400'000; ++i) numaralar.append(i * 7);
    const QByteArray govde =
        json({{"katalog", "K"}, {"numaralar", numaralar}, {"metin", QString(8, u'ç')}});
    ASSERT_GT(govde.size(), 2'000'000);
    const QByteArray istek = "POST /ara HTTP/1.1\r\nContent-Length: " +
                             QByteArray::number(govde.size()) + "\r\n\r\n" + govde;
    std::mt19937 rastgele(7);
    std::vector<QByteArray> parcalar = {istek.first(7), istek.sliced(7, 20)};
    for (qsizetype i = 27; i < istek.size();) {
        const qsizetype n = std::min<qsizetype>(1 + rastgele() % 65536, istek.size() - i);
        parcalar.push_back(istek.sliced(i, n));
        i += n;
    }
    Istemci istemci(kapi());
    ASSERT_TRUE(istemci.baglandi());
    for (size_t i = 0; i < parcalar.size(); ++i) {
        if (i % 8 == 1) std::this_thread::sleep_for(1ms);
        istemci.gonder(parcalar[i]);
    }
    const QJsonObject yanit = yanitGovdesi(istemci.hepsiniOku());
    ASSERT_EQ(kayitlar().size(), 1u);
    EXPECT_EQ(kayitlar()[0].govde["numaralar"].toArray(), numaralar);
    EXPECT_EQ(yanit["govde"].toObject()["metin"].toString(), QString(8, u'ç'));
}

TEST_F(SunucuSoket, BuyukGovdeGelirkenKopanIstemci) {
    // Clients that send a body parsed off the network thread and go at once, while it is
    // parsed or as its reply goes out: the server goes on serving.
    const QByteArray govde = "{\"metin\":\"" + QByteArray(3'000'000, 'x') + "\"}";
    const QByteArray istek = "POST /ara HTTP/1.1\r\nContent-Length: " +
                             QByteArray::number(govde.size()) + "\r\n\r\n" + govde;
    for (int i = 0; i < 6; ++i) {
        Istemci istemci(kapi());
        ASSERT_TRUE(istemci.baglandi());
        istemci.gonder(istek);
        if (i % 2) std::this_thread::sleep_for(5ms);
        istemci.kes();
    }
    halaCalisiyor();
}

// A large body reaches the handler in background work: while the handler takes its time
// over one (as the application's takes the fields out of a body of 63 MB), the server goes
// on answering the other connections.
TEST_F(SunucuSoket, BuyukGovdeninIsleyicisiDigerBaglantilariBekletmez) {
    std::mutex m;
    std::condition_variable cv;
    bool girdi = false;
    bool durumYanitlandi = false;
    isleyici_ = [&](const QString& yol, const QJsonObject& govde, Sunucu::Yanitla yanitla) {
        if (yol != "/buyuk") {
            yanitla({{"yol", yol}});
            return;
        }
        std::unique_lock k(m);
        girdi = true;
        cv.notify_all();
        const bool bekledi = cv.wait_for(k, kStateLimit, [&] { return durumYanitlandi; });
        yanitla({{"uzunluk", govde["metin"].toString().size()}, {"bekledi", bekledi}});
    };
    const QByteArray govde = "{\"metin\":\"" + QByteArray(1 << 20, 'x') + "\"}";
    QByteArray buyukYanit;
    std::thread buyuk([&] {
        buyukYanit = iste({"POST /buyuk HTTP/1.1\r\nContent-Length: " +
                           QByteArray::number(govde.size()) + "\r\n\r\n" + govde});
    });
    {
        std::unique_lock k(m);
        EXPECT_TRUE(cv.wait_for(k, kStateLimit, [&] { return girdi; }));
    }
    halaCalisiyor();  // while the large request's handler is still at work
    {
        std::lock_guard k(m);
        durumYanitlandi = true;
    }
    cv.notify_all();
    buyuk.join();
    const QJsonObject yanit = yanitGovdesi(buyukYanit);
    EXPECT_TRUE(yanit["bekledi"].toBool())
        << "no other connection was answered while the handler was at work on a large body";
    EXPECT_EQ(yanit["uzunluk"].toInt(), 1 << 20);
}

TEST_F(SunucuSoket, YanitBasiVeKapanis) {
    isleyici_ = [](const QString& yol, const QJsonObject&, Sunucu::Yanitla yanitla) {
        yanitla({{"hata", "Unknown request: " + yol}});
    };
    const QByteArray yanit = iste({"GET /ARA HTTP/1.1\r\n\r\n"});
    // hepsiniOku returned: the server closed the connection after the reply.
    EXPECT_EQ(yanit.toStdString(),
              "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 32\r\n"
              "Connection: close\r\n\r\n{\"hata\":\"Unknown request: /ARA\"}");
}

TEST_F(SunucuSoket, YarimKapananIstemciYanitAlir) {
    // The client closes its sending side right after the request.
    Istemci istemci(kapi());
    ASSERT_TRUE(istemci.baglandi());
    istemci.gonder("GET /durum HTTP/1.1\r\n\r\n");
    istemci.yazmayiKapat();
    const QByteArray yanit = istemci.hepsiniOku();
    EXPECT_EQ(yanitGovdesi(yanit)["yol"].toString(), "/durum") << yanit.toStdString();
}

TEST_F(SunucuSoket, EksikIstekYanitsizKapanir) {
    struct Satir {
        const char* ad;
        QByteArray baytlar;
    };
    const Satir satirlar[] = {
        {"head not ended", "GET /durum HTTP/1.1\r\nHost: x\r\n"},
        {"body short", "POST /ara HTTP/1.1\r\nContent-Length: 50\r\n\r\n{}"},
        {"head not UTF-8", "GET /\xff\xfe HTTP/1.1\r\n\r\n"},
    };
    for (const Satir& s : satirlar) {
        Istemci istemci(kapi());
        ASSERT_TRUE(istemci.baglandi());
        istemci.gonder(s.baytlar);
        istemci.yazmayiKapat();
        EXPECT_EQ(istemci.hepsiniOku(), QByteArray()) << s.ad;
    }
    EXPECT_TRUE(kayitlar().empty());
    halaCalisiyor();
}

// A request that grows past the size limit (a body declared and sent larger, or a head that
// never ends) is closed without a reply and never reaches the handler; one just under the
// limit is answered, and the server goes on serving.
TEST_F(SunucuSoket, SiniriAsanIstekYanitsizKapanir) {
    const qint64 sinir = Sunucu::kEnBuyukIstek;
    const QByteArray parca(1 << 20, ' ');
    auto gonderVeOku = [&](const QByteArray& bas, qint64 govde) {
        Istemci istemci(kapi());
        EXPECT_TRUE(istemci.baglandi());
        istemci.gonder(bas);
        for (qint64 giden = 0; giden < govde; giden += parca.size())
            istemci.gonder(parca.first(std::min<qint64>(parca.size(), govde - giden)));
        return istemci.hepsiniOku();
    };
    const QByteArray uzunBas =
        "POST /ara HTTP/1.1\r\nContent-Length: " + QByteArray::number(sinir + 10) + "\r\n\r\n";
    EXPECT_EQ(gonderVeOku(uzunBas, sinir + 10), QByteArray()) << "declared and sent too long";
    EXPECT_EQ(gonderVeOku("POST /ara HTTP/1.1\r\nX: ", sinir + 1), QByteArray())
        << "a head that never ends";
    EXPECT_TRUE(kayitlar().empty());

    // Just under the limit: a JSON object padded with spaces.
    const QByteArray govde = "{\"metin\":\"x\"}";
    const qint64 bosluk = sinir - 200 - govde.size();
    const QByteArray bas =
        "POST /ara HTTP/1.1\r\nContent-Length: " + QByteArray::number(govde.size() + bosluk) +
        "\r\n\r\n" + govde;
    const QByteArray yanit = gonderVeOku(bas, bosluk);
    EXPECT_EQ(yanitGovdesi(yanit)["govde"].toObject()["metin"].toString(), "x");
    halaCalisiyor();
}

TEST_F(SunucuSoket, IstekOrtasindaKopanIstemci) {
    for (int i = 0; i < 20; ++i) {
        Istemci istemci(kapi());
        ASSERT_TRUE(istemci.baglandi());
        istemci.gonder("POST /ara HTTP/1.1\r\nContent-Length: 100\r\n\r\n{\"met");
        if (i % 2) {
            istemci.kes();
        } else {
            istemci.yazmayiKapat();
        }
    }
    halaCalisiyor();
    EXPECT_EQ(kayitlar().size(), 1u);
}

TEST_F(SunucuSoket, YanitOrtasindaKopanIstemci) {
    // A reply of 16 MB; the client reads a little and resets the connection.
    const QString buyuk(16 * 1024 * 1024, 'x');
    isleyici_ = [&buyuk](const QString& yol, const QJsonObject&, Sunucu::Yanitla yanitla) {
        if (yol == "/buyuk") {
            yanitla({{"veri", buyuk}});
        } else {
            yanitla({{"yol", yol}});
        }
    };
    for (int i = 0; i < 5; ++i) {
        Istemci istemci(kapi());
        ASSERT_TRUE(istemci.baglandi());
        istemci.gonder("GET /buyuk HTTP/1.1\r\n\r\n");
        EXPECT_TRUE(istemci.birazOku(100).startsWith("HTTP/1.1 200 OK"));
        istemci.kes();
    }
    halaCalisiyor();
}

// A reply goes out to the socket a piece at a time: each arrives whole and exact, whether
// it ends just before, at or just after a piece's end or spans many pieces, and a client
// that stops reading halfway holds up no one and later gets the rest.
TEST_F(SunucuSoket, BuyukYanitParcaParcaTamGider) {
    const auto yanit = [](qsizetype n) { return QJsonObject{{"veri", QString(n, 'x')}}; };
    // The string length that makes a reply of `toplam` bytes.
    const auto uzunluk = [&](qsizetype toplam) {
        const qsizetype bos = Sunucu::yanitBaytlari(yanit(0)).size();
        qsizetype n = toplam - bos;
        while (Sunucu::yanitBaytlari(yanit(n)).size() > toplam) --n;  // the length's digits
        return n;
    };
    isleyici_ = [&](const QString& yol, const QJsonObject&, Sunucu::Yanitla yanitla) {
        yanitla(yol == "/durum" ? QJsonObject{{"yol", yol}} : yanit(yol.sliced(1).toLongLong()));
    };
    const auto istek = [](qsizetype n) {
        return "GET /" + QByteArray::number(n) + " HTTP/1.1\r\n\r\n";
    };
    for (const qsizetype toplam : {qsizetype{65535}, qsizetype{65536}, qsizetype{65537},
                                   qsizetype{3 * 65536 + 7}, qsizetype{6 << 20}}) {
        SCOPED_TRACE(toplam);
        const qsizetype n = uzunluk(toplam);
        const QByteArray beklenen = Sunucu::yanitBaytlari(yanit(n));
        ASSERT_EQ(beklenen.size(), toplam);
        const QByteArray gelen = iste({istek(n)});
        EXPECT_EQ(gelen.size(), beklenen.size());
        EXPECT_TRUE(gelen == beklenen);
    }

    const qsizetype n = uzunluk(16 << 20);
    Istemci yavas(kapi());
    ASSERT_TRUE(yavas.baglandi());
    yavas.gonder(istek(n));
    QByteArray gelen = yavas.birazOku(100);
    for (int i = 0; i < 5; ++i) {
        std::this_thread::sleep_for(100ms);
        halaCalisiyor();
    }
    gelen += yavas.hepsiniOku();
    EXPECT_TRUE(gelen == Sunucu::yanitBaytlari(yanit(n))) << gelen.size() << " bytes";
}

TEST_F(SunucuSoket, GecYanitGidenIstemciyiBulamaz) {
    // The handler answers from another thread after the client has gone, or never.
    std::vector<std::thread> gec;
    std::mutex gecKilit;
    isleyici_ = [&](const QString& yol, const QJsonObject&, Sunucu::Yanitla yanitla) {
        if (yol == "/gec") {
            std::lock_guard k(gecKilit);
            gec.emplace_back([yanitla] {
                std::this_thread::sleep_for(200ms);
                yanitla({{"gec", true}});
                yanitla({{"ikinci", true}});  // only the first reply counts
            });
        } else if (yol == "/hic") {
            // dropped without a reply
        } else {
            yanitla({{"yol", yol}});
        }
    };
    for (int i = 0; i < 5; ++i) {
        Istemci istemci(kapi());
        istemci.gonder("GET /gec HTTP/1.1\r\n\r\n");
        std::this_thread::sleep_for(20ms);
        istemci.kes();
    }
    {
        Istemci istemci(kapi());
        istemci.gonder("GET /gec HTTP/1.1\r\n\r\n");
        const QByteArray yanit = istemci.hepsiniOku();  // a client that waits gets the one reply
        EXPECT_TRUE(yanitGovdesi(yanit)["gec"].toBool());
        EXPECT_FALSE(yanitGovdesi(yanit).contains("ikinci"));
    }
    {
        Istemci istemci(kapi());
        istemci.gonder("GET /hic HTTP/1.1\r\n\r\n");
        EXPECT_EQ(istemci.hepsiniOku(), QByteArray());  // closed without a reply
    }
    for (auto& t : gec) t.join();
    halaCalisiyor();
}

TEST_F(SunucuSoket, IkiYuzEsZamanliIstemci) {
    // All 200 requests wait in the handler at the same time; the replies then go out
    // from another thread in reverse order, and each client gets its own.
    constexpr int kAdet = 200;
    std::mutex m;
    std::condition_variable cv;
    std::vector<std::pair<int, Sunucu::Yanitla>> bekleyenler;
    isleyici_ = [&](const QString&, const QJsonObject& govde, Sunucu::Yanitla yanitla) {
        std::lock_guard k(m);
        bekleyenler.emplace_back(govde["no"].toInt(), std::move(yanitla));
        cv.notify_all();
    };
    std::thread yanitlayan([&] {
        std::unique_lock k(m);
        cv.wait_for(k, kStateLimit, [&] { return bekleyenler.size() == kAdet; });
        EXPECT_EQ(bekleyenler.size(), static_cast<size_t>(kAdet));
        for (auto it = bekleyenler.rbegin(); it != bekleyenler.rend(); ++it) {
            it->second({{"no", it->first}});
        }
    });
    std::atomic<int> dogru{0};
    std::vector<std::thread> istemciler;
    for (int i = 0; i < kAdet; ++i) {
        istemciler.emplace_back([&, i] {
            Istemci istemci(kapi());
            if (!istemci.baglandi()) return;
            const QByteArray govde = "{\"no\":" + QByteArray::number(i) + "}";
            istemci.gonder("POST /ara HTTP/1.1\r\nContent-Length: " +
                           QByteArray::number(govde.size()) + "\r\n\r\n" + govde);
            if (yanitGovdesi(istemci.hepsiniOku())["no"].toInt(-1) == i) ++dogru;
        });
    }
    for (auto& t : istemciler) t.join();
    yanitlayan.join();
    EXPECT_EQ(dogru, kAdet);
}

// Processor time of the whole process, in seconds.
double islemciSuresi() {
    rusage r{};
    getrusage(RUSAGE_SELF, &r);
    return static_cast<double>(r.ru_utime.tv_sec + r.ru_stime.tv_sec) +
           static_cast<double>(r.ru_utime.tv_usec + r.ru_stime.tv_usec) / 1e6;
}

TEST_F(SunucuSoket, TanimlayicilarBitinceDonmezSonraYineYanitlar) {
    // The process may open only a few more descriptors; clients then take all of them,
    // so the server cannot accept the connections waiting for it.
    rlimit onceki{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &onceki), 0);
    int acik = 0;
    for (int fd = 0; fd < 4096; ++fd) acik += fcntl(fd, F_GETFD) != -1;
    rlimit dar = onceki;
    dar.rlim_cur = static_cast<rlim_t>(acik + 16);
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &dar), 0);
    std::vector<int> istemciler;
    sockaddr_in adres{};
    adres.sin_family = AF_INET;
    adres.sin_port = htons(kapi());
    adres.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    for (int i = 0; i < 64; ++i) {
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        if (fd < 0) break;
        istemciler.push_back(fd);
        ::connect(fd, reinterpret_cast<const sockaddr*>(&adres), sizeof adres);
        std::this_thread::sleep_for(2ms);
    }
    std::this_thread::sleep_for(100ms);
    // Out of descriptors, the server waits instead of spinning.
    const double once = islemciSuresi();
    std::this_thread::sleep_for(1s);
    const double harcanan = islemciSuresi() - once;
    for (const int fd : istemciler) ::close(fd);
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &onceki), 0);
    EXPECT_LT(harcanan, 0.2) << "seconds of processor time in one second";
    // Descriptors free again: it accepts and answers.
    halaCalisiyor();
}

TEST(SunucuOmur, BekleyenIstekVarkenSunucuGider) {
    test::temizle();
    Sunucu::Yanitla sakli;
    std::mutex m;
    auto sunucu =
        std::make_unique<Sunucu>([&](const QString&, const QJsonObject&, Sunucu::Yanitla yanitla) {
            std::lock_guard k(m);
            sakli = std::move(yanitla);
        });
    sunucu->baslat();
    Istemci istemci(*sunucu->kapi());
    istemci.gonder("GET /durum HTTP/1.1\r\n\r\n");
    for (const auto son = std::chrono::steady_clock::now() + kStateLimit;
         std::chrono::steady_clock::now() < son;) {
        {
            std::lock_guard k(m);
            if (sakli) break;
        }
        std::this_thread::sleep_for(5ms);
    }
    sunucu.reset();
    std::lock_guard k(m);
    ASSERT_TRUE(sakli);
    sakli({{"gec", true}});  // the connection is gone: nothing happens
    EXPECT_EQ(istemci.hepsiniOku(), QByteArray());
}

}  // namespace
}  // namespace sakvel
