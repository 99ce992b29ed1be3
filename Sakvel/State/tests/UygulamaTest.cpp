// The state object: settings and their defaults, published state, model ids and
// folders, language changes, and the version request through the real server.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QSettings>
#include <QSignalSpy>
#include <atomic>
#include <chrono>
#include <thread>

#include "Sakvel/testing/BuyukGovdeler.hpp"
#include "Sakvel/testing/Istemci.hpp"
#include "Sakvel/testing/KayitliEtkilesim.hpp"
#include "Sakvel/testing/TestOrtami.hpp"
#include "Sakvel/testing/UygulamaTestKapisi.hpp"
#include "Platform/System/FakeSystem.hpp"
#include "Sakvel/Services/Dil.hpp"
#include "Sakvel/Services/Lightroom.hpp"
#include "Sakvel/Services/Sistem.hpp"
#include "Sakvel/Services/Sunucu.hpp"
#include "Sakvel/State/Uygulama.hpp"

namespace sakvel {

namespace {

using test::KayitliEtkilesim;

// Each test starts by calling test::temizle() and by fixing the preferred languages to Turkish.
// Tests that check QSettings().allKeys().isEmpty() rely on nothing being stored when the test
// begins.
class UygulamaTest : public ::testing::Test {
protected:
    void SetUp() override {
        test::temizle();
        // With the preference fixed at "tr-TR", Dil::kod() gives "tr", which the language default
        // in IlkAcilistaVarsayilanlarVeHicYazmaYok expects; TearDown passes an empty function back
        // so no test's source outlives it.
        Dil::tercihKaynagi([] { return QStringList{"tr-TR"}; });
    }
    void TearDown() override { Dil::tercihKaynagi({}); }

    // Each call makes a new recorder and stores it in etkilesim_, so etkilesim_ always points to
    // the recorder of the most recently made object; tests that inspect events must check them
    // before calling this again.
    std::unique_ptr<Uygulama> yeni() {
        etkilesim_ = std::make_shared<KayitliEtkilesim>();
        return std::make_unique<Uygulama>(etkilesim_);
    }

    // Expected default storage folder: the test home followed by the macOS application-support
    // path, which is what kayitYeriYolu() returns when nothing is stored.
    static QString K() { return test::ev() + "/Library/Application Support/Sakvel"; }

