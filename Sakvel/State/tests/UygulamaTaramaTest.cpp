// Scans of the state object on real parts: photo lists in the plug-in's catalog
// folders, a real store, the tiny model and generated JPEGs; the power source and the
// keep-awake activity through the fake system, the battery wait's timer and the volume
// test through the test door.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QSettings>
#include <QSignalSpy>
#include <QThread>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <tuple>

#include <signal.h>
#include <unistd.h>

#include "Platform/Model/testing/TinyModel.hpp"
#include "Platform/System/FakeSystem.hpp"
#include "Sakvel/Services/Dil.hpp"
#include "Sakvel/Services/Lightroom.hpp"
#include "Sakvel/State/Uygulama.hpp"
#include "Sakvel/State/UygulamaBakim.hpp"
#include "Sakvel/State/UygulamaTarama.hpp"
#include "Sakvel/State/tests/KatalogOrnegi.hpp"
#include "Sakvel/State/tests/TaramaOrtami.hpp"
#include "Sakvel/testing/TestOrtami.hpp"
#include "Sakvel/testing/UygulamaTestKapisi.hpp"

namespace sakvel {
namespace {

namespace fs = std::filesystem;
using Kapi = UygulamaTestKapisi;
using Tur = TaramaDurumu::Tur;
using test::Foto;

class UygulamaTaramaTest : public test::TaramaOrtami {};

// --- Pieces ---------------------------------------------------------------------

TEST(TaramaParcalari, OkunamayanlarDosyasininBaytlari) {
    struct Durum {
        SorunluListesi satirlar;
        QByteArray beklenen;
    };
    const std::vector<Durum> durumlar = {
        {{}, "[]"},
        {{{"w", "/Volumes/X/w.jpg", "bekliyor", "Disk bağlı değil: X"}}, "[]"},
        {{{"a/b", "/a", "hata", "r"}, {"c", "/c", "hata", ""}}, R"(["a\/b","c"])"},
        {{{"ğüşİ-ö", "/x", "hata", "r"}, {"q\"\\", "/y", "hata", "r"}},
         QByteArray("[\"ğüşİ-ö\",\"q\\\"\\\\\"]")},
        {{{"x\ny", "/x", "hata", "r"}}, R"(["x\ny"])"},
    };
    for (const Durum& d : durumlar) EXPECT_EQ(okunamayanlarJson(d.satirlar), d.beklenen);
}

TEST(TaramaParcalari, DiskAdiVeBekleyenSayilari) {
    EXPECT_EQ(diskAdi("/Volumes/X/a.jpg"), "X");
    EXPECT_EQ(diskAdi("/Volumes//X//a.jpg"), "X");
    EXPECT_EQ(diskAdi("/Volumes/X"), "X");
    EXPECT_EQ(diskAdi("/Volumes/"), std::nullopt);
    EXPECT_EQ(diskAdi("/Volumes"), std::nullopt);
    EXPECT_EQ(diskAdi("/home/Volumes/X/a.jpg"), std::nullopt);

    // Each photo counted once for its volume, whether set aside or stored as waiting.
    const DiskKareleri ayrilan = {{"X", {"a", "b"}}};
    const SorunluListesi satirlar = {{"a", "/Volumes/X/a.jpg", "bekliyor", "r"},
                                     {"b", "/Volumes/X/b.jpg", "bekliyor", "r"},
                                     {"c", "/Volumes/Y/c.jpg", "bekliyor", "r"},
                                     {"d", "/Volumes/Y/d.jpg", "hata", "r"},
                                     {"e", "/Volumes/", "bekliyor", "r"}};
    EXPECT_EQ(bekleyenDiskSayilari(ayrilan, satirlar), (DiskSayilari{{"X", 2}, {"Y", 1}}));
}

// --- Preparation ---------------------------------------------------------------------

TEST_F(UygulamaTaramaTest, KatalogYoksaYalnizcaHataDegisir) {
    auto u = yeni();
    QSignalSpy degisti(u.get(), &Uygulama::degisti);
    u->taramayaHazirlan();
    EXPECT_EQ(u->taramaHatasi(), "Fotoğraf listesi bulunamadı.");
    EXPECT_EQ(degisti.count(), 1);
    EXPECT_EQ(u->tarama().tur(), Tur::hazirlaniyor);
    EXPECT_FALSE(u->katalog());
    EXPECT_TRUE(Kapi::bosta(*u));
}

// Pending counts and the speed sample: 0-4 pending give no estimate (all of them warm
// up), 5 measure 1 photo, 100 measure 48. Settings decide the state and the start.
TEST_F(UygulamaTaramaTest, HazirlikSonuclari) {
    struct Durum {
        const char* ad;
        int fotograf;  // photos in the list (missing files: fast failures)
        int biten;     // of them already stored as done
        bool ilkTaramaBitti, otomatikTara, taramaSuruyordu;
        std::pair<std::size_t, std::size_t> ornek;  // warm-up, measured
        Tur durum;
        bool tahmin;
        bool basladi;
    };
    const std::vector<Durum> durumlar = {
        {"ilk tarama oncesi hic bekleyen yok",
         3,
         3,
         false,
         true,
         false,
         {0, 0},
         Tur::hazir,
         false,
         false},
        {"ilk taramadan sonra hic bekleyen yok",
         3,
         3,
         true,
         true,
         false,
         {0, 0},
         Tur::bitti,
         false,
         false},
        {"4 bekleyen", 6, 2, false, true, false, {4, 0}, Tur::hazir, false, false},
        {"5 bekleyen", 5, 0, false, true, false, {4, 1}, Tur::hazir, true, false},
        {"100 bekleyen", 100, 0, false, true, false, {4, 48}, Tur::hazir, true, false},
        {"otomatik kapali", 5, 0, true, false, false, {4, 1}, Tur::hazir, true, false},
        {"otomatik acik", 5, 0, true, true, false, {4, 1}, Tur::bitti, true, true},
        {"yarida kalan tarama", 5, 0, false, false, true, {4, 1}, Tur::bitti, true, true},
        // Every photo was stored, and the application ended before the scan's end was
        // recorded: the remembered scan ends at once as finished.
        {"sonu kaydedilmemis tarama", 3, 3, false, false, true, {0, 0}, Tur::bitti, false, true},
    };
    for (const Durum& d : durumlar) {
        SCOPED_TRACE(d.ad);
        temizle();
        std::vector<Foto> fotolar;
        for (int i = 0; i < d.fotograf; ++i)
            fotolar.push_back({"k" + std::to_string(i), eksik("k" + std::to_string(i))});
        const QString klasor = katalogYaz("A", fotolar);
        {
            Dizin dizin(dizinYolu("A"), "so400m");
            std::vector<std::pair<Kare, Dizin::Sonuc>> satirlar;
            for (int i = 0; i < d.biten; ++i)
                satirlar.emplace_back(kare(fotolar[i]), Dizin::Sonuc::tamam({1, 0}));
            if (!satirlar.empty()) dizin.yaz(satirlar);
        }
        QSettings().setValue("ilkTaramaBitti", d.ilkTaramaBitti);
        QSettings().setValue("otomatikTara", d.otomatikTara);
        QSettings().setValue("taramaSuruyordu", d.taramaSuruyordu);
        auto u = yeni();
        std::vector<std::pair<std::size_t, std::size_t>> ornekler;
        Kapi::olcumGozlemi(*u, [&](std::size_t a, std::size_t b) { ornekler.emplace_back(a, b); });
        const std::size_t taramalar = uykuNedenleri().size();

        hazirlaVeBekle(*u);
        ASSERT_FALSE(u->taramaHatasi()) << u->taramaHatasi()->toStdString();
        EXPECT_EQ(u->katalog()->klasor, klasor);
        EXPECT_EQ(u->aktifKatalog(), "A");
        EXPECT_EQ(ornekler, (std::vector<std::pair<std::size_t, std::size_t>>{d.ornek}));
        EXPECT_EQ(u->tahminiSaniye().has_value(), d.tahmin);
        EXPECT_EQ(u->taranacak(), d.fotograf - d.biten);
        EXPECT_EQ(u->tarama().tur(), d.durum);
        EXPECT_EQ(uykuNedenleri().size() > taramalar, d.basladi);
        if (d.taramaSuruyordu) {
            // The remembered scan went to its end and is no longer remembered.
            EXPECT_FALSE(u->taramaSuruyordu());
            EXPECT_TRUE(u->ilkTaramaBitti());
        }
        if (!d.basladi) {
            EXPECT_EQ(u->taranmisSayisi(), d.biten);
            EXPECT_TRUE(Kapi::listeTarihi(*u));
        }
        // With nothing pending the problem rows and the plug-in's file are refreshed.
        if (d.fotograf == d.biten) {
            EXPECT_EQ(oku(klasor + "/okunamayanlar.json"), "[]");
        } else if (!d.basladi) {
            EXPECT_FALSE(QFile::exists(klasor + "/okunamayanlar.json"));
        }
    }
}

// Pruning removes stored photos that left the catalog while they are at most half of
// the store; photos set aside for a missing disk still count as in the list.
TEST_F(UygulamaTaramaTest, AyiklamaEnFazlaYariya) {
    for (const int giden : {5, 6}) {
        SCOPED_TRACE(giden);
        temizle();
        std::vector<Foto> hepsi;
        for (int i = 0; i < 10; ++i) hepsi.push_back({"k" + std::to_string(i), eksik("x")});
        hepsi[9].yol = "/Volumes/Yok-" + std::to_string(giden) + "/k9.jpg";  // set aside
        {
            Dizin dizin(dizinYolu("A"), "so400m");
            std::vector<std::pair<Kare, Dizin::Sonuc>> satirlar;
            for (const Foto& f : hepsi) satirlar.emplace_back(kare(f), Dizin::Sonuc::tamam({1}));
            dizin.yaz(satirlar);
        }
        katalogYaz("A", std::vector<Foto>(hepsi.begin() + giden, hepsi.end()));
        auto u = yeni();
        Kapi::diskTesti(*u, [](const std::string&) { return false; });
        hazirlaVeBekle(*u);
        ASSERT_FALSE(u->taramaHatasi());
        const std::size_t kalan = Dizin(dizinYolu("A"), "so400m").kimlikler().size();
        EXPECT_EQ(kalan, giden == 5 ? 5u : 10u);
        EXPECT_EQ(u->bekleyenDiskler().size(), 1u);
    }
}

// Previews are put in before the volume test, so a preview wins over a missing disk;
// a missing /Volumes/X sets its photos aside under X, a present one keeps them, and a
// path that is just "/Volumes/" stays.
TEST_F(UygulamaTaramaTest, OnizlemelerVeBagliOlmayanDiskler) {
    const std::vector<Foto> fotolar = {
        {"onizlemeli", "/Volumes/Yok/o.nef"},
        {"yok1", "/Volumes/Yok/a.nef"},
        {"yok2", "/Volumes/Yok/b/c.nef"},
        {"var", "/Volumes/Var/a.nef"},
        {"kok", "/Volumes/"},
        {"yerel", eksik("yerel")},
    };
    const QString klasor = katalogYaz("A", fotolar);
    QDir().mkpath(klasor + "/onizleme");
    jpegYaz(klasor + "/onizleme/onizlemeli.jpg");
    jpegYaz(klasor + "/onizleme/baska.jpg");
    auto u = yeni();
    std::vector<std::string> sorulan;
    Kapi::diskTesti(*u, [&](const std::string& disk) {
        sorulan.push_back(disk);
        return disk == "Var";
    });
    hazirlaVeBekle(*u);
    ASSERT_FALSE(u->taramaHatasi());

    std::vector<std::string> kalanlar, yollar;
    for (const Kare& k : Kapi::kareler(*u)) {
        kalanlar.push_back(k.uuid);
        yollar.push_back(k.yol);
    }
    EXPECT_EQ(kalanlar, (std::vector<std::string>{"onizlemeli", "var", "kok", "yerel"}));
    EXPECT_EQ(yollar[0], (klasor + "/onizleme/onizlemeli.jpg").toStdString());
    EXPECT_EQ(yollar[1], "/Volumes/Var/a.nef");
    EXPECT_EQ(u->bekleyenDiskler(), (DiskSayilari{{"Yok", 2}}));
    EXPECT_EQ(u->taranacak(), 4);
    // One test per volume name.
    EXPECT_EQ(sorulan, (std::vector<std::string>{"Yok", "Var"}));
}

// The real volume test: a volume of this name is not mounted here.
TEST_F(UygulamaTaramaTest, GercekDiskTestiBaglanmamisDiskiAyirir) {
    katalogYaz("A", {{"a", "/Volumes/Sakvel-olmayan-disk-7f3a/a.nef"}, {"b", eksik("b")}});
    auto u = yeni();
    hazirlaVeBekle(*u);
    ASSERT_FALSE(u->taramaHatasi());
    EXPECT_EQ(u->bekleyenDiskler(), (DiskSayilari{{"Sakvel-olmayan-disk-7f3a", 1}}));
    if (!fs::exists("/Volumes")) {
        std::cout << "[ INFO ] the present-volume case runs through the fake volume test: "
                     "/Volumes does not exist on this machine, and making it would change "
                     "the machine's root folder\n";
    }
}

// A list written while a preparation runs is newer than the preparation's list date,
// so the list watch picks it up.
TEST_F(UygulamaTaramaTest, HazirlikSirasindaYazilanListeDahaYeni) {
    const QString klasor = katalogYaz("A", {{"a", eksik("a")}, {"b", eksik("b")}});
    auto u = yeni();
    Kapi::olcumGozlemi(*u, [&](std::size_t, std::size_t) {
        // During the preparation, after the list was read.
        QThread::msleep(20);
        katalogYaz("A", {{"a", eksik("a")}, {"b", eksik("b")}, {"c", eksik("c")}});
    });
    hazirlaVeBekle(*u);
    ASSERT_TRUE(Kapi::listeTarihi(*u));
    EXPECT_GT(Lightroom::liste("A")->tarih, *Kapi::listeTarihi(*u));
}

TEST_F(UygulamaTaramaTest, HazirlikHatasiOncekiHazirligiKorur) {
    katalogYaz("A", {{"a", eksik("a")}});
    auto u = yeni();
    hazirlaVeBekle(*u);
    const auto onceki = Kapi::dizin(*u);
    const auto tarih = Kapi::listeTarihi(*u);
    ASSERT_TRUE(onceki);
    // A broken list: its error text, the state left at preparing.
    yaz(katalogKlasoru("A") + "/liste.jsonl", "{\"uuid\": 5}\n");
    hazirlaVeBekle(*u);
    ASSERT_TRUE(u->taramaHatasi());
    EXPECT_TRUE(u->taramaHatasi()->contains("liste.jsonl line 1"))
        << u->taramaHatasi()->toStdString();
    EXPECT_EQ(u->tarama().tur(), Tur::hazirlaniyor);
    EXPECT_EQ(Kapi::dizin(*u), onceki);
    EXPECT_EQ(Kapi::listeTarihi(*u), tarih);
}

// --- Run and end --------------------------------------------------------------------

// iptal x the battery setting at start and at end x the power source x the state: the
// end's state, the two settings it keeps, and whether the battery wait starts.
TEST_F(UygulamaTaramaTest, TaramaSonuDurumlari) {
    struct Durum {
        const char* ad;
        bool pilAyariBaslangicta;
        std::optional<bool> pilAyariSonda;  // switched at the first report
        const char* gucBaslangicta;
        const char* gucSonda;  // at the first report
        bool kullaniciDuraklatir;
        bool yazmaHatasi;
        Tur durum;
        const char* neden;
        bool suruyordu;
        bool ilkBitti;
        int beklemeler;  // battery wait timers asked for
        bool hata;
    };
    const char* AC = "AC Power";
    const char* PIL = "Battery Power";
    const char* pilNedeni = "Pil gücünde; prize takınca sürer";
    const std::vector<Durum> durumlar = {
        {"prizde tam tarama",
         true,
         {},
         AC,
         AC,
         false,
         false,
         Tur::bitti,
         "",
         false,
         true,
         0,
         false},
        {"pilde ayar acik",
         true,
         {},
         PIL,
         PIL,
         false,
         false,
         Tur::duraklatildi,
         pilNedeni,
         true,
         false,
         1,
         false},
        {"pilde ayar kapali",
         false,
         {},
         PIL,
         PIL,
         false,
         false,
         Tur::bitti,
         "",
         false,
         true,
         0,
         false},
        {"baslangicta kapali sonra acik", false, true, PIL, PIL, false, false, Tur::bitti, "",
         false, true, 0, false},
        {"durdu ama ayar kapandi: yeniden baslar", true, false, PIL, PIL, false, false, Tur::bitti,
         "", false, true, 0, false},
        {"durdu ama priz geldi: yeniden baslar",
         true,
         {},
         PIL,
         AC,
         false,
         false,
         Tur::bitti,
         "",
         false,
         true,
         0,
         false},
        {"kullanici duraklatir",
         true,
         {},
         AC,
         AC,
         true,
         false,
         Tur::duraklatildi,
         "Duraklatıldı",
         false,
         false,
         0,
         false},
        {"yazma hatasi prizde",
         true,
         {},
         AC,
         AC,
         false,
         true,
         Tur::suruyor,
         "",
         true,
         false,
         0,
         true},
        {"yazma hatasi pilde",
         true,
         {},
         PIL,
         PIL,
         false,
         true,
         Tur::duraklatildi,
         pilNedeni,
         true,
         false,
         1,
         true},
    };
    for (const Durum& d : durumlar) {
        SCOPED_TRACE(d.ad);
        temizle();
        std::vector<Foto> fotolar;
        for (int i = 0; i < 70; ++i) fotolar.push_back({"k" + std::to_string(i), eksik("k")});
        fotolar.push_back({"son", jpeg("son")});
        katalogYaz("A", fotolar);
        if (d.yazmaHatasi) {
            Dizin(dizinYolu("A"), "so400m");
            reddet(dizinYolu("A"), "k0");  // the first batch fails
        }
        QSettings().setValue("pildeDuraklat", d.pilAyariBaslangicta);
        sistem().setPower(std::string(d.gucBaslangicta));
        auto u = yeni();
        int beklemeler = 0;
        Kapi::zamanlayici(*u, [&](std::chrono::milliseconds sure, std::function<void()>) {
            EXPECT_EQ(sure, std::chrono::seconds(30));
            ++beklemeler;
        });
        hazirlaVeBekle(*u);
        ASSERT_EQ(u->tarama().tur(), Tur::hazir);

        u->taramayiBaslat();
        // Connected after the start, whose own progress is no report.
        bool ilk = true;
        QObject::connect(u.get(), &Uygulama::ilerlemeDegisti, u.get(), [&] {
            if (!ilk || !u->ilerleme()) return;
            ilk = false;
            if (d.pilAyariSonda) u->setPildeDuraklat(*d.pilAyariSonda);
            sistem().setPower(std::string(d.gucSonda));
        });
        EXPECT_EQ(u->tarama().tur(), Tur::suruyor);
        EXPECT_TRUE(u->kurulumBitti());
        EXPECT_TRUE(u->taramaSuruyordu());
        if (d.kullaniciDuraklatir) u->duraklat("Duraklatıldı");
        bitmesiniBekle(*u);

        EXPECT_EQ(u->tarama().tur(), d.durum);
        EXPECT_EQ(u->tarama().neden(), d.neden);
        EXPECT_EQ(u->taramaSuruyordu(), d.suruyordu);
        EXPECT_EQ(u->ilkTaramaBitti(), d.ilkBitti);
        EXPECT_EQ(beklemeler, d.beklemeler);
        EXPECT_EQ(u->taramaHatasi().has_value(), d.hata);
        if (d.hata) {
            EXPECT_EQ(*u->taramaHatasi(), "Dizin yazılamadı: reddedildi");
        }
        if (d.durum == Tur::bitti) {
            EXPECT_EQ(u->taranmisSayisi(), 1);
            EXPECT_EQ(u->sorunlular().size(), 70u);
        }
        EXPECT_EQ(sistem().activeKeepAwakes(), 0);
    }
}

// A store deleted after the preparation opened it: the scan's first write fails with
// the store's message instead of going into the deleted file, the state stays running
// with the scan to be resumed, and the retry (a new preparation) scans into a new store.
TEST_F(UygulamaTaramaTest, SilinenDizineYazilmaz) {
    katalogYaz("A", {{"a", jpeg("a")}, {"b", jpeg("b")}});
    auto u = yeni();
    hazirlaVeBekle(*u);
    for (const char* ek : {"", "-wal", "-shm"}) fs::remove(dizinYolu("A") + ek);
    u->taramayiBaslat();
    bitmesiniBekle(*u);
    ASSERT_TRUE(u->taramaHatasi());
    EXPECT_EQ(*u->taramaHatasi(),
              "Dizin yazılamadı: dizin dosyası açıldıktan sonra silinmiş ya da değiştirilmiş");
    EXPECT_EQ(u->tarama().tur(), Tur::suruyor);
    EXPECT_TRUE(u->taramaSuruyordu());
    EXPECT_FALSE(u->ilkTaramaBitti());

    // The scan window's retry.
    u->setTaramaHatasi(std::nullopt);
    hazirlaVeBekle(*u);
    EXPECT_FALSE(u->taramaHatasi());
    EXPECT_EQ(u->tarama().tur(), Tur::bitti);
    EXPECT_EQ(Dizin(dizinYolu("A"), "so400m").bitenler().size(), 2u);
}

// The power source: battery only when it says so; none counts as mains power.
TEST_F(UygulamaTaramaTest, PildeMi) {
    sistem().setPower(std::nullopt);
    EXPECT_FALSE(Uygulama::pildeMi());
    sistem().setPower(std::string(platform::kAcPower));
    EXPECT_FALSE(Uygulama::pildeMi());
    sistem().setPower(std::string(platform::kBatteryPower));
    EXPECT_TRUE(Uygulama::pildeMi());
}

// No active catalog: no file is written; with one, the file holds the failed ids.
TEST_F(UygulamaTaramaTest, OkunamayanlariBildir) {
    auto u = yeni();
    Kapi::sorunlular(*u, {{"x/1", "/x", "hata", "r"}});
    u->okunamayanlariBildir();
    EXPECT_FALSE(QFile::exists(katalogKlasoru("A") + "/okunamayanlar.json"));
    const QString klasor = katalogYaz("A", {{"a", eksik("a")}});
    u->setKatalog(Lightroom::liste("A"));
    u->okunamayanlariBildir();
    EXPECT_EQ(oku(klasor + "/okunamayanlar.json"), R"(["x\/1"])");
}

// Keep-awake: one activity per scan with the reason "Sakvel tarıyor" from start to
// end; none with the setting off. The unreadable file is written with exact bytes
// into the catalog folder at every end.
TEST_F(UygulamaTaramaTest, UyanikTutmaVeOkunamayanlarDosyasi) {
    for (const bool uyku : {true, false}) {
        SCOPED_TRACE(uyku);
        temizle();
        const QString klasor = katalogYaz("A", {{"iyi", jpeg("iyi")},
                                                {"a/b", eksik("ab")},
                                                {"çğış", eksik("cgis")},
                                                {"bekle", "/Volumes/Sakvel-yok-9c1/x.jpg"}});
        auto u = yeni();
        u->setUykuEngelle(uyku);
        Kapi::diskTesti(*u, [](const std::string&) { return true; });  // scanned, waits
        const std::size_t once = uykuNedenleri().size();
        hazirlaVeBekle(*u);
        u->taramayiBaslat();
        EXPECT_EQ(sistem().activeKeepAwakes(), uyku ? 1 : 0);
        bitmesiniBekle(*u);
        EXPECT_EQ(u->tarama().tur(), Tur::bitti);
        EXPECT_EQ(sistem().activeKeepAwakes(), 0);
        const auto nedenler = uykuNedenleri();
        ASSERT_EQ(nedenler.size(), once + (uyku ? 1 : 0));
        if (uyku) {
            EXPECT_EQ(nedenler.back(), "Sakvel tarıyor");
        }
        // Sorted by path: eksik("ab") before eksik("cgis").
        EXPECT_EQ(oku(klasor + "/okunamayanlar.json"), QByteArray("[\"a\\/b\",\"çğış\"]"));
        EXPECT_EQ(u->bekleyenDiskler(), (DiskSayilari{{"Sakvel-yok-9c1", 1}}));
    }
}

// Photos waiting for X, set aside by the preparation and also stored as waiting by an
// earlier scan, count once however often scans of one preparation end.
TEST_F(UygulamaTaramaTest, BekleyenDisklerBirKezSayilir) {
    katalogYaz("A", {{"x1", "/Volumes/X/1.jpg"}, {"x2", "/Volumes/X/2.jpg"}, {"a", eksik("a")}});
    auto u = yeni();
    bool xVar = true;
    Kapi::diskTesti(*u, [&](const std::string&) { return xVar; });
    hazirlaVeBekle(*u);
    u->taramayiBaslat();
    bitmesiniBekle(*u);
    ASSERT_EQ(u->bekleyenDiskler(), (DiskSayilari{{"X", 2}}));  // stored as waiting

    xVar = false;
    hazirlaVeBekle(*u);
    EXPECT_EQ(u->bekleyenDiskler(), (DiskSayilari{{"X", 2}}));  // set aside
    for (int i = 0; i < 3; ++i) {
        u->taramayiBaslat();
        u->duraklat("Duraklatıldı");
        bitmesiniBekle(*u);
        EXPECT_EQ(u->bekleyenDiskler(), (DiskSayilari{{"X", 2}}));
    }
}

// The battery wait on an injected timer: the first test at once, then every 30
// seconds while on battery; mains power resumes; a pause made meanwhile is kept.
TEST_F(UygulamaTaramaTest, PilBeklemesi) {
    for (const bool kullaniciDuraklatir : {false, true}) {
        SCOPED_TRACE(kullaniciDuraklatir);
        temizle();
        katalogYaz("A", {{"a", jpeg("a")}, {"b", eksik("b")}});
        sistem().setPower(std::string(platform::kBatteryPower));
        auto u = yeni();
        std::vector<std::function<void()>> zamanlayicilar;
        Kapi::zamanlayici(*u, [&](std::chrono::milliseconds, std::function<void()> is) {
            zamanlayicilar.push_back(std::move(is));
        });
        hazirlaVeBekle(*u);
        u->taramayiBaslat();
        bitmesiniBekle(*u);
        ASSERT_EQ(u->tarama().neden(), "Pil gücünde; prize takınca sürer");
        ASSERT_EQ(zamanlayicilar.size(), 1u);

        // Still on battery: the next test is 30 seconds later again.
        std::exchange(zamanlayicilar, {}).front()();
        ASSERT_EQ(zamanlayicilar.size(), 1u);
        EXPECT_EQ(u->tarama().tur(), Tur::duraklatildi);

        if (kullaniciDuraklatir) u->duraklat("Duraklatıldı");
        sistem().setPower(std::string(platform::kAcPower));
        const std::size_t taramalar = uykuNedenleri().size();
        std::exchange(zamanlayicilar, {}).front()();
        bitmesiniBekle(*u);
        EXPECT_TRUE(zamanlayicilar.empty());
        if (kullaniciDuraklatir) {
            EXPECT_EQ(u->tarama().neden(), "Duraklatıldı");
            EXPECT_EQ(uykuNedenleri().size(), taramalar);  // nothing started
        } else {
            EXPECT_EQ(u->tarama().tur(), Tur::bitti);
            EXPECT_EQ(uykuNedenleri().size(), taramalar + 1);
        }
    }
}

// A full scan after a switch to the best model moves the searches to it.
TEST_F(UygulamaTaramaTest, TamTaramaAramaModeliniDegistirir) {
    katalogYaz("A", {{"a", jpeg("a")}});
    QSettings().setValue("model", "iyi");
    QSettings().setValue("aramaModeli", "base");
    auto u = yeni();
    QSignalSpy arama(u.get(), &Uygulama::aramaModeliDegisti);
    hazirlaVeBekle(*u);
    u->taramayiBaslat();
    u->duraklat("Duraklatıldı");
    bitmesiniBekle(*u);
    EXPECT_EQ(u->aramaModeli(), "base");  // not a full scan
    u->taramayiBaslat();
    bitmesiniBekle(*u);
    ASSERT_EQ(u->tarama().tur(), Tur::bitti);
    EXPECT_EQ(u->aramaModeli(), "so400m");
    EXPECT_EQ(arama.count(), 1);
}

// From a start until its run's first report, the published progress is what is known:
// the list's photos stored as done out of the whole list, and its photos stored as
// unreadable; never the preparation's pending count as the total. A preparation clears
// the progress; the ready face shows its counts.
TEST_F(UygulamaTaramaTest, BaslangicBilinenIlerlemeyiYayinlar) {
    std::vector<Foto> fotolar;
    // `n` photos named `on` + a number: generated JPEGs, or paths with no file.
    const auto ekle = [&](const std::string& on, int n, bool okunur) {
        for (int i = 0; i < n; ++i) {
            const std::string ad = on + std::to_string(i);
            fotolar.push_back({ad, okunur ? jpeg(ad) : eksik(ad)});
        }
        katalogYaz("A", fotolar);
    };
    ekle("o", 10, true);
    auto u = yeni();
    u->setOtomatikTara(false);  // every scan here is started by the test
    hazirlaVeBekle(*u);
    u->taramayiBaslat();
    bitmesiniBekle(*u);
    ASSERT_EQ(u->tarama().tur(), Tur::bitti);

    // The list grows by 2 missing photos and 70 new ones.
    ekle("e", 2, false);
    ekle("n", 70, true);
    u->taramayaHazirlan();
    EXPECT_FALSE(u->ilerleme());
    bitmesiniBekle(*u);
    ASSERT_EQ(u->taranacak(), 72);
    EXPECT_FALSE(u->ilerleme());

    const auto bilinen = [](std::int64_t biten, std::int64_t toplam, std::int64_t hata) {
        return std::optional<Tarayici::Ilerleme>(Tarayici::Ilerleme{biten, toplam, hata, 0, 0});
    };
    // On battery the scan stops after its first batch (the photos in flight finish).
    Kapi::zamanlayici(*u, [](std::chrono::milliseconds, std::function<void()>) {});
    sistem().setPower(std::string(platform::kBatteryPower));
    u->taramayiBaslat();
    EXPECT_EQ(u->ilerleme(), bilinen(10, 82, 0));
    bitmesiniBekle(*u);
    ASSERT_EQ(u->tarama().neden(), "Pil gücünde; prize takınca sürer");
    const auto biten = static_cast<std::int64_t>(Kapi::dizin(*u)->bitenler().size());
    ASSERT_GT(biten, 10);
    ASSERT_LT(biten, 80);

    // Resume: the same counts at once, with the two unreadable photos.
    sistem().setPower(std::string(platform::kAcPower));
    u->taramayiBaslat();
    EXPECT_EQ(u->ilerleme(), bilinen(biten, 82, 2));
    bitmesiniBekle(*u);
    ASSERT_EQ(u->tarama().tur(), Tur::bitti);
    EXPECT_EQ(u->ilerleme()->biten, 80);

    // Resumed before the stopped scan's end: never fewer than its last report.
    ekle("m", 5, false);
    ekle("p", 70, true);
    hazirlaVeBekle(*u);
    u->taramayiBaslat();
    std::optional<Tarayici::Ilerleme> rapor, surdurulen;
    const auto baglanti = QObject::connect(u.get(), &Uygulama::ilerlemeDegisti, u.get(), [&] {
        if (rapor) return;
        rapor = u->ilerleme();
        u->duraklat("Duraklatıldı");
        u->taramayiBaslat();
        surdurulen = u->ilerleme();
    });
    bitmesiniBekle(*u);
    QObject::disconnect(baglanti);
    ASSERT_TRUE(rapor && surdurulen);
    EXPECT_EQ(surdurulen->biten, rapor->biten);
    EXPECT_EQ(surdurulen->toplam, 157);
    EXPECT_EQ(u->tarama().tur(), Tur::bitti);
    EXPECT_EQ(u->ilerleme()->biten, 150);
}

// --- A switched-off catalog ----------------------------------------------------------

// Switching the active catalog off while its preparation runs, or waits behind a
// stopping scan: the preparation publishes nothing and starts nothing (after a first
// full scan with automatic scanning on, a completed preparation would start a scan);
// the scan stays paused with the switch's reason.
TEST_F(UygulamaTaramaTest, KapatilanKatalogunHazirligiYayinlanmaz) {
    for (const bool taramaArkasinda : {false, true}) {
        SCOPED_TRACE(taramaArkasinda ? "behind a scan" : "running");
        temizle();
        std::vector<Foto> fotolar;
        for (int i = 0; i < 100; ++i) fotolar.push_back({"e" + std::to_string(i), eksik("e")});
        katalogYaz("A", fotolar);
        auto u = yeni();
        u->setKatalog(Lightroom::liste("A"));
        if (taramaArkasinda) {
            hazirlaVeBekle(*u);
            u->taramayiBaslat();
        }
        u->setIlkTaramaBitti(true);
        u->taramayaHazirlan();
        const auto tarih = Kapi::listeTarihi(*u);
        const std::size_t taramalar = uykuNedenleri().size();

        u->katalogTaramasiniDegistir(*u->katalog());
        ASSERT_EQ(u->katalogKararlari(), ";A=0;");
        bitmesiniBekle(*u);
        EXPECT_EQ(u->tarama().tur(), Tur::duraklatildi);
        EXPECT_EQ(u->tarama().neden(), "Duraklatıldı");
        EXPECT_EQ(Kapi::listeTarihi(*u), tarih);
        // Its count as its first preparation found it, else not known: never 0 for a
        // list of 100 photos.
        EXPECT_EQ(u->taranacak(),
                  taramaArkasinda ? std::optional<qint64>(100) : std::optional<qint64>());
        EXPECT_EQ(uykuNedenleri().size(), taramalar);
        EXPECT_FALSE(u->taramaSuruyordu());
    }
}

// A switched-off catalog after its first full scan: a changed photo list, its volume
// mounted and the main window shown again (also at a new launch) neither prepare nor
// scan it, and it stays paused; Resume switches it on, prepares and scans it.
TEST_F(UygulamaTaramaTest, KapatilanKatalogKendiligindenTaranmazSurdurAcar) {
    std::vector<Foto> fotolar = {{"a", jpeg("a")}, {"b", jpeg("b")}, {"w", "/Volumes/Kart/w.jpg"}};
    const QString klasor = katalogYaz("A", fotolar);
    std::atomic<bool> kart{false};
    const auto diskTesti = [&](const std::string& disk) { return disk == "Kart" && kart.load(); };
    auto u = yeni();
    Kapi::diskTesti(*u, diskTesti);
    hazirlaVeBekle(*u);
    u->taramayiBaslat();
    bitmesiniBekle(*u);
    ASSERT_EQ(u->tarama().tur(), Tur::bitti);
    ASSERT_EQ(u->bekleyenDiskler(), (DiskSayilari{{"Kart", 1}}));
    ASSERT_TRUE(u->ilkTaramaBitti() && u->otomatikTara());

    u->katalogTaramasiniDegistir(*u->katalog());
    const auto tarih = Kapi::listeTarihi(*u);
    const std::size_t taramalar = uykuNedenleri().size();
    fotolar.push_back({"c", jpeg("c")});
    katalogYaz("A", fotolar);
    fs::last_write_time(test::yol(klasor + "/liste.json"),
                        fs::file_time_type::clock::now() + std::chrono::minutes(1));
    bool bitti = false;
    Kapi::listeyiDenetle(*u, [&] { bitti = true; });
    ASSERT_TRUE(test::bekle([&] { return bitti; }));
    kart = true;
    Kapi::diskTakildi(*u, "Kart");
    u->taramayaHazirlan();
    bitmesiniBekle(*u);
    EXPECT_EQ(u->tarama().tur(), Tur::duraklatildi);
    EXPECT_EQ(u->tarama().neden(), "Duraklatıldı");
    EXPECT_EQ(Kapi::listeTarihi(*u), tarih);
    EXPECT_EQ(uykuNedenleri().size(), taramalar);
    EXPECT_EQ(u->katalogKararlari(), ";A=0;");

    // A new launch: the main window shown prepares nothing, and shows the pause.
    auto v = yeni();
    Kapi::diskTesti(*v, diskTesti);
    v->taramayaHazirlan();
    bitmesiniBekle(*v);
    EXPECT_EQ(v->katalog()->kimlik(), "A");
    EXPECT_EQ(v->tarama().tur(), Tur::duraklatildi);
    EXPECT_EQ(v->tarama().neden(), "Duraklatıldı");
    EXPECT_FALSE(Kapi::listeTarihi(*v));

    // Resume: the catalog switched on, prepared and scanned to its end.
    v->taramayiBaslat();
    EXPECT_EQ(v->katalogKararlari(), ";A=1;");
    bitmesiniBekle(*v);
    EXPECT_EQ(v->tarama().tur(), Tur::bitti);
    EXPECT_EQ(v->taranmisSayisi(), 3);
    EXPECT_EQ(uykuNedenleri().size(), taramalar + 1);
}

// --- Counts of the catalog shown ----------------------------------------------------

// What the windows and the diagnostic report show of the counts at one moment.
struct Sayilar {
    QString katalog;  // the active catalog's id, which the windows name
    std::optional<qint64> taranacak, taranmis;
    std::optional<std::pair<std::int64_t, std::int64_t>> ilerleme;  // done, out of
    DiskSayilari bekleyenDiskler;
    QString rapor;  // the report's line of counts
    bool operator==(const Sayilar&) const = default;
};

void PrintTo(const Sayilar& s, std::ostream* os) {
    const auto sayi = [](const auto& n) { return n ? std::to_string(*n) : std::string("-"); };
    *os << s.katalog.toStdString() << " taranacak " << sayi(s.taranacak) << " taranmis "
        << sayi(s.taranmis) << " ilerleme ";
    if (s.ilerleme) {
        *os << s.ilerleme->first << "/" << s.ilerleme->second;
    } else {
        *os << "-";
    }
    for (const auto& [disk, n] : s.bekleyenDiskler) *os << " " << disk.toStdString() << "=" << n;
    *os << " \"" << s.rapor.toStdString() << "\"";
}

Sayilar sayilar(const Uygulama& u) {
    Sayilar s{u.katalog() ? u.katalog()->kimlik() : QString(),
              u.taranacak(),
              u.taranmisSayisi(),
              std::nullopt,
              u.bekleyenDiskler(),
              QString()};
    if (u.ilerleme()) s.ilerleme = {{u.ilerleme()->biten, u.ilerleme()->toplam}};
    for (const QString& satir : Bakim::raporMetni(Bakim::raporBilgisi(u)).split('\n'))
        if (satir.startsWith("Taranmış: ")) s.rapor = satir;
    return s;
}

// The published counts, and so the windows and the report, are those of the catalog the
// windows name, or unknown: never another catalog's after its preparation was dropped or
// its scan ended late, never 0 out of 0 for a list of photos (a switched-off catalog,
// at a new launch too), and the report's count is the progress record's while a scan runs.
TEST_F(UygulamaTaramaTest, SayilarGosterilenKatalogunDur) {
    const std::vector<Foto> kart = {{"k0", "/Volumes/Kart/k0.jpg"}, {"k1", "/Volumes/Kart/k1.jpg"}};
    const auto fotolar = [&](const std::string& on, int n, std::vector<Foto> ek = {}) {
        for (int i = 0; i < n; ++i)
            ek.push_back({on + std::to_string(i), jpeg(on + std::to_string(i))});
        return ek;
    };
    // "Ana" (6 photos and 2 on the disconnected volume "Kart") prepared and its scan
    // started; "Ikinci" (4 photos) not yet known.
    const auto anaTaraniyor = [&] {
        katalogYaz("Ana", fotolar("a", 6, kart));
        katalogYaz("Ikinci", fotolar("i", 4));
        auto u = yeni();
        Kapi::diskTesti(*u, [](const std::string&) { return false; });
        u->setKatalog(Lightroom::liste("Ana"));
        hazirlaVeBekle(*u);
        EXPECT_EQ(u->taranacak(), 6);
        EXPECT_EQ(u->bekleyenDiskler(), (DiskSayilari{{"Kart", 2}}));
        u->taramayiBaslat();
        return u;
    };
    const QString bilinmiyor = "Taranmış: bilinmiyor, bekleyen disk: bilinmiyor";
    struct Sira {
        const char* ad;
        std::function<Sayilar()> adimlar;  // the sequence; the counts at its last moment
        Sayilar beklenen;
    };
    const Sira siralar[] = {
        {"Ana kapatildi, Ikinci acildi ve hazirlanirken kapatildi",
         [&] {
             auto u = anaTaraniyor();
             u->katalogTaramasiniDegistir(*u->katalog());  // Ana off: its scan stops
             bitmesiniBekle(*u);
             u->katalogTaramasiniDegistir(*Lightroom::liste("Ikinci"));  // on: prepared
             EXPECT_EQ(u->tarama().tur(), Tur::hazirlaniyor);
             u->katalogTaramasiniDegistir(*u->katalog());  // off during its preparation
             bitmesiniBekle(*u);
             EXPECT_EQ(u->tarama().tur(), Tur::duraklatildi);
             return sayilar(*u);
         },
         {"Ikinci", std::nullopt, std::nullopt, std::nullopt, {}, bilinmiyor}},
        {"Ana'nin taramasi Ikinci kapatildiktan sonra bitti",
         [&] {
             auto u = anaTaraniyor();
             u->katalogTaramasiniDegistir(*u->katalog());
             // Ikinci's preparation waits for Ana's stopping scan, whose end comes after
             // Ikinci was switched off again.
             u->katalogTaramasiniDegistir(*Lightroom::liste("Ikinci"));
             u->katalogTaramasiniDegistir(*u->katalog());
             bitmesiniBekle(*u);
             return sayilar(*u);
         },
         {"Ikinci", std::nullopt, std::nullopt, std::nullopt, {}, bilinmiyor}},
        {"ilk taramadan once hazir ekranda kapatildi",
         [&] {
             katalogYaz("A", fotolar("a", 5, {kart[0]}));
             auto u = yeni();
             Kapi::diskTesti(*u, [](const std::string&) { return false; });
             hazirlaVeBekle(*u);
             u->katalogTaramasiniDegistir(*u->katalog());
             bitmesiniBekle(*u);
             return sayilar(*u);
         },
         {"A", 5, 0, {{0, 5}}, {{"Kart", 1}}, "Taranmış: 0, bekleyen disk: 1"}},
        {"ilk taramadan once kapatildi, yeniden baslatildi",
         [&] {
             katalogYaz("A", fotolar("a", 5));
             auto u = yeni();
             hazirlaVeBekle(*u);
             u->katalogTaramasiniDegistir(*u->katalog());
             bitmesiniBekle(*u);
             // A new launch: the main window shown leaves the catalog paused, unprepared.
             auto v = yeni();
             hazirlaVeBekle(*v);
             EXPECT_EQ(v->tarama().tur(), Tur::duraklatildi);
             return sayilar(*v);
         },
         {"A", std::nullopt, std::nullopt, std::nullopt, {}, bilinmiyor}},
        {"taranmis katalog yeniden baslatildi ve kapatildi",
         [&] {
             katalogYaz("A", fotolar("a", 3));
             auto u = yeni();
             hazirlaVeBekle(*u);
             u->taramayiBaslat();
             bitmesiniBekle(*u);
             // A new launch finds nothing new: finished, with no progress record.
             auto v = yeni();
             hazirlaVeBekle(*v);
             EXPECT_EQ(v->tarama().tur(), Tur::bitti);
             v->katalogTaramasiniDegistir(*v->katalog());
             bitmesiniBekle(*v);
             return sayilar(*v);
         },
         {"A", 0, 3, {{3, 3}}, {}, "Taranmış: 3, bekleyen disk: 0"}},
        {"tarama sirasinda rapor",
         [&] {
             katalogYaz("A", fotolar("a", 10));
             auto u = yeni();
             hazirlaVeBekle(*u);
             // The run's one report (10 photos make one batch), while it still runs.
             std::optional<Sayilar> an;
             const auto baglanti =
                 QObject::connect(u.get(), &Uygulama::ilerlemeDegisti, u.get(), [&] {
                     if (!an && u->tarama().tur() == Tur::suruyor && u->ilerleme() &&
                         u->ilerleme()->biten > 0)
                         an = sayilar(*u);
                 });
             u->taramayiBaslat();
             bitmesiniBekle(*u);
             QObject::disconnect(baglanti);
             return an.value_or(Sayilar{});
         },
         {"A", 10, 0, {{10, 10}}, {}, "Taranmış: 10, bekleyen disk: 0"}},
    };
    for (const Sira& sira : siralar) {
        SCOPED_TRACE(sira.ad);
        temizle();
        EXPECT_EQ(sira.adimlar(), sira.beklenen);
    }
}

}  // namespace
}  // namespace sakvel

