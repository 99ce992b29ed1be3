// The running executable under load while it scans a catalog of 2,000 photos: 8 clients
// send 1,000 text and similar searches through real sockets, in ten check windows spread
// over the scan, for photos already stored and photos not stored yet. Every reply is one
// well-formed JSON object and is exactly the reply the search index makes from the store
// as it was at the index's load; a probe asks "/durum" every 20 ms meanwhile and times the
// main thread's event loop from outside; descriptors and resident memory are read before,
// at the scan's end and after two idle seconds. At the end every readable photo is stored
// once and the application quits with status 0. The requests come from a seed printed
// with the figures; SAKVEL_YUK_TOHUMU=<seed> repeats a run.
//
// What a reply must be, from the code: a search takes the catalog's cached index
// (`Uygulama::aramaDizini`), loaded by the first request that finds none and then kept
// 300 s from the end of its load, however many photos the scan stores meanwhile. A load
// reads every "tamam" row in one read transaction, so the index is the store between two
// batches: the first `taranan` rows in row order, cut where one batch's write time ends.
// Every reply of an index is therefore its ranked search (`AramaDizini::ara`, run here on
// the same rows): "/benzer" leaves the chosen photo out (so its byte-identical copy, when
// stored, comes first with similarity 1) and answers "The selected photo has not been
// scanned yet." exactly when that index has no row of it; replies whose requests follow
// one another never go back to an older index, and a new one comes at most every 300 s.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "Sakvel/testing/DizinOkuma.hpp"
#include "Sakvel/testing/Istemci.hpp"
#include "Sakvel/testing/OrnekKatalog.hpp"
#include "Sakvel/testing/SakvelSureci.hpp"
#include "Sakvel/testing/TestOrtami.hpp"
#include "SakvelCore/AramaDizini.hpp"
#include "SakvelCore/Liste.hpp"
#include "SakvelCore/MetinModeli.hpp"

namespace sakvel {
namespace {

namespace fs = std::filesystem;
using Saat = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr int kFoto = 2000;
constexpr int kIstek = 1000;
constexpr int kIstemci = 8;
constexpr int kPencere = 10;  // check windows of kIstek / kPencere requests
constexpr auto kYoklamaAraligi = milliseconds(20);
// The scan, requests included, ends within this many seconds of the launch.
constexpr auto kTaramaSiniriSn =
    std::chrono::duration_cast<std::chrono::seconds>(test::kWorkLimit).count();
// Clients stop once this many requests got no reply (each waits up to the client's
// receive limit for one).
constexpr int kYanitsizSiniri = 16;
// How long the application keeps a loaded index (kDizinOmru in UygulamaIstek.cpp).
constexpr double kDizinOmruSn = 300;
// A dot product of two binary16 unit vectors may pass 1 by their rounding (2^-11 per value).
constexpr double kYarimPayi = 2e-3;
constexpr const char* kVektorYok = "The selected photo has not been scanned yet.";

double saniye(Saat::time_point a, Saat::time_point b) {
    return std::chrono::duration<double>(b - a).count();
}

double ms(Saat::time_point a, Saat::time_point b) {
    return std::chrono::duration<double, std::milli>(b - a).count();
}

// The value at fraction `p` of sorted values.
double yuzdelik(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, static_cast<std::size_t>(p * static_cast<double>(v.size())))];
}

// One request of a client and what came back.
struct Talep {
    int pencere = 0;
    bool benzer = false;
    std::string metin;  // "/ara"
    std::string uuid;   // "/benzer"
    std::optional<int> adet;
    std::optional<std::vector<std::int64_t>> numaralar;
    bool gonderildi = false;
    Saat::time_point gonderim, alinma;
    QByteArray yanit;
    QJsonObject govde;  // the reply's body, once well formed
    int taranan = -1;   // of a ranked reply