    // Recorder of the alerts and window events asked for by the newest object;
    // DilDegistirDigerDileGecerVeUyarir reads its olaylar and uyarilar lists.
    std::shared_ptr<KayitliEtkilesim> etkilesim_;
};

// Every getter returns its built-in default on a first launch; the final check proves that neither
// reading them nor baslat() stores a single key.
TEST_F(UygulamaTest, IlkAcilistaVarsayilanlarVeHicYazmaYok) {
    auto u = yeni();
    EXPECT_FALSE(u->kurulumBitti());
    EXPECT_EQ(u->kayitYeriYolu(), K());
    EXPECT_EQ(u->model(), "iyi");
    EXPECT_TRUE(u->uykuEngelle());
    EXPECT_TRUE(u->pildeDuraklat());
    EXPECT_FALSE(u->taramaSuruyordu());
    EXPECT_FALSE(u->ilkTaramaBitti());
    EXPECT_EQ(u->dil(), "tr");  // Dil::kod() when the object was made
    EXPECT_EQ(u->aktifKatalog(), "");
    EXPECT_EQ(u->katalogKararlari(), "");
    EXPECT_EQ(u->gorunum(), "sistem");
    EXPECT_TRUE(u->otomatikTara());
    EXPECT_EQ(u->aramaModeli(), "");
    // Reading defaults, and the start-up, write nothing to the settings.
    u->baslat();
    // Listing the keys in the failure message shows which setting was written when the check
    // fails.
    EXPECT_TRUE(QSettings().allKeys().isEmpty()) << QSettings().allKeys().join(',').toStdString();
}

// Published state of a fresh object; adim stays 0 through baslat() until kurulumBitti is stored,
// and only then does baslat() move it to 6.
TEST_F(UygulamaTest, YeniNesneninBaslangicDurumu) {
    auto u = yeni();
    EXPECT_EQ(u->tarama().tur(), TaramaDurumu::Tur::hazirlaniyor);
    EXPECT_EQ(u->adim(), 0);
    EXPECT_FALSE(u->tasiniyor());
    EXPECT_FALSE(u->tasimaDurumu());
    EXPECT_FALSE(u->guncelleme());
    EXPECT_FALSE(u->eklentiHatasi());
    EXPECT_FALSE(u->eklentiAcik());
    EXPECT_EQ(u->indirme(), 0.0);
    EXPECT_FALSE(u->modelHazir());
    EXPECT_FALSE(u->modelHatasi());
    EXPECT_FALSE(u->ilerleme());
    EXPECT_FALSE(u->tahminiSaniye());
    EXPECT_FALSE(u->taranacak()) << "not known before a preparation";
    EXPECT_FALSE(u->taranmisSayisi());
    EXPECT_TRUE(u->bekleyenDiskler().empty());
    EXPECT_TRUE(u->sorunlular().empty());
    EXPECT_FALSE(u->taramaHatasi());
    EXPECT_FALSE(u->sorunlarAcik());
    u->baslat();
    EXPECT_EQ(u->adim(), 0);  // setup not finished

    // Setup finished: step 6 right after the start-up, before any window.
    QSettings().setValue("kurulumBitti", true);
    // The stored kurulumBitti is read at construction, but the step is set only by baslat(), so
    // adim is still 0 on the next line.
    auto sonraki = yeni();
    EXPECT_EQ(sonraki->adim(), 0);
    sonraki->baslat();
    EXPECT_EQ(sonraki->adim(), 6);
}

// Each of the four setters raises degisti once, and only setModel also raises modelDegisti, giving
// counts 1 and 4.
TEST_F(UygulamaTest, AyarlarYazilincaSaklanirVeHaberVerir) {
    auto u = yeni();
    QSignalSpy model(u.get(), &Uygulama::modelDegisti);
    QSignalSpy genel(u.get(), &Uygulama::degisti);
    u->setModel("hizli");
    u->setKurulumBitti(true);
    u->setKayitYeriYolu("/Volumes/SSD/Sakvel");
    u->setPildeDuraklat(false);
    EXPECT_EQ(model.count(), 1);
    EXPECT_EQ(genel.count(), 4);
    // Stored at once, under their keys ("kayitYeri" for the storage folder).
    QSettings ayarlar;
    EXPECT_EQ(ayarlar.value("model").toString(), "hizli");
    EXPECT_EQ(ayarlar.value("kayitYeri").toString(), "/Volumes/SSD/Sakvel");
    EXPECT_TRUE(ayarlar.value("kurulumBitti").toBool());
    EXPECT_FALSE(ayarlar.value("pildeDuraklat").toBool());
    // Exactly four keys are stored, so a setter writes only its own key and nothing else.
    EXPECT_EQ(ayarlar.allKeys().size(), 4);
    // A new object reads what was stored; the file on disk holds it too.
    auto ikinci = yeni();
    EXPECT_EQ(ikinci->model(), "hizli");
    EXPECT_FALSE(ikinci->pildeDuraklat());
    // Opening the same file as INI shows the raw stored form: the bool comes back as the text
    // "true", which is why YazilmisAyarlarVeBozukDegerler feeds "true" and "false" as strings.
    QSettings dosyadan(ayarlar.fileName(), QSettings::IniFormat);
    EXPECT_EQ(dosyadan.value("kayitYeri").toString(), "/Volumes/SSD/Sakvel");
    EXPECT_EQ(dosyadan.value("kurulumBitti").toString(), "true");
}

// Each row stores a raw value under a key before the object is made, then reads it back through a
// getter. Values of the wrong kind fall back to the default: "belki" is no truth value, so
// uykuEngelle stays true, and a list is no text, so dil stays "tr". An empty string is still text,
// so dil becomes "".
TEST_F(UygulamaTest, YazilmisAyarlarVeBozukDegerler) {
    struct Satir {
        const char* anahtar;
        QVariant deger;
        std::function<QVariant(const Uygulama&)> oku;
        QVariant beklenen;
    };
    const auto kurulum = [](const Uygulama& u) { return QVariant(u.kurulumBitti()); };
    const auto uyku = [](const Uygulama& u) { return QVariant(u.uykuEngelle()); };
    const auto dil = [](const Uygulama& u) { return QVariant(u.dil()); };
    const std::vector<Satir> satirlar = {
        {"kurulumBitti", "true", kurulum, true},  // as the settings file keeps it
        {"kurulumBitti", "false", kurulum, false},
        {"kurulumBitti", 1, kurulum, true},
        {"uykuEngelle", "false", uyku, false},
        {"uykuEngelle", "belki", uyku, true},  // not a truth value: the default
        {"dil", "de", dil, "de"},
        {"dil", "", dil, ""},
        {"dil", QStringList{"a", "b"}, dil, "tr"},  // not a text: the default
    };
    for (const Satir& s : satirlar) {
        // Cleared per row so the previous row's key cannot influence this one.
        test::temizle();
        QSettings().setValue(s.anahtar, s.deger);
        auto u = yeni();
        EXPECT_EQ(s.oku(*u), s.beklenen) << s.anahtar << " " << s.deger.toString().toStdString();
    }
}

// The object takes its language default from Dil::kod() once, when it is constructed. A later
// change in the system preference moves Dil::kod() but not u->dil(), and nothing is stored.
TEST_F(UygulamaTest, DilVarsayilaniNesneYapildigindakiKod) {
    QStringList tercih{"tr-TR"};
    // Captured by reference so that reassigning tercih below changes what Dil sees without
    // installing a new source.
    Dil::tercihKaynagi([&tercih] { return tercih; });
    auto u = yeni();
    tercih = {"en-US"};
    EXPECT_EQ(Dil::kod(), "en");  // the code follows the system until a choice is stored
    EXPECT_EQ(u->dil(), "tr");    // the setting's default was taken at construction
    EXPECT_TRUE(QSettings().allKeys().isEmpty());
}

// Only the exact text "hizli" selects the base model; every other value, including an unset model,
// "" and the case variants, selects so400m. aramaModeli overrides only the search id: for model
// "hizli" with aramaModeli "so400m", the folder is modeller/base and the default index is
// dizin-base.sqlite, but aramaModeliKimligi() is "so400m".
TEST_F(UygulamaTest, ModelKimlikleriVeKlasorler) {
    struct Satir {
        std::optional<QString> model;  // none: never set
        QString aramaModeli;
        QString modelKlasoru;  // under K
        QString dizin;         // K/kataloglar/X/... for no model id
        QString aramaKimligi;
    };
    const Satir satirlar[] = {
        {"hizli", "", "/modeller/base", "/kataloglar/X/dizin-base.sqlite", "base"},
        {"iyi", "", "/modeller/so400m", "/kataloglar/X/dizin.sqlite", "so400m"},
        {std::nullopt, "", "/modeller/so400m", "/kataloglar/X/dizin.sqlite", "so400m"},
        {"", "", "/modeller/so400m", "/kataloglar/X/dizin.sqlite", "so400m"},
        {"Hizli", "", "/modeller/so400m", "/kataloglar/X/dizin.sqlite", "so400m"},
        {"HIZLI", "", "/modeller/so400m", "/kataloglar/X/dizin.sqlite", "so400m"},
        {"hizli", "so400m", "/modeller/base", "/kataloglar/X/dizin-base.sqlite", "so400m"},
        {"iyi", "base", "/modeller/so400m", "/kataloglar/X/dizin.sqlite", "base"},
    };
    for (const Satir& s : satirlar) {
        test::temizle();
        auto u = yeni();
        if (s.model) u->setModel(*s.model);
        if (!s.aramaModeli.isEmpty()) u->setAramaModeli(s.aramaModeli);
        const std::string ad = s.model.value_or("(none)").toStdString();
        EXPECT_EQ(u->modelKlasoru(), K() + s.modelKlasoru) << ad;
        EXPECT_EQ(u->dizinDosyasi("X"), K() + s.dizin) << ad;
        EXPECT_EQ(u->aramaModeliKimligi(), s.aramaKimligi) << ad;
        // A given model id decides alone.
        EXPECT_EQ(u->dizinDosyasi("X", QString("so400m")), K() + "/kataloglar/X/dizin.sqlite");
        EXPECT_EQ(u->dizinDosyasi("X", QString("base")), K() + "/kataloglar/X/dizin-base.sqlite");
    }
    // The storage folder is wherever the setting points, with or without a final slash.
    auto u = yeni();
    // The trailing slash is absorbed: the paths below contain "/Sakvel/modeller", not
    // "//modeller".
    u->setKayitYeriYolu("/Volumes/SSD/Sakvel/");
    u->setModel("hizli");
    EXPECT_EQ(u->modelKlasoru(), "/Volumes/SSD/Sakvel/modeller/base");
    EXPECT_EQ(u->dizinDosyasi("C1", u->aramaModeliKimligi()),
              "/Volumes/SSD/Sakvel/kataloglar/C1/dizin-base.sqlite");
}

// Only the exact texts "koyu" and "acik" give a colour scheme. "Koyu", "sistem", "" and an unset
// value all give no scheme.
TEST_F(UygulamaTest, GorunumSemasi) {
    struct Satir {
        std::optional<QString> gorunum;
        std::optional<RenkSemasi> sema;
    };
    const Satir satirlar[] = {
        {"koyu", RenkSemasi::koyu}, {"acik", RenkSemasi::acik}, {"Koyu", std::nullopt},
        {"sistem", std::nullopt},   {"", std::nullopt},         {std::nullopt, std::nullopt},
    };
    for (const Satir& s : satirlar) {
        test::temizle();
        auto u = yeni();
        if (s.gorunum) u->setGorunum(*s.gorunum);
        EXPECT_EQ(u->gorunumSemasi(), s.sema) << s.gorunum.value_or("(none)").toStdString();
    }
}

// adimlar() is static, but it still follows the language. A stored "en" or "tr" wins over the
// system preference, and a stored "de" yields Turkish rather than the system's English. With
// nothing stored, the preferred languages decide, so "en-GB" gives English.
TEST_F(UygulamaTest, AdimAdlariDileGore) {
    const QStringList en{"Welcome", "Mac check", "Privacy", "Lightroom",
                         "Model",   "Download",  "Scan"};
    const QStringList tr{"Hoş geldiniz", "Mac kontrolü", "Gizlilik", "Lightroom",
                         "Model",        "İndirme",      "Tarama"};
    struct Satir {
        std::optional<QString> dil;
        QStringList tercih;
        QStringList beklenen;
    };
    const Satir satirlar[] = {
        {"en", {"tr-TR"}, en},         {"tr", {"en-US"}, tr},         {"de", {"en-US"}, tr},
        {std::nullopt, {"en-GB"}, en}, {std::nullopt, {"tr-TR"}, tr},
    };
    for (const Satir& s : satirlar) {
        test::temizle();
        if (s.dil) QSettings().setValue("dil", *s.dil);
        const QStringList tercih = s.tercih;
        // The list is captured by value because the source stays installed after this loop
        // iteration's locals are gone.
        Dil::tercihKaynagi([tercih] { return tercih; });
        EXPECT_EQ(Uygulama::adimlar(), s.beklenen) << s.dil.value_or("(none)").toStdString();
    }
}

// metin() is the case name, and for a paused state the case name is followed by the reason in
// quotes, kept byte for byte including Turkish letters.
TEST(TaramaDurumu, MetinBicimi) {
    struct Satir {
        TaramaDurumu durum;
        TaramaDurumu::Tur tur;
        const char* metin;
    };
    const Satir satirlar[] = {
        {TaramaDurumu(), TaramaDurumu::Tur::hazirlaniyor, "hazirlaniyor"},
        {TaramaDurumu::hazir(), TaramaDurumu::Tur::hazir, "hazir"},
        {TaramaDurumu::suruyor(), TaramaDurumu::Tur::suruyor, "suruyor"},
        {TaramaDurumu::bitti(), TaramaDurumu::Tur::bitti, "bitti"},
        {TaramaDurumu::duraklatildi("Paused"), TaramaDurumu::Tur::duraklatildi,
         "duraklatildi(\"Paused\")"},
        {TaramaDurumu::duraklatildi("Pil gücünde; prize takınca sürer"),
         TaramaDurumu::Tur::duraklatildi, "duraklatildi(\"Pil gücünde; prize takınca sürer\")"},
    };
    for (const Satir& s : satirlar) {
        EXPECT_EQ(s.durum.tur(), s.tur);
        EXPECT_EQ(s.durum.metin(), QString::fromUtf8(s.metin));
    }
}

// Worked counts for the expectations below. adim: 3 then 3 gives 1. hata: "x", "x", none gives 2.
// tarama: the initial value is silent, "Paused" gives 1, its repeat is silent, a new reason gives
// 2. ilerleme: the repeat is silent, so 2. model: 1. degisti fires with each of these, 1+2+2+2+1 =
// 8.
TEST_F(UygulamaTest, YalnizcaDegisenDegerHaberVerir) {
    auto u = yeni();
    QSignalSpy adim(u.get(), &Uygulama::adimDegisti);
    QSignalSpy hata(u.get(), &Uygulama::taramaHatasiDegisti);
    QSignalSpy tarama(u.get(), &Uygulama::taramaDegisti);
    QSignalSpy ilerleme(u.get(), &Uygulama::ilerlemeDegisti);
    QSignalSpy model(u.get(), &Uygulama::modelDegisti);
    QSignalSpy genel(u.get(), &Uygulama::degisti);
    u->setAdim(3);
    u->setAdim(3);  // an equal write is silent
    u->setTaramaHatasi(QString("x"));
    u->setTaramaHatasi(QString("x"));
    u->setTaramaHatasi(std::nullopt);
    // The scan state: the case and the pause reason both count.
    UygulamaTestKapisi::tarama(*u, TaramaDurumu::hazirlaniyor());  // the initial value
    // Same case but a different reason from the next-but-one write, so the comparison includes the
    // reason text.
    UygulamaTestKapisi::tarama(*u, TaramaDurumu::duraklatildi("Paused"));
    UygulamaTestKapisi::tarama(*u, TaramaDurumu::duraklatildi("Paused"));
    UygulamaTestKapisi::tarama(*u, TaramaDurumu::duraklatildi("Duraklatıldı"));
    // A progress report repeated unchanged redraws nothing.
    Tarayici::Ilerleme rapor{10, 20, 0, 0, 1.5};
    UygulamaTestKapisi::ilerleme(*u, rapor);
    UygulamaTestKapisi::ilerleme(*u, rapor);
    rapor.biten = 11;
    UygulamaTestKapisi::ilerleme(*u, rapor);
    // Settings: writing the value already read (here the default) stores it, silently.
    u->setModel("iyi");
    EXPECT_EQ(QSettings().value("model").toString(), "iyi");
    u->setModel("hizli");
    u->setModel("hizli");

    EXPECT_EQ(adim.count(), 1);
    EXPECT_EQ(hata.count(), 2);
    EXPECT_EQ(tarama.count(), 2);
    EXPECT_EQ(ilerleme.count(), 2);
    EXPECT_EQ(model.count(), 1);
    EXPECT_EQ(genel.count(), 8);
    EXPECT_FALSE(u->taramaHatasi());
    // The properties are reachable through Qt's property system as well.
    EXPECT_EQ(u->property("adim").toInt(), 3);
    EXPECT_EQ(u->property("model").toString(), "hizli");
    EXPECT_TRUE(u->setProperty("adim", 4));
    EXPECT_EQ(u->adim(), 4);
    EXPECT_EQ(u->property("tarama").value<TaramaDurumu>().neden(), "Duraklatıldı");
    // A published value written by the object alone has no property setter.
    EXPECT_FALSE(u->setProperty("tarama", QVariant::fromValue(TaramaDurumu::bitti())));
}

// Returns an empty array when the language file is missing, so a comparison against the expected
// JSON then fails instead of throwing.
QByteArray dilDosyasi() {
    QFile f(Dil::ayarDosyasi());
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// One choice updates four places at once: the "dil" setting, the getter, Dil::kod() and the
// language file written as compact JSON. It raises dilDegistirdi once and shows no alert.
TEST_F(UygulamaTest, DiliSecSaklarVeEklentiyeBildirir) {
    auto u = yeni();
    QSignalSpy dil(u.get(), &Uygulama::dilDegisti);
    u->diliSec("en");
    EXPECT_EQ(QSettings().value("dil").toString(), "en");
    EXPECT_EQ(u->dil(), "en");
    EXPECT_EQ(Dil::kod(), "en");
    EXPECT_EQ(dilDosyasi(), R"({"dil":"en"})");
    EXPECT_EQ(dil.count(), 1);
    EXPECT_TRUE(etkilesim_->olaylar.empty());  // no alert for a plain choice
}

// The toggle goes from "en" to "tr" and from anything else to "en". A stored "de" and an unset
// value with a Turkish system both end in English. The unset row checks a shorter prefix of the
// info text.
TEST_F(UygulamaTest, DilDegistirDigerDileGecerVeUyarir) {
    struct Satir {
        std::optional<QString> once;
        QString sonra;
        const char* mesaj;
        const char* bilgiBasi;
    };
    const Satir satirlar[] = {
        {"en", "tr", "Dil değişti", "Lightroom'daki Sakvel menülerinin adları"},
        {"tr", "en", "Language changed", "The names of the Sakvel menus in Lightroom"},
        {"de", "en", "Language changed", "The names of the Sakvel menus in Lightroom"},
        {std::nullopt, "en", "Language changed", "The names of the Sakvel menus"},  // system: tr
    };
    for (const Satir& s : satirlar) {
        test::temizle();
        if (s.once) QSettings().setValue("dil", *s.once);
        auto u = yeni();
        u->dilDegistir();
        EXPECT_EQ(QSettings().value("dil").toString(), s.sonra);
        EXPECT_EQ(dilDosyasi(), "{\"dil\":\"" + s.sonra.toUtf8() + "\"}");
        // Brought to the front first, then one alert in the new language with one default button.
        ASSERT_EQ(etkilesim_->olaylar, (std::vector<std::string>{"one", "uyari"}));
        const Uyari& uyari = etkilesim_->uyarilar.at(0);
        EXPECT_EQ(uyari.mesaj, QString::fromUtf8(s.mesaj));
        EXPECT_TRUE(uyari.bilgi.startsWith(QString::fromUtf8(s.bilgiBasi)));
        // An empty button list leaves the alert with its single default button.
        EXPECT_TRUE(uyari.dugmeler.isEmpty());
    }
}

// diliSec rebuilds the check rows only when some exist, and it rewrites the installed plug-in's
// Info.lua in the chosen language.
TEST_F(UygulamaTest, DiliSecKontrolSatirlariniVeMenuleriYeniler) {
    auto u = yeni();
    // No check rows yet: none are made.
    u->diliSec("en");
    EXPECT_TRUE(u->kontroller().isEmpty());

    // Rows on screen are rebuilt in the new language.
    u->setKontroller({Kontrol{QUuid::createUuid(), "eski", "", false}});
    u->diliSec("tr");
    ASSERT_EQ(u->kontroller().size(), 5);
    EXPECT_EQ(u->kontroller().first().ad, "İşlemci");
    u->diliSec("en");
    ASSERT_EQ(u->kontroller().size(), 5);
    EXPECT_EQ(u->kontroller().first().ad, "Processor");

    // An installed plug-in's menu titles follow the language.
    const QString info = Lightroom::moduller() + "/Sakvel.lrplugin/Info.lua";
    QDir().mkpath(Lightroom::moduller() + "/Sakvel.lrplugin");
    // The real Info.lua from the source tree is copied in, so the rewrite is checked against the
    // shipped file.
    ASSERT_TRUE(QFile::copy(SAKVEL_SOURCE_DIR "/eklenti/Sakvel.lrplugin/Info.lua", info));
    const auto oku = [&info] {
        QFile f(info);
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    };
    u->diliSec("tr");
    const QString turkce = oku();
    u->diliSec("en");
    const QString ingilizce = oku();
    EXPECT_NE(turkce, ingilizce);
    EXPECT_TRUE(ingilizce.contains("Search in Everyday Language"));
    EXPECT_FALSE(turkce.contains("Search in Everyday Language"));
    // The Adobe folder under the test home is removed so the installed plug-in does not remain for
    // later tests.
    QDir(test::ev() + "/Library/Application Support/Adobe").removeRecursively();
}

// --- The version request, end to end ---------------------------------------------

using test::baglantiKapisi;
using test::istekGonder;

TEST_F(UygulamaTest, DurumIstegiSurumuVerir) {
    auto sahte = std::make_unique<platform::FakeSystem>();
    sahte->version = "1.4.2";
    // setSystem returns the previous system, which is restored at the end of the test.
    auto eski = platform::setSystem(std::move(sahte));

    auto u = yeni();
    u->baslat();
    EXPECT_FALSE(u->taramaHatasi());
    // 0 means no port was found for the started server.
    const quint16 kapi = baglantiKapisi();
    ASSERT_NE(kapi, 0);
    // With any body, only the version.
    EXPECT_EQ(istekGonder(kapi, "GET /durum HTTP/1.1\r\n\r\n"), (QJsonObject{{"surum", "1.4.2"}}));
    EXPECT_EQ(istekGonder(kapi, "POST /durum HTTP/1.1\r\nContent-Length: 9\r\n\r\n{\"a\":[1]}"),
              (QJsonObject{{"surum", "1.4.2"}}));
    // An unversioned build.
    static_cast<platform::FakeSystem&>(platform::system()).version.reset();
    EXPECT_EQ(istekGonder(kapi, "GET /durum HTTP/1.1\r\n\r\n"),
              (QJsonObject{{"surum", "geliştirme"}}));
    // Other targets are compared exactly; the reply is in the current language.
    EXPECT_EQ(istekGonder(kapi, "GET /DURUM HTTP/1.1\r\n\r\n"),
              (QJsonObject{{"hata", "Bilinmeyen istek: /DURUM"}}));
    u->diliSec("en");
    EXPECT_EQ(istekGonder(kapi, "GET /durum?x=1 HTTP/1.1\r\n\r\n"),
              (QJsonObject{{"hata", "Unknown request: /durum?x=1"}}));
    // A request line without a target reports an empty target.
    EXPECT_EQ(istekGonder(kapi, "GET\r\n\r\n"), (QJsonObject{{"hata", "Unknown request: "}}));

    platform::setSystem(std::move(eski));
}

// "/durum" is answered while a large request of each shape streams in, and while it is
// parsed and answered; the large request gets its reply (its catalog has no index, its body
// is not JSON, or its target is unknown).
TEST_F(UygulamaTest, BuyukIstekAkarkenDurumYanitlanir) {
    auto sahte = std::make_unique<platform::FakeSystem>();
    sahte->version = "1.4.2";
    auto eski = platform::setSystem(std::move(sahte));
    auto u = yeni();
    u->baslat();
    const quint16 kapi = baglantiKapisi();
    ASSERT_NE(kapi, 0);
    const QJsonObject surum{{"surum", "1.4.2"}};
    const QByteArray durum = "GET /durum HTTP/1.1\r\n\r\n";

    // Body shapes of 8 << 20 = 8,388,608 bytes each; every shape gets its own connection.
    for (const test::BuyukGovde& b : test::buyukGovdeler(8 << 20)) {
        const QByteArray istek = "POST " + b.yol + " HTTP/1.1\r\nContent-Length: " +
                                 QByteArray::number(b.govde.size()) + "\r\n\r\n" + b.govde;
        test::Istemci buyuk(kapi);
        ASSERT_TRUE(buyuk.baglandi()) << b.ad;
        // Only the first half is sent, so the server holds an unfinished request while "/durum"
        // must still be answered.
        buyuk.gonder(istek.first(istek.size() / 2));
        EXPECT_EQ(istekGonder(kapi, durum), surum) << b.ad << ", halfway through the request";

        // The rest from another thread, which then waits for the reply; "/durum" meanwhile.
        std::atomic<bool> bitti{false};
        QJsonObject yanit;
        // The locals are captured by reference; this is valid because the thread is joined before
        // they go out of scope.
        std::thread gonderen([&] {
            buyuk.gonder(istek.sliced(istek.size() / 2));
            yanit = test::yanitGovdesi(buyuk.hepsiniOku());
            bitti = true;
        });
        int durumlar = 0;
        // Polls "/durum" until the large reply arrives or kStateLimit passes; durumlar counts the
        // answers.
        for (const auto son = std::chrono::steady_clock::now() + test::kStateLimit;
             !bitti && std::chrono::steady_clock::now() < son; ++durumlar) {
            EXPECT_EQ(istekGonder(kapi, durum), surum) << b.ad << ", request " << durumlar;
        }
        gonderen.join();
        // At least one "/durum" was answered while the second half was sent and handled.
        EXPECT_GT(durumlar, 0) << b.ad;
        using Yanit = test::BuyukGovde::Yanit;
        // The expected error depends on the body's shape: a catalog with no index, a body missing
        // catalog data, or an unknown target.
        const QString hata =
            b.yanit == Yanit::taranmadi
                ? "Bu katalog henüz taranmadı. Sakvel'i açıp taramayı başlatın."
                : b.yanit == Yanit::eksik ? "Katalog bilgisi eksik"
                                          : "Bilinmeyen istek: " + QString::fromLatin1(b.yol);
        EXPECT_EQ(yanit, (QJsonObject{{"hata", hata}})) << b.ad;
    }
    platform::setSystem(std::move(eski));
}

}  // namespace
}  // namespace sakvel