// --- A scanning process killed ------------------------------------------------------

namespace sakvel {
namespace {

constexpr const char* kCocukDegiskeni = "SAKVEL_TARAMA_COCUGU";

// Started again as a child with SAKVEL_TARAMA_COCUGU = a home folder: prepares and scans
// catalog "K" of that home folder until it is killed (or finishes), before any test runs.
const bool kCocukMu = [] {
    const QByteArray ev = qgetenv(kCocukDegiskeni);
    if (ev.isEmpty()) return false;
    qputenv("HOME", ev);
    const QString ayarlar = QString::fromUtf8(ev) + "/.config-cocuk";
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, ayarlar);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, ayarlar);
    static int argc = 1;
    static char ad[] = "sakvel-tarama-cocugu";
    static char* argv[] = {ad, nullptr};
    QCoreApplication uygulama(argc, argv);
    QCoreApplication::setOrganizationName("Sakvel");
    QCoreApplication::setApplicationName("SakvelTaramaCocugu");
    auto sahte = std::make_unique<platform::FakeSystem>();
    sahte->setPower(std::string(platform::kAcPower));
    platform::setSystem(std::move(sahte));
    {
        Uygulama u;
        u.setKatalog(Lightroom::liste("K"));
        u.taramayaHazirlan();
        test::bekle([&] { return UygulamaTestKapisi::bosta(u); }, test::kWorkLimit);
        if (u.taramaHatasi()) ::_exit(2);
        u.taramayiBaslat();
        std::fputs("tariyor\n", stdout);
        std::fflush(stdout);
        test::bekle([&] { return UygulamaTestKapisi::bosta(u); }, test::kWorkLimit);
    }
    ::_exit(0);
}();

