// The six setup steps: the assistant walked with the keyboard on a fake machine, the
// Lightroom step's faces as the plug-in's files appear, the model step's estimates and
// choices, the download step's progress line, and screenshots of every step.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QSettings>
#include <QTimer>
#include <QVBoxLayout>
#include <filesystem>
#include <QTest>

#include "Platform/Model/testing/TinyModel.hpp"
#include "Platform/System/FakeSystem.hpp"
#include "Sakvel/Services/Destek.hpp"
#include "Sakvel/Services/Dil.hpp"
#include "Sakvel/Services/Lightroom.hpp"
#include "Sakvel/Ui/Sihirbaz/AltCubuk.hpp"
#include "Sakvel/Ui/AnaPencere.hpp"
#include "Sakvel/Ui/Ortak/Dugme.hpp"
#include "Sakvel/Ui/Ortak/Gorunum.hpp"
#include "Sakvel/Ui/Sihirbaz/HosGeldiniz.hpp"
#include "Sakvel/Ui/Sihirbaz/IndirmeAdimi.hpp"
#include "Sakvel/Ui/Sihirbaz/LightroomAdimi.hpp"
#include "Sakvel/Ui/Sihirbaz/MacKontrolu.hpp"
#include "Sakvel/Ui/Sihirbaz/ModelAdimi.hpp"
#include "Sakvel/Ui/Ortak/Secici.hpp"
#include "Sakvel/Ui/Sihirbaz/Sihirbaz.hpp"
#include "Sakvel/Ui/tests/ArayuzTesti.hpp"
#include "Sakvel/testing/TestOrtami.hpp"

namespace sakvel {
namespace {

using test::dugme;
using test::gorunenYazilar;
using test::olaylariIsle;

// A machine that passes every check (or fails the free-disk row).
std::unique_ptr<platform::FakeSystem> makine(bool uygun) {
    // Builds a fake machine whose checks all pass, except that with uygun false only 1,000,000,000
    // bytes are free instead of 500,000,000,000, which is the row that fails the Mac check; memory
    // is 16ull << 30, that is 16 GiB.
    auto s = std::make_unique<platform::FakeSystem>();
    s->texts["machdep.cpu.brand_string"] = "Apple M3";
    s->integers["hw.optional.arm64"] = 1;
    s->os = {14, 4, 0};
    s->memory = 16ull << 30;
    s->available = uygun ? 500'000'000'000 : 1'000'000'000;
    // Creates an application bundle under the test home whose Info.plist reports version 14.1, so
    // the Lightroom lookup finds a real folder and version for the registered bundle identifier.
    const QString uygulama = test::ev() + QStringLiteral("/Uygulamalar/LR.app");
    QDir().mkpath(uygulama + QStringLiteral("/Contents"));
    QFile plist(uygulama + QStringLiteral("/Contents/Info.plist"));
    plist.open(QIODevice::WriteOnly);
    plist.write(R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict><key>CFBundleShortVersionString</key><string>14.1</string></dict></plist>
)");
    plist.close();
    s->applications["com.adobe.LightroomClassicCC7"] = uygulama.toStdString();
    // The shipped plug-in, as the installed application finds it in its resources.
    s->resources = std::filesystem::path(SAKVEL_SOURCE_DIR) / "eklenti";
    return s;
}

// Creates the parent folders first, then writes through QSaveFile so that readers polling the file
// see either nothing or the whole content; an ASSERT failure here only returns from this helper.
void yaz(const QString& yol, const QByteArray& icerik) {
    QDir().mkpath(QFileInfo(yol).path());
    QSaveFile f(yol);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(icerik);
    ASSERT_TRUE(f.commit());
}

// Builds the JSON summary that a photo list carries; for example, 12345, 12000 and 345 appear on
// the Lightroom step as "12,345 photos found: 12,000 photos, 345 virtual copies". The video count
// is always 0.
QString katalogOzeti(std::int64_t toplam, std::int64_t asil, std::int64_t sanal) {
    return QStringLiteral(R"({"katalog":"/Users/x/Pictures/Main.lrcat","toplam":%1,"asil":%2,"sanal":%3,"video":0})")
        .arg(toplam)
        .arg(asil)
        .arg(sanal);
}

class SihirbazAdimlari : public test::ArayuzTesti {
protected:
    // The base setup runs first, then the passing machine is installed; the previous system is
    // kept in eski_ so that TearDown can put it back.
    void SetUp() override {
        ArayuzTesti::SetUp();
        eski_ = platform::setSystem(makine(true));
        // The download step fetches from a port where nothing listens, never the internet.
        QSettings().setValue("modelAdresi", "http://127.0.0.1:9/");
    }
    // Restores the saved system only after the base teardown has finished, so the base teardown
    // still runs against the fake machine.
    void TearDown() override {
        ArayuzTesti::TearDown();
        platform::setSystem(std::move(eski_));
    }
    // The static_cast holds because SetUp, and every test that swaps machines, installs only
    // FakeSystem objects built by makine.
    platform::FakeSystem& sistem() { return static_cast<platform::FakeSystem&>(platform::system()); }