    QJsonObject istek() const {
        QJsonObject o{{"katalog", "Ana"}};
        if (benzer) {
            o["uuid"] = QString::fromStdString(uuid);
        } else {
            o["metin"] = QString::fromStdString(metin);
        }
        if (adet) o["adet"] = *adet;
        if (numaralar) {
            QJsonArray a;
            for (const std::int64_t n : *numaralar) a.append(static_cast<qint64>(n));
            o["numaralar"] = a;
        }
        return o;
    }
    std::string tarif() const {
        return std::string(benzer ? "/benzer " : "/ara ") +
               QJsonDocument(istek()).toJson(QJsonDocument::Compact).toStdString() + " → " +
               (govde.isEmpty() ? yanit : QJsonDocument(govde).toJson(QJsonDocument::Compact))
                   .left(400)
                   .toStdString();
    }
};

// Why a reply is not well formed: status, headers and a body of the declared length that
// is one JSON object (left in `t.govde`). Empty when it is.
std::string bicimHatasi(Talep& t) {
    const qsizetype ayrac = t.yanit.indexOf("\r\n\r\n");
    if (!t.yanit.startsWith("HTTP/1.1 200 OK\r\n") || ayrac < 0) return "no reply";
    const QByteArray bas = t.yanit.left(ayrac);
    const QByteArray govde = t.yanit.mid(ayrac + 4);
    if (!bas.contains("\r\nConnection: close") ||
        !bas.contains("\r\nContent-Length: " + QByteArray::number(govde.size())))
        return "bad headers";
    QJsonParseError hata{};
    const QJsonDocument belge = QJsonDocument::fromJson(govde, &hata);
    if (hata.error != QJsonParseError::NoError || !belge.isObject()) return "body is no object";
    t.govde = belge.object();
    return "";
}

// Why the reply of a search is not well formed: either {"hata": text} or exactly the
// members of a ranked reply, lists of one size. Sets `t.taranan` of a ranked reply.
std::string aramaBicimHatasi(Talep& t) {
    if (const std::string hata = bicimHatasi(t); !hata.empty()) return hata;
    if (t.govde.contains("hata"))
        return t.govde.size() == 1 && t.govde.value("hata").isString() &&
                       !t.govde.value("hata").toString().isEmpty()
                   ? ""
                   : "bad error";
    if (t.govde.size() != 4 || !t.govde.value("sonuc").isArray() ||
        !t.govde.value("benzerlik").isArray() || !t.govde.value("taranan").isDouble() ||
        !t.govde.value("toplam").isDouble())
        return "not the members of a ranked reply";
    if (t.govde.value("sonuc").toArray().size() != t.govde.value("benzerlik").toArray().size())
        return "lists of different sizes";
    for (const QJsonValue& v : t.govde.value("sonuc").toArray())
        if (!v.isString()) return "an id that is no text";
    for (const QJsonValue& v : t.govde.value("benzerlik").toArray())
        if (!v.isDouble()) return "a similarity that is no number";
    t.taranan = t.govde.value("taranan").toInt(-1);
    return t.taranan >= 0 ? "" : "bad taranan";
}