// Rows of the store, read by a plain connection: (uuid, durum, zaman).
std::vector<std::tuple<std::string, std::string, double>> satirlar(const std::string& dosya,
                                                                   std::string* butunluk) {
    std::vector<std::tuple<std::string, std::string, double>> sonuc;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(dosya.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return sonuc;
    }
    sqlite3_stmt* s = nullptr;
    if (butunluk &&
        sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &s, nullptr) == SQLITE_OK &&
        sqlite3_step(s) == SQLITE_ROW) {
        *butunluk = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
    }
    sqlite3_finalize(s);
    if (sqlite3_prepare_v2(db, "SELECT uuid, durum, zaman FROM kare", -1, &s, nullptr) ==
        SQLITE_OK) {
        while (sqlite3_step(s) == SQLITE_ROW) {
            sonuc.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(s, 0)),
                               reinterpret_cast<const char*>(sqlite3_column_text(s, 1)),
                               sqlite3_column_double(s, 2));
        }
    }
    sqlite3_finalize(s);
    sqlite3_close(db);
    return sonuc;
}

// A process scanning a real store is killed with SIGKILL after its first batches: the
// store stays sound with whole batches only, and a fresh preparation scans only the
// photos not stored as done, leaving the stored ones untouched.
TEST_F(UygulamaTaramaTest, OldurulenTaramaSaglamDizinBirakir) {
    // 300 photos, one large generated JPEG linked 300 times: every photo is decoded in
    // full, so the scan takes long enough to be killed in the middle.
    const QString buyuk = QString::fromStdString(fotolar_.file("buyuk.jpg"));
    {
        QImage resim(2400, 1800, QImage::Format_RGB32);
        std::mt19937 r(5);
        for (int y = 0; y < resim.height(); ++y)
            for (int x = 0; x < resim.width(); ++x) resim.setPixel(x, y, r());
        ASSERT_TRUE(resim.save(buyuk, "JPG", 92));
    }
    std::vector<Foto> fotolar;
    for (int i = 0; i < 300; ++i) {
        const std::string yol = fotolar_.file("f" + std::to_string(i) + ".jpg");
        fs::create_hard_link(buyuk.toStdString(), yol);
        fotolar.push_back({"f" + std::to_string(i), yol});
    }
    katalogYaz("K", fotolar);
    const std::string dosya = dizinYolu("K");

    QProcess cocuk;
    QProcessEnvironment ortam = QProcessEnvironment::systemEnvironment();
    ortam.insert(kCocukDegiskeni, test::ev());
    cocuk.setProcessEnvironment(ortam);
    cocuk.start(QCoreApplication::applicationFilePath(), {});
    ASSERT_TRUE(cocuk.waitForStarted(test::kStateLimitMs));
    ASSERT_TRUE(test::bekle(
        [&] {
            cocuk.waitForReadyRead(10);
            return cocuk.canReadLine() || cocuk.state() == QProcess::NotRunning;
        },
        test::kWorkLimit));
    ASSERT_EQ(cocuk.readLine(), "tariyor\n") << "the child ended: " << cocuk.exitCode();
    // Killed as soon as its first batch is in the store.
    ASSERT_TRUE(
        test::bekle([&] { return satirlar(dosya, nullptr).size() >= 64; }, test::kWorkLimit));
    ::kill(static_cast<pid_t>(cocuk.processId()), SIGKILL);
    ASSERT_TRUE(cocuk.waitForFinished(test::kStateLimitMs));
    ASSERT_EQ(cocuk.exitStatus(), QProcess::CrashExit);

    std::string butunluk;
    const auto kalan = satirlar(dosya, &butunluk);
    EXPECT_EQ(butunluk, "ok");
    const std::size_t biten = kalan.size();
    // A batch holds every result waiting when it is written: 64 or more, never fewer, so the
    // rows of whole batches are at least 64 and of any count from there (the integrity check
    // above and the rescan below show that no batch was stored in part).
    EXPECT_GE(biten, 64u) << biten << " rows: only whole batches";
    if (biten == 300) GTEST_SKIP() << "the child finished before it was killed";
    std::map<std::string, double> zamanlar;
    for (const auto& [uuid, durum, zaman] : kalan) {
        EXPECT_EQ(durum, "tamam");
        zamanlar[uuid] = zaman;
    }

    auto u = yeni();
    u->setKatalog(Lightroom::liste("K"));
    hazirlaVeBekle(*u);
    ASSERT_FALSE(u->taramaHatasi()) << u->taramaHatasi()->toStdString();
    EXPECT_EQ(u->taranacak(), static_cast<qint64>(300 - biten));
    EXPECT_EQ(u->taranmisSayisi(), static_cast<qint64>(biten));
    u->taramayiBaslat();
    bitmesiniBekle(*u);
    EXPECT_EQ(u->tarama().tur(), TaramaDurumu::Tur::bitti);
    const auto sonra = satirlar(dosya, &butunluk);
    EXPECT_EQ(butunluk, "ok");
    EXPECT_EQ(sonra.size(), 300u);
    for (const auto& [uuid, durum, zaman] : sonra) {
        EXPECT_EQ(durum, "tamam");
        if (const auto it = zamanlar.find(uuid); it != zamanlar.end()) {
            EXPECT_EQ(zaman, it->second) << uuid << " was embedded again";
        }
    }
}

}  // namespace
}  // namespace sakvel