    std::unique_ptr<platform::System> eski_;
};

TEST_F(SihirbazAdimlari, ReturnIleIlerlerBasarisizDenetimIleriyiKapatir) {
    // Replaces the passing machine with one short on disk before the assistant is built; eski_
    // still holds the original system.
    platform::setSystem(makine(false));
    Sihirbaz s(*u);
    s.resize(760, 520);
    s.show();
    olaylariIsle();
    ASSERT_NE(qobject_cast<HosGeldiniz*>(s.adimGorunumu()), nullptr);
    // On the first step the Back button is hidden, since there is nothing to go back to.
    EXPECT_FALSE(qobject_cast<HosGeldiniz*>(s.adimGorunumu())->cubuk()->geriDugmesi()->isVisible());

    // Return acts as Next while Next is enabled, which moves the assistant from the welcome step
    // to the Mac check.
    QTest::keyClick(&s, Qt::Key_Return);
    olaylariIsle();
    EXPECT_EQ(u->adim(), 1);
    auto* denetim = qobject_cast<MacKontrolu*>(s.adimGorunumu());
    ASSERT_NE(denetim, nullptr);
    // The free-disk row fails: the problem title, "Check again", Next disabled, Return ignored.
    EXPECT_FALSE(u->macUygun());
    EXPECT_EQ(u->kontroller().size(), 5);
    EXPECT_TRUE(gorunenYazilar(denetim).contains("There is a problem with this Mac"));
    EXPECT_FALSE(denetim->cubuk()->ileriDugmesi()->isEnabled());
    QTest::keyClick(&s, Qt::Key_Return);
    olaylariIsle();
    EXPECT_EQ(u->adim(), 1);

    // Room is made; "Check again" finds it.
    sistem().available = 500'000'000'000;
    // "Check again" reruns the checks against the free space just raised on the same fake, which
    // clears the failure and enables Next.
    dugme(denetim, "Check again")->click();
    olaylariIsle();
    EXPECT_TRUE(u->macUygun());
    EXPECT_TRUE(gorunenYazilar(denetim).contains("Your Mac is ready for Sakvel"));
    EXPECT_FALSE(denetim->yenidenDugmesi()->isVisible());
    EXPECT_TRUE(denetim->cubuk()->ileriDugmesi()->isEnabled());
    QTest::keyClick(&s, Qt::Key_Return);
    olaylariIsle();
    EXPECT_EQ(u->adim(), 2);
    // Steps 2 and 3 have no check of their own here, so one more Return reaches the Lightroom
    // step.
    QTest::keyClick(&s, Qt::Key_Return);
    olaylariIsle();
    EXPECT_EQ(u->adim(), 3);
    ASSERT_NE(qobject_cast<LightroomAdimi*>(s.adimGorunumu()), nullptr);
}

TEST_F(SihirbazAdimlari, DilSeciciDiliYazarAdimdaKalir) {
    // The preference source reports a Turkish locale, and the stored "dil" is removed before a
    // fresh Uygulama is built, so the initial language comes from that preference and selects
    // segment 0.
    Dil::tercihKaynagi([] { return QStringList{"tr-TR"}; });
    QSettings().remove("dil");
    u = std::make_unique<Uygulama>();
    Sihirbaz s(*u);
    s.resize(760, 520);
    s.show();
    olaylariIsle();
    auto* adim = qobject_cast<HosGeldiniz*>(s.adimGorunumu());
    ASSERT_NE(adim, nullptr);
    EXPECT_EQ(adim->dilSecici()->secili(), 0);  // Türkçe
    EXPECT_TRUE(gorunenYazilar(adim).contains("Arşivinizi kelimelerle arayın"));
    // Emitting secildi stands for a click on English; the selector shows 1 only after the owner
    // writes "en" and reselects it, and the step index stays 0.
    emit adim->dilSecici()->secildi(1);
    olaylariIsle();
    EXPECT_EQ(QSettings().value("dil").toString(), "en");
    EXPECT_EQ(adim->dilSecici()->secili(), 1);
    EXPECT_EQ(u->adim(), 0);
    EXPECT_TRUE(gorunenYazilar(adim).contains("Search your archive with words"));
    EXPECT_TRUE(gorunenYazilar(&s).contains("Welcome"));
    // Resets the preference source so later tests are not forced to Turkish.
    Dil::tercihKaynagi({});
}

TEST_F(SihirbazAdimlari, LightroomAdimiDosyalarGeldikceIlerler) {
    u->setAdim(3);
    LightroomAdimi adim(*u, nullptr);
    adim.resize(520, 464);
    adim.show();
    olaylariIsle();
    // The step polls every 2000 ms; the test calls tik() directly instead of waiting for the
    // timer.
    EXPECT_EQ(adim.saat()->interval(), 2000);
    EXPECT_TRUE(adim.saat()->isActive());
    // The plug-in was installed; Lightroom has not started it yet.
    EXPECT_FALSE(u->eklentiHatasi());
    EXPECT_EQ(adim.durum(), LightroomAdimi::Durum::kapali);
    EXPECT_TRUE(gorunenYazilar(&adim).contains("Waiting for the plug-in…"));
    EXPECT_FALSE(adim.cubuk()->ileriDugmesi()->isEnabled());

    // The marker appears, no list yet.
    yaz(destekKlasoru() + "/eklenti.json", "{}");
    // A marker file with any content moves the state from kapali to listeBekleniyor, and the step
    // then asks for Sync Photo List.
    adim.tik();
    olaylariIsle();
    EXPECT_EQ(adim.durum(), LightroomAdimi::Durum::listeBekleniyor);
    EXPECT_TRUE(gorunenYazilar(&adim).join('\n').contains("Sync Photo List"));

    // The photo list's summary arrives.
    yaz(Lightroom::listeler() + "/ana/liste.json", katalogOzeti(12345, 12000, 345).toUtf8());
    // A list summary under the listeler folder moves the state to bagli and enables Next.
    adim.tik();
    olaylariIsle();
    EXPECT_EQ(adim.durum(), LightroomAdimi::Durum::bagli);
    const QStringList yazilar = gorunenYazilar(&adim);
    EXPECT_TRUE(yazilar.contains("Open catalog: Main.lrcat"));
    EXPECT_TRUE(yazilar.contains("12,345 photos found: 12,000 photos, 345 virtual copies"));
    EXPECT_TRUE(yazilar.contains("Version development"));
    EXPECT_TRUE(adim.cubuk()->ileriDugmesi()->isEnabled());
    // Switching to Turkish re-renders the same counts with dot grouping and translated labels,
    // without another tik.
    u->setDil("tr");
    olaylariIsle();
    EXPECT_TRUE(gorunenYazilar(&adim).contains("12.345 kare bulundu: 12.000 kare, 345 sanal kopya"));
    EXPECT_TRUE(gorunenYazilar(&adim).contains("Açık katalog: Main.lrcat"));

    // Once connected, the marker going away changes nothing.
    QFile::remove(destekKlasoru() + "/eklenti.json");
    // bagli does not fall back when the marker disappears; the state stays connected.
    adim.tik();
    olaylariIsle();
    EXPECT_EQ(adim.durum(), LightroomAdimi::Durum::bagli);
}

TEST_F(SihirbazAdimlari, LightroomAdimiAktifKataloguDegistirmez) {
    yaz(Lightroom::listeler() + "/ana/liste.json", katalogOzeti(10, 10, 0).toUtf8());
    u->setKatalog(Lightroom::liste("ana"));
    // A newer list of another catalog appears; coming back to the step keeps the active one.
    QTest::qWait(20);
    yaz(Lightroom::listeler() + "/yeni/liste.json", katalogOzeti(5, 5, 0).toUtf8());
    ASSERT_EQ(Lightroom::sonListe()->kimlik(), "yeni");
    // Building the step is enough to settle the catalog: an active catalog is kept even when a
    // newer list exists.
    LightroomAdimi adim(*u, nullptr);
    ASSERT_TRUE(u->katalog());
    EXPECT_EQ(u->katalog()->kimlik(), "ana");
    // With no active catalog the newest list is taken.
    u->setKatalog(std::nullopt);
    LightroomAdimi ikinci(*u, nullptr);
    ASSERT_TRUE(u->katalog());
    EXPECT_EQ(u->katalog()->kimlik(), "yeni");
}

// The expected strings fit the photo count times seconds per photo, rounded down: 10000 × 0.1 =
// 1000 s gives ~16 minutes, 100000 × 0.1 = 10000 s gives ~2 h 46 min, and 500 × 0.1 = 50 s gives
// less than a minute. An unknown count shows a dash.
TEST_F(SihirbazAdimlari, ModelTahminleri) {
    struct Durum {
        std::optional<std::int64_t> asil;
        double saniye;
        const char* en;
        const char* tr;
    } durumlar[] = {
        {std::nullopt, 0.1, "—", "—"},
        {10000, 0.1, "~16 minutes", "~16 dakika"},
        {10000, 0.02, "~3 minutes", "~3 dakika"},
        {100000, 0.1, "~2 h 46 min", "~2 sa 46 dk"},
        {100000, 0.02, "~33 minutes", "~33 dakika"},
        {500, 0.1, "less than a minute", "1 dakikadan az"},
    };
    for (const Durum& d : durumlar) {
        u->setDil("en");
        EXPECT_EQ(ModelAdimi::tahmin(d.asil, d.saniye), QString::fromUtf8(d.en)) << d.en;
        u->setDil("tr");
        EXPECT_EQ(ModelAdimi::tahmin(d.asil, d.saniye), QString::fromUtf8(d.tr)) << d.tr;
    }
}

TEST_F(SihirbazAdimlari, ModelKartiSecimiVeIleriMetni) {
    // 512,600,000,000 bytes free is shown rounded as 513 GB; the best model needs 3.2 GB and the
    // fast one needs 1.1 GB.
    sistem().available = 512'600'000'000;
    u->setAdim(4);
    ModelAdimi adim(*u, nullptr);
    adim.resize(520, 464);
    adim.show();
    olaylariIsle();
    EXPECT_TRUE(adim.iyiKarti()->secili());
    EXPECT_EQ(adim.cubuk()->ileriDugmesi()->text(), "Continue with Best results");
    EXPECT_EQ(adim.alanSatiri(), "513 GB free · Space needed: 3.2 GB");
    QTest::mouseClick(adim.hizliKarti(), Qt::LeftButton);
    olaylariIsle();
    EXPECT_EQ(u->model(), "hizli");
    EXPECT_TRUE(adim.hizliKarti()->secili());
    EXPECT_FALSE(adim.iyiKarti()->secili());
    EXPECT_EQ(adim.cubuk()->ileriDugmesi()->text(), "Continue with Fast");
    u->setDil("tr");
    olaylariIsle();
    EXPECT_EQ(adim.alanSatiri(), "513 GB boş · Kullanılacak alan: 1.1 GB");
    // Turkish formatting writes the decimal with a comma in the card details, but the space line
    // keeps a dot.
    EXPECT_EQ(adim.iyiKarti()->bilgi(1), "3,2 GB");
    // Any other value selects neither card and counts as the best model.
    u->setModel("baska");
    olaylariIsle();
    EXPECT_FALSE(adim.iyiKarti()->secili());
    EXPECT_FALSE(adim.hizliKarti()->secili());
    EXPECT_EQ(adim.cubuk()->ileriDugmesi()->text(), "En iyi sonuçla devam");
}

TEST_F(SihirbazAdimlari, IndirmeSatiri) {
    // Injects archive sizes: 2,115,739,608 bytes shows as 2.1 GB and 706,888,471 bytes as 0.7 GB.
    UygulamaTestKapisi::modelDosyalari(std::map<QString, Uygulama::ModelArsivi>{
        {"so400m", {"sakvel-so400m-1.zip", 2'115'739'608, ""}},
        {"base", {"sakvel-base-1.zip", 706'888'471, ""}},
    });
    struct Durum {
        const char* model;
        double indirme;
        const char* satir;
    } durumlar[] = {
        {"iyi", 0.5, "%50 · 1.2 / 2.1 GB"},  {"iyi", 0, "%0 · 0.0 / 2.1 GB"},
        {"iyi", 0.85, "%85 · 2.1 / 2.1 GB"}, {"iyi", 0.87, "%87 · 2.1 / 2.1 GB"},
        {"hizli", 0.5, "%50 · 0.4 / 0.7 GB"},
    };
    // The rows fit a downloaded amount of progress / 0.85 of the archive, capped at its size. For
    // example, 0.5 / 0.85 × 2.116 ≈ 1.2 GB, and 0.87 still gives 2.1 / 2.1. The percentage shows
    // the raw progress.
    for (const Durum& d : durumlar) {
        EXPECT_EQ(IndirmeAdimi::indirilen(d.model, d.indirme), QString::fromUtf8(d.satir));
    }
    UygulamaTestKapisi::modelDosyalari(std::map<QString, Uygulama::ModelArsivi>{});
    // With no archives known, both sizes show 0.0; passing nullopt afterwards removes the injected
    // sizes.
    EXPECT_EQ(IndirmeAdimi::indirilen("iyi", 0.5), "%50 · 0.0 / 0.0 GB");
    UygulamaTestKapisi::modelDosyalari(std::nullopt);
}

TEST_F(SihirbazAdimlari, KuruluModelHazirOlurIleriTaramaEkraninaGecer) {
    // Every part of the chosen model is already in the storage folder: no download.
    const QString depo = test::ev() + QStringLiteral("/depo");
    u->setKayitYeriYolu(depo);
    u->setModel("hizli");
    platform::testing::writeTinyModelFolder((depo + QStringLiteral("/modeller/base")).toStdString());
    std::vector<double> indirmeler;
    // Giving the connection a context object ends it when the test returns, before u can outlive
    // the captured vector.
    QObject kayitci;  // the connection ends with this test's scope
    QObject::connect(u.get(), &Uygulama::indirmeDegisti, &kayitci,
                     [&] { indirmeler.push_back(u->indirme()); });
    u->setAdim(5);
    AnaPencere ana(*u);
    ana.show();
    olaylariIsle();
    auto* adim = qobject_cast<IndirmeAdimi*>(ana.sihirbaz()->adimGorunumu());
    ASSERT_NE(adim, nullptr);
    // Waits for either outcome, so a failure ends the wait early and is reported by the next check
    // instead of timing out.
    ASSERT_TRUE(test::bekle([&] { return u->modelHazir() || u->modelHatasi(); }, test::kWorkLimit));
    olaylariIsle();
    EXPECT_FALSE(u->modelHatasi()) << u->modelHatasi()->toStdString();
    // Only 0.9 and then 1.0 are reported: with the files already present, no download fractions
    // occur before the test run and completion.
    EXPECT_EQ(indirmeler, (std::vector<double>{0.9, 1.0}));
    const QStringList yazilar = gorunenYazilar(adim);
    EXPECT_TRUE(yazilar.contains("Model ready"));
    EXPECT_TRUE(yazilar.contains("The model was tested on this Mac and works."));
    EXPECT_TRUE(yazilar.contains("The \"Fast and light\" model is downloaded once; no internet is needed afterwards."));
    ASSERT_TRUE(adim->cubuk()->ileriDugmesi()->isEnabled());

    // Next leaves the assistant: step 6, then the scan's preparation.
    adim->cubuk()->ileriDugmesi()->click();
    olaylariIsle();
    // Next from step 5 moves to step 6, where the main window shows the scan screen in its
    // preparation state.
    EXPECT_EQ(u->adim(), 6);
    ASSERT_NE(ana.taramaEkrani(), nullptr);
    EXPECT_EQ(u->tarama().tur(), TaramaDurumu::Tur::hazirlaniyor);
}

TEST_F(SihirbazAdimlari, BasarisizIndirmeYenidenDenemeSunar) {
    // An empty storage folder forces a download from the local port set in SetUp, which refuses
    // the connection.
    u->setKayitYeriYolu(test::ev() + QStringLiteral("/bos-depo"));
    u->setAdim(5);
    Sihirbaz s(*u);
    s.resize(760, 520);
    s.show();
    olaylariIsle();
    auto* adim = qobject_cast<IndirmeAdimi*>(s.adimGorunumu());
    ASSERT_NE(adim, nullptr);
    ASSERT_TRUE(test::bekle([&] { return u->modelHatasi().has_value(); }, test::kWorkLimit));
    olaylariIsle();
    EXPECT_TRUE(u->modelHatasi()->startsWith(
        "Could not download the model: The model server refused the connection ("))
        << u->modelHatasi()->toStdString();
    EXPECT_TRUE(gorunenYazilar(adim).contains(*u->modelHatasi()));
    EXPECT_TRUE(adim->yenidenDugmesi()->isVisible());
    EXPECT_FALSE(adim->cubuk()->ileriDugmesi()->isEnabled());
    EXPECT_TRUE(gorunenYazilar(adim).contains("Downloading model"));
    // "Try again" clears the note at once and starts from 0.
    dugme(adim, "Try again")->click();
    // Checked before events are processed: clearing the note and resetting progress happen inside
    // the click itself.
    EXPECT_FALSE(u->modelHatasi());
    EXPECT_EQ(u->indirme(), 0.0);
    // The retry fails the same way, which shows that a second attempt actually started.
    ASSERT_TRUE(test::bekle([&] { return u->modelHatasi().has_value(); }, test::kWorkLimit));
}

// Takes one screenshot for every appearance and every step from 0 to 5, each of the same 760 × 520
// size.
TEST_F(SihirbazAdimlari, EkranGoruntuleri) {
    yaz(Lightroom::listeler() + "/ana/liste.json", katalogOzeti(12345, 12000, 345).toUtf8());
    for (const test::Gorunus& g : test::kGorunusler) {
        for (int adim = 0; adim <= 5; ++adim) {
            // Clearing the catalog on each pass lets the Lightroom step pick up the list written
            // above in every screenshot.
            u->setKatalog(std::nullopt);
            u->setAdim(adim);
            QWidget pencere;
            pencere.setFixedSize(760, 520);
            // Zero margins let the assistant fill the window; the layout gives ownership of the
            // new Sihirbaz to pencere, which destroys it at the end of each pass.
            auto* yerlesim = new QVBoxLayout(&pencere);
            yerlesim->setContentsMargins(0, 0, 0, 0);
            yerlesim->addWidget(new Sihirbaz(*u));
            // The window follows the application's appearance before gorunusKur applies the
            // appearance to capture.
            Gorunum::izle(&pencere, *u);
            gorunusKur(g);
            test::ekranGoruntusu(
                &pencere,
                QStringLiteral("adim-%1-%2").arg(adim).arg(QString::fromStdString(g.ad())),
                QSize(760, 520));
        }
    }
}

}  // namespace
}  // namespace sakvel