QByteArray metin(const QJsonObject& o) {
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

// The index the application loads while the store holds the first `n` "tamam" rows of
// `d` (row order), with the same rows in the same order.
std::unique_ptr<AramaDizini> kesit(const test::DizinDurumu& d, std::size_t n) {
    std::vector<std::string> kimlikler;
    std::vector<std::uint16_t> vektorler;
    const std::size_t boyut = n == 0 ? 0 : d.sirali.front().vektor.size();
    for (std::size_t i = 0; i < n; ++i) {
        kimlikler.push_back(d.sirali[i].uuid);
        vektorler.insert(vektorler.end(), d.sirali[i].vektor.begin(), d.sirali[i].vektor.end());
    }
    return std::make_unique<AramaDizini>(std::move(kimlikler), vektorler, boyut);
}

// The reply the application makes to `t` from the index `dizin` (UygulamaIstek.cpp).
QJsonObject beklenenYanit(const Talep& t, const AramaDizini& dizin, const MetinModeli& model,
                          const std::unordered_map<std::int64_t, std::string>& numaralar,
                          int toplam) {
    std::optional<std::unordered_set<std::string>> kapsam;
    if (t.numaralar) {
        kapsam.emplace();
        for (const std::int64_t n : *t.numaralar)
            if (const auto it = numaralar.find(n); it != numaralar.end())
                kapsam->insert(it->second);
    }
    std::vector<float> sorgu;
    std::unordered_set<std::string> haric;
    if (t.benzer) {
        std::optional<std::vector<float>> v = dizin.vektor(t.uuid);
        if (!v) return {{"hata", kVektorYok}};
        sorgu = std::move(*v);
        haric.insert(t.uuid);
    } else {
        sorgu = model.vektor(t.metin);
    }
    QJsonArray kimlikler, benzerlikler;
    for (const AramaDizini::Sonuc& s : dizin.ara(sorgu, t.adet.value_or(100), haric, kapsam)) {
        kimlikler.append(QString::fromStdString(s.uuid));
        benzerlikler.append(static_cast<double>(s.benzerlik));
    }
    return {{"sonuc", kimlikler},
            {"benzerlik", benzerlikler},
            {"taranan", static_cast<qint64>(dizin.kimlikler().size())},
            {"toplam", toplam}};
}

// Collected faults: the count and the first few, each with its request and reply.
struct Hatalar {
    std::mutex kilit;
    int sayi = 0;
    std::vector<std::string> ilkler;
    void ekle(const std::string& metin) {
        std::lock_guard k(kilit);
        if (++sayi <= 12) ilkler.push_back(metin);
    }
};

// Open descriptors by kind: sockets, pipes and other inodes without their numbers,
// files by path.
std::map<std::string, int> turler(const std::vector<std::string>& hedefler) {
    std::map<std::string, int> sayilar;
    for (const std::string& h : hedefler) {
        const std::size_t ayrac = h.find(":[");
        ++sayilar[ayrac != std::string::npos && h.rfind("anon_inode:", 0) != 0 ? h.substr(0, ayrac)
                                                                               : h];
    }
    return sayilar;
}

// The kinds of which `sonra` holds more descriptors than `once` allows, beyond `pay`
// more of a kind.
std::string fazlalar(const std::vector<std::string>& once, const std::vector<std::string>& sonra,
                     const std::map<std::string, int>& pay) {
    const std::map<std::string, int> a = turler(once);
    std::string metin;
    for (const auto& [tur, sayi] : turler(sonra)) {
        const auto it = a.find(tur);
        const int onceki = it == a.end() ? 0 : it->second;
        const auto p = pay.find(tur);
        if (sayi > onceki + (p == pay.end() ? 0 : p->second))
            metin +=
                "  " + tur + ": " + std::to_string(onceki) + " → " + std::to_string(sayi) + "\n";
    }
    return metin;
}

TEST(Yuk, TaramaSirasindaBinAramaDizinleTutarliYanitlanirVeKaynaklarGeriVerilir) {
    const auto bas = Saat::now();
    const std::uint32_t tohum = test::tohum("SAKVEL_YUK_TOHUMU");

    const fs::path ev = fs::path(test::ev().toStdString()) / "sakvel";
    test::SakvelSureci sakvel(SAKVEL_BINARY_DIR "/bin/Sakvel", ev);
    // A scan was started and is remembered as running; the application goes on with it.
    const test::OrnekKatalog katalog = test::kurulumHazirla(sakvel, kFoto);
    const fs::path dizin = katalog.klasor / "dizin.sqlite";
    const int okunabilir = static_cast<int>(katalog.okunabilir.size());
    // The text encoder of the application's model, compiled into a cache of the test's own.
    const MetinModeli model(sakvel.destek() / "modeller" / "so400m", ev / "test-derlenmis");
    const auto numaralar = Liste::numaralar(katalog.klasor / "liste.jsonl");
    std::vector<std::string> hepsi = katalog.okunabilir;
    hepsi.insert(hepsi.end(), katalog.okunamayan.begin(), katalog.okunamayan.end());
    hepsi.push_back("disk0");  // on the disk that is not connected
    std::printf("[ figures ] seed %u, %d photos (%d readable), catalog made in %.1f s\n", tohum,
                katalog.toplam, okunabilir, saniye(bas, Saat::now()));

    ASSERT_TRUE(sakvel.baslat()) << sakvel.gunlukSonu();
    const quint16 kapi = sakvel.kapi();
    const auto taramaBasi = Saat::now();
    // Every wait for the scan ends by then.
    const auto taramaSiniri = taramaBasi + std::chrono::seconds(kTaramaSiniriSn);
    // Waits until the store holds `hedef` photos; false when the scan does not get there.
    const auto saklayinca = [&](int hedef) {
        while (test::saklanan(dizin) < hedef && Saat::now() < taramaSiniri) {
            if (!sakvel.calisiyor()) return false;
            std::this_thread::sleep_for(milliseconds(20));
        }
        return test::saklanan(dizin) >= hedef;
    };
    // Window w begins once the store holds this many photos: spread over the scan, the
    // first after the first batches (every image worker started), the last well before
    // its end.
    const auto esik = [&](int w) { return okunabilir * (w + 1) / (kPencere + 2); };
    ASSERT_TRUE(saklayinca(esik(0)))
        << "the scan did not start (" << test::saklanan(dizin) << " photos stored)\n"
        << sakvel.gunlukSonu();

    const int fdOnce = sakvel.tanimlayicilar();
    const std::vector<std::string> hedeflerOnce = sakvel.tanimlayiciHedefleri(true);
    const std::map<std::string, int> iplikOnce = sakvel.iplikler();
    const long bellekOnce = sakvel.bellekKb();

    // The probe: "/durum" is answered by `Uygulama::istek` on the main thread (the server
    // thread hands every request over with a queued call, UygulamaBaslangic.cpp), with
    // nothing else to wait for, so its round trip is the main thread's event-loop delay
    // plus the loopback's own.
    std::vector<double> yoklamalar;  // round trips, ms
    Hatalar hatalar;
    std::jthread yoklayici([&](const std::stop_token& dur) {
        while (!dur.stop_requested()) {
            const auto t0 = Saat::now();
            Talep t;
            test::Istemci b(kapi);
            b.gonder(test::postIstegi("/durum", {}));
            t.yanit = b.hepsiniOku();
            yoklamalar.push_back(ms(t0, Saat::now()));
            const std::string hata = bicimHatasi(t);
            if (!hata.empty() || t.govde.size() != 1 || !t.govde.value("surum").isString())
                hatalar.ekle("/durum: " + (hata.empty() ? "not the version" : hata) + " → " +
                             t.yanit.right(300).toStdString());
            std::this_thread::sleep_until(t0 + kYoklamaAraligi);
        }
    });

    static const char* kelimeler[] = {"a",     "red",  "car",      "dog",  "beach",    "sunset",
                                      "çiçek", "日本", "mountain", "lake", "portrait", "night"};
    std::vector<Talep> talepler(kIstek);
    std::vector<test::DizinDurumu> sonrakiler;  // the store after each window
    double etkinSure = 0;                       // seconds the windows took
    int ilkSaklanan = 0;                        // stored when the first window began
    for (int w = 0; w < kPencere; ++w) {
        ASSERT_TRUE(saklayinca(esik(w)))
            << "window " << w << ": the scan stopped at " << test::saklanan(dizin)
            << " photos, short of " << esik(w) << "\n"
            << sakvel.gunlukSonu();
        const test::DizinDurumu once = test::dizinOku(dizin, true);
        ASSERT_EQ(once.butunluk, "ok") << "window " << w;
        if (w == 0) ilkSaklanan = static_cast<int>(once.sirali.size());
        std::vector<std::string> saklanmis, saklanmamis;
        for (const std::string& id : katalog.okunabilir)
            (once.tamamlar.count(id) ? saklanmis : saklanmamis).push_back(id);

        // The clients: each takes the next request of the window until there are none.
        const int ilk = w * kIstek / kPencere, son = (w + 1) * kIstek / kPencere;
        std::atomic<int> siradaki{ilk};
        std::atomic<int> yanitsiz{0};
        const auto pencereBasi = Saat::now();
        std::vector<std::thread> istemciler;
        for (int c = 0; c < kIstemci; ++c) {
            istemciler.emplace_back([&, c] {
                std::mt19937 r(tohum + static_cast<std::uint32_t>(w * kIstemci + c));
                const auto sayi = [&](int a, int b) {
                    return std::uniform_int_distribution<int>(a, b)(r);
                };
                const auto sec = [&](const std::vector<std::string>& v) {
                    return v[static_cast<std::size_t>(sayi(0, static_cast<int>(v.size()) - 1))];
                };
                for (int n = 0; (n = siradaki.fetch_add(1)) < son;) {
                    Talep& t = talepler[static_cast<std::size_t>(n)];
                    t.pencere = w;
                    t.benzer = sayi(0, 1) == 1;
                    if (t.benzer) {
                        const int tur = sayi(0, 99);
                        if (tur < 15) {
                            t.uuid = sayi(0, 1) ? katalog.kopya1 : katalog.kopya2;
                        } else if (tur < 50 || saklanmamis.empty()) {
                            t.uuid = sec(saklanmis);
                        } else if (tur < 90) {
                            t.uuid = sec(saklanmamis);
                        } else {
                            t.uuid = sec(hepsi);
                        }
                    } else {
                        for (int i = sayi(1, 4); i > 0; --i)
                            t.metin +=
                                std::string(t.metin.empty() ? "" : " ") +
                                kelimeler[sayi(0, static_cast<int>(std::size(kelimeler)) - 1)];
                    }
                    if (sayi(0, 9) < 7) t.adet = sayi(1, 50);
                    if (sayi(0, 4) == 0) {
                        t.numaralar.emplace();
                        for (int i = sayi(0, 40); i > 0; --i)
                            t.numaralar->push_back(sayi(1, katalog.toplam + 5));
                    }
                    t.gonderim = Saat::now();
                    if (yanitsiz < kYanitsizSiniri) {
                        t.gonderildi = true;
                        test::Istemci b(kapi);
                        if (b.baglandi()) {
                            b.gonder(test::postIstegi(t.benzer ? "/benzer" : "/ara", t.istek()));
                            t.yanit = b.hepsiniOku();
                        }
                        if (t.yanit.isEmpty()) ++yanitsiz;
                    }
                    t.alinma = Saat::now();
                }
            });
        }
        for (std::thread& c : istemciler) c.join();
        etkinSure += saniye(pencereBasi, Saat::now());
        const test::DizinDurumu sonra = test::dizinOku(dizin, true);
        ASSERT_EQ(sonra.butunluk, "ok") << "window " << w;
        ASSERT_TRUE(sakvel.calisiyor()) << "the application ended:\n" << sakvel.gunlukSonu();
        // Nothing stored before the window is lost or written again.
        for (const auto& [id, zaman] : once.tamamlar) {
            const auto it = sonra.tamamlar.find(id);
            if (it == sonra.tamamlar.end() || it->second != zaman)
                hatalar.ekle(id + " was stored, and is gone or written again in window " +
                             std::to_string(w));
        }

        // Every reply of the window, against the store after it.
        std::map<int, std::unique_ptr<AramaDizini>> kesitler;  // by taranan
        for (int n = ilk; n < son; ++n) {
            Talep& t = talepler[static_cast<std::size_t>(n)];
            if (!t.gonderildi) {
                if (n + 1 == son)
                    hatalar.ekle("requests left unsent: " + std::to_string(kYanitsizSiniri) +
                                 " of window " + std::to_string(w) + " got no reply");
                continue;
            }
            const std::string bicim = aramaBicimHatasi(t);
            if (!bicim.empty()) {
                hatalar.ekle(bicim + ": " + t.tarif());
                continue;
            }
            if (t.govde.contains("hata")) {
                // Only "/benzer" of a photo without a row in the index fails; whether that
                // index holds it is checked below, with the replies around it.
                if (!t.benzer || t.govde.value("hata").toString() != kVektorYok)
                    hatalar.ekle("an unexpected error: " + t.tarif());
                continue;
            }
            // The index of a ranked reply: the first `taranan` rows of the store, ending
            // at a batch's end.
            const auto n0 = static_cast<std::size_t>(t.taranan);
            if (n0 == 0 || n0 > sonra.sirali.size() ||
                (n0 < sonra.sirali.size() &&
                 sonra.sirali[n0].zaman == sonra.sirali[n0 - 1].zaman)) {
                hatalar.ekle("\"taranan\" " + std::to_string(t.taranan) +
                             " is no state of the store between batches (" +
                             std::to_string(sonra.sirali.size()) + " stored after): " + t.tarif());
                continue;
            }
            auto& k = kesitler[t.taranan];
            if (!k) k = kesit(sonra, n0);
            const QJsonObject beklenen = beklenenYanit(t, *k, model, numaralar, katalog.toplam);
            // Compared as the application writes them: numbers in their shortest exact form.
            if (metin(t.govde) != metin(beklenen)) {
                hatalar.ekle("not the index's reply (expected " +
                             metin(beklenen).left(400).toStdString() + "): " + t.tarif());
                continue;
            }
            // What the exact reply means, said plainly.
            const QJsonArray ids = t.govde.value("sonuc").toArray();
            const QJsonArray puanlar = t.govde.value("benzerlik").toArray();
            for (qsizetype i = 0; i < ids.size(); ++i) {
                const double p = puanlar[i].toDouble();
                if (!sonra.tamamlar.count(ids[i].toString().toStdString()) ||
                    std::abs(p) > 1 + kYarimPayi || (i > 0 && p > puanlar[i - 1].toDouble()) ||
                    (t.benzer && ids[i].toString().toStdString() == t.uuid)) {
                    hatalar.ekle("a ranked list out of order or range: " + t.tarif());
                    break;
                }
            }
            // The byte-identical pair: each is the other's first match, with similarity 1.
            const bool cift = t.uuid == katalog.kopya1 || t.uuid == katalog.kopya2;
            const std::string es = t.uuid == katalog.kopya1 ? katalog.kopya2 : katalog.kopya1;
            if (t.benzer && cift && !t.numaralar && k->sira(es) &&
                (ids.isEmpty() || ids[0].toString().toStdString() != es ||
                 std::abs(puanlar[0].toDouble() - 1) > kYarimPayi))
                hatalar.ekle("the copy is not the first match: " + t.tarif());
        }
        sonrakiler.push_back(sonra);
    }

    // Across the replies: an index never goes back to an older one for a request sent
    // after a reply came, and a "/benzer" refused for a photo the index of an earlier
    // reply (or the first index) holds is a fault.
    std::vector<const Talep*> basarili;
    for (const Talep& t : talepler)
        if (t.taranan >= 0) basarili.push_back(&t);
    std::sort(basarili.begin(), basarili.end(),
              [](const Talep* a, const Talep* b) { return a->alinma < b->alinma; });
    std::set<int> yuklenenler;  // the indexes seen, by taranan
    for (const Talep* t : basarili) yuklenenler.insert(t->taranan);
    const test::DizinDurumu& son = sonrakiler.back();
    // The rows of the index of `taranan` rows.
    const auto tutar = [&](int taranan, const std::string& id) {
        for (int i = 0; i < taranan && i < static_cast<int>(son.sirali.size()); ++i)
            if (son.sirali[static_cast<std::size_t>(i)].uuid == id) return true;
        return false;
    };
    for (const Talep& t : talepler) {
        if (t.govde.isEmpty()) continue;
        // The newest index of a reply that came before this request was sent.
        int onceki = yuklenenler.empty() ? 0 : *yuklenenler.begin();
        for (const Talep* b : basarili)
            if (b->alinma < t.gonderim) onceki = std::max(onceki, b->taranan);
        if (t.taranan >= 0 && t.taranan < onceki)
            hatalar.ekle("a reply from an older index (" + std::to_string(onceki) +
                         " rows before): " + t.tarif());
        if (t.govde.contains("hata") && t.benzer && tutar(onceki, t.uuid))
            hatalar.ekle("refused, though the index of " + std::to_string(onceki) +
                         " rows holds it: " + t.tarif());
    }
    ASSERT_FALSE(yuklenenler.empty()) << "no ranked reply at all";
    Saat::time_point ilkGonderim = talepler.front().gonderim;
    for (const Talep& t : talepler) ilkGonderim = std::min(ilkGonderim, t.gonderim);
    const double istekSuresi = saniye(ilkGonderim, basarili.back()->alinma);
    EXPECT_LE(static_cast<double>(yuklenenler.size() - 1) * kDizinOmruSn, istekSuresi + 1)
        << yuklenenler.size() << " indexes in " << istekSuresi << " s: loaded again before "
        << kDizinOmruSn << " s passed";
    EXPECT_GE(*yuklenenler.begin(), ilkSaklanan)
        << "the first index has fewer photos than were stored before the first request";

    // The scan ends by itself.
    while (Saat::now() < taramaSiniri &&
           !(sakvel.ayar("ilkTaramaBitti").toBool() && !sakvel.ayar("taramaSuruyordu").toBool())) {
        if (!sakvel.calisiyor()) break;
        std::this_thread::sleep_for(milliseconds(50));
    }
    yoklayici.request_stop();
    yoklayici.join();
    ASSERT_TRUE(sakvel.calisiyor()) << "the application ended:\n" << sakvel.gunlukSonu();
    ASSERT_TRUE(sakvel.ayar("ilkTaramaBitti").toBool())
        << "the scan did not finish within " << kTaramaSiniriSn << " s (" << test::saklanan(dizin)
        << " photos stored)\n"
        << sakvel.gunlukSonu();
    const double taramaSuresi = saniye(taramaBasi, Saat::now());
    const int fdSonunda = sakvel.tanimlayicilar();
    const long bellekSonunda = sakvel.bellekKb();
    std::this_thread::sleep_for(std::chrono::seconds(2));
    const int fdBosta = sakvel.tanimlayicilar();
    const std::vector<std::string> hedeflerBosta = sakvel.tanimlayiciHedefleri(true);
    const std::map<std::string, int> iplikBosta = sakvel.iplikler();
    const long bellekBosta = sakvel.bellekKb();

    // Threads of the background pool (QThreadPool names them so).
    const auto havuz = [](const std::map<std::string, int>& m) {
        const auto it = m.find("Thread (pooled)");
        return it == m.end() ? 0 : it->second;
    };
    std::vector<double> sureler;
    int araSayisi = 0, sonrakiPencere = 0;
    for (const Talep& t : talepler) {
        sureler.push_back(ms(t.gonderim, t.alinma));
        araSayisi += t.benzer ? 0 : 1;
    }
    // Windows that ended before the scan had stored every photo.
    for (const test::DizinDurumu& d : sonrakiler)
        sonrakiPencere += static_cast<int>(d.sirali.size()) < okunabilir ? 1 : 0;
    const int benzerSayisi = kIstek - araSayisi;
    int reddedilen = 0;
    for (const Talep& t : talepler) reddedilen += t.govde.contains("hata") ? 1 : 0;
    std::string indeksler;
    for (const int y : yuklenenler)
        indeksler += (indeksler.empty() ? "" : ", ") + std::to_string(y);
    std::printf(
        "[ figures ] soak, seed %u: %d requests (%d /ara, %d /benzer, %d refused as not scanned) "
        "by %d clients in %d windows during a scan of %d photos (%d of the windows ended before "
        "the last photo was stored; scan %.1f s): %.0f requests/s within the windows; reply "
        "p50 %.1f ms, p99 %.1f ms, max %.1f ms; indexes of %s photos; event loop (/durum every "
        "%lld ms, %zu probes) p50 %.1f ms, p99 %.1f ms, worst %.1f ms; descriptors %d before, "
        "%d at the scan's end, %d idle (background threads %d, %d); resident memory %ld kB before, "
        "%ld kB at the scan's end, "
        "%ld kB idle; %d faults\n",
        tohum, kIstek, araSayisi, benzerSayisi, reddedilen, kIstemci, kPencere, okunabilir,
        sonrakiPencere, taramaSuresi, kIstek / etkinSure, yuzdelik(sureler, 0.5),
        yuzdelik(sureler, 0.99), yuzdelik(sureler, 1.0), indeksler.c_str(),
        static_cast<long long>(kYoklamaAraligi.count()), yoklamalar.size(),
        yuzdelik(yoklamalar, 0.5), yuzdelik(yoklamalar, 0.99), yuzdelik(yoklamalar, 1.0), fdOnce,
        fdSonunda, fdBosta, havuz(iplikOnce), havuz(iplikBosta), bellekOnce, bellekSonunda,
        bellekBosta, hatalar.sayi);
    std::printf(
        "[ note ] soak %d req / %d clients during a %d-photo scan: %.0f req/s, reply p50/p99/max "
        "%.1f/%.1f/%.1f ms, event loop worst %.1f ms (p99 %.1f), fds %d→%d→%d, RSS %ld→%ld→%ld "
        "kB (seed %u)\n",
        kIstek, kIstemci, okunabilir, kIstek / etkinSure, yuzdelik(sureler, 0.5),
        yuzdelik(sureler, 0.99), yuzdelik(sureler, 1.0), yuzdelik(yoklamalar, 1.0),
        yuzdelik(yoklamalar, 0.99), fdOnce, fdSonunda, fdBosta, bellekOnce, bellekSonunda,
        bellekBosta, tohum);
    EXPECT_EQ(hatalar.sayi, 0);
    for (const std::string& h : hatalar.ilkler) ADD_FAILURE() << h;
    if (hatalar.sayi > 0) ADD_FAILURE() << "the application's log:\n" << sakvel.gunlukSonu();
    // No more descriptors of any kind than before the clients came (the image workers'
    // sockets are open at both moments, the scan's store connection only before), but:
    // - an event descriptor for each further thread of the background pool (each
    //   QThread's event dispatcher holds one; the pool ends a thread 30 s after its last
    //   task);
    // - one read-only descriptor of the store: the search index's load connection, which
    //   SQLite keeps open for its next load (closing it would drop the locks of the
    //   store's other connection in this process, the preparation's, which stays open).
    const int havuzFarki = std::max(0, havuz(iplikBosta) - havuz(iplikOnce));
    const std::map<std::string, int> pay = {{"anon_inode:[eventfd]", havuzFarki},
                                            {dizin.string() + " (salt okunur)", 1}};
    EXPECT_EQ(fazlalar(hedeflerOnce, hedeflerBosta, pay), "")
        << "descriptors not given back (" << fdOnce << " before, " << fdBosta << " idle, "
        << havuzFarki << " more threads in the background pool)";
    EXPECT_EQ(sakvel.durdur(), 0) << sakvel.gunlukSonu();
    const test::DizinDurumu d = test::dizinOku(dizin, false);
    EXPECT_EQ(d.butunluk, "ok");
    std::set<std::string> saklananlar;
    for (const auto& [uuid, zaman] : d.tamamlar) saklananlar.insert(uuid);
    EXPECT_EQ(saklananlar,
              std::set<std::string>(katalog.okunabilir.begin(), katalog.okunabilir.end()))
        << "every readable photo stored, nothing else";
    EXPECT_EQ(d.sirali.size(), saklananlar.size()) << "a photo stored twice";
    EXPECT_EQ(d.hatalar,
              std::set<std::string>(katalog.okunamayan.begin(), katalog.okunamayan.end()));
    EXPECT_TRUE(d.digerleri.empty());
    EXPECT_EQ(d.yinelenenYol, 0);
    EXPECT_EQ(d.bozukVektor, 0);
}

}  // namespace
}  // namespace sakvel
