// The whole road as a user walks it, in the application itself on a real X server (the
// `gui` label; .ci/run starts Xvfb with a tray host). From an empty home folder: the facts
// file lets the computer check pass; a catalog folder as the plug-in writes it (marker,
// summary, a photo list of 300 photos: JPEG with and without a stored thumbnail, PNG,
// HEIF, DNG, two unreadable files, three photos on a disk that is not connected, one pair
// of byte-identical copies); the tiny model's parts in the storage folder. The assistant
// is walked with the keyboard, the scan started from the scan window and run to its end;
// then the plug-in's requests over HTTP, the unreadable-photo file, the waiting disk and
// the tray's state. A screenshot of every screen on the way goes to build/ekran/kabul-*.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>
#include <filesystem>
#include <fstream>

#include "Platform/System/System.hpp"
#include "Sakvel/Services/Destek.hpp"
#include "Sakvel/Services/Lightroom.hpp"
#include "Sakvel/Shell/SakvelApp.hpp"
#include "Sakvel/State/Uygulama.hpp"
#include "Sakvel/Ui/AnaPencere.hpp"
#include "Sakvel/Ui/Ortak/Dugme.hpp"
#include "Sakvel/Ui/Menu/MenuPaneli.hpp"
#include "Sakvel/Ui/Sihirbaz/Sihirbaz.hpp"
#include "Sakvel/Ui/TaramaEkrani/TaramaEkrani.hpp"
#include "Sakvel/testing/Istemci.hpp"
#include "Sakvel/testing/OrnekKatalog.hpp"
#include "Sakvel/testing/TestOrtami.hpp"

namespace sakvel {
namespace {

// The X platform when there is a display; without one the application object is made on the
// offscreen platform so the tests can skip themselves instead of aborting.
const bool platformSecildi = [] {
    qputenv("QT_QPA_PLATFORM", qEnvironmentVariableIsEmpty("DISPLAY") ? "offscreen" : "xcb");
    return true;
}();

namespace fs = std::filesystem;

fs::path yol(const QString& q) {
    return fs::path(QFile::encodeName(q).toStdString());
}

void ekranGoruntusu(QWidget* w, const QString& ad) {
    QDir().mkpath(QStringLiteral(SAKVEL_BINARY_DIR "/ekran"));
    w->grab().save(QStringLiteral(SAKVEL_BINARY_DIR "/ekran/kabul-") + ad + ".png");
}

// Presses Return in the window as a person does: the window is the active one first.
void returnBas(QWidget& pencere) {
    pencere.activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&pencere, test::kStateLimitMs));
    QTest::keyClick(&pencere, Qt::Key_Return);
}

QJsonObject iste(const QByteArray& hedef, const QJsonObject& govde) {
    return test::istekGonder(test::baglantiKapisi(), hedef, govde);
}

QStringList kimlikler(const QJsonObject& yanit) {
    QStringList s;
    for (const QJsonValue& v : yanit.value("sonuc").toArray()) s << v.toString();
    return s;
}

TEST(Kabul, KurulumdanAramayaKadar) {
    if (qEnvironmentVariableIsEmpty("DISPLAY") || QGuiApplication::platformName() != "xcb") {
        GTEST_SKIP() << "no X display (the gui tests run under Xvfb from .ci/run)";
    }
    test::temizle();
    const QString destek = destekKlasoru();
    const fs::path ev = yol(test::ev());

    // This machine passes the computer check through the facts file.
    const fs::path gercekler = test::gerceklerYaz(ev);
    qputenv("SAKVEL_FACTS_FILE", QByteArray::fromStdString(gercekler.string()));
    auto eski = platform::setSystem(platform::makeDefaultSystem());

    // The plug-in runs and has written its catalog; the model's parts are in place.
    const test::OrnekKatalog katalog =
        test::ornekKatalogYaz(yol(Lightroom::listeler()) / "Ana", ev / "Fotograflar");
    ASSERT_EQ(katalog.toplam, 300);
    std::ofstream(yol(destek) / "eklenti.json") << "{}";
    test::ornekModelYerlestir(yol(destek));
    QSettings().setValue("dil", "en");
    // Never the internet: nothing is downloaded here, and the address is a closed port.
    QSettings().setValue("modelAdresi", "http://127.0.0.1:9/");

    auto app = std::make_unique<SakvelApp>();
    app->baslat();
    Uygulama& u = app->uygulama();
    AnaPencere& ana = app->anaPencere();
    ASSERT_TRUE(test::bekle([&] { return ana.isVisible(); }));
    ASSERT_NE(test::baglantiKapisi(), 0);

    // The assistant: welcome → check → privacy → Lightroom → model → download.
    const char* adlar[] = {"karsilama", "denetim", "gizlilik", "lightroom", "model", "indirme"};
    for (int adim = 0; adim <= 5; ++adim) {
        ASSERT_EQ(u.adim(), adim);
        if (adim == 5) {
            ASSERT_TRUE(
                test::bekle([&] { return u.modelHazir() || u.modelHatasi(); }, test::kWorkLimit));
            ASSERT_FALSE(u.modelHatasi()) << u.modelHatasi()->toStdString();
        }
        test::bekle([] { return false; }, 100);
        ekranGoruntusu(&ana, QString::fromLatin1(adlar[adim]));
        returnBas(ana);
        ASSERT_TRUE(test::bekle([&] { return u.adim() == adim + 1; }))
            << "Return did not leave step " << adim;
    }
    // The scan window: prepared, then started with its button.
    ASSERT_TRUE(
        test::bekle([&] { return u.tarama().tur() == TaramaDurumu::Tur::hazir; }, test::kWorkLimit))
        << u.taramaHatasi().value_or("").toStdString();
    EXPECT_EQ(u.katalog()->kimlik(), "Ana");
    test::bekle([] { return false; }, 100);
    ekranGoruntusu(&ana, "hazir");
    Dugme* baslat = nullptr;
    for (Dugme* d : ana.findChildren<Dugme*>()) {
        if (d->isVisible() && d->text() == "Start scan") baslat = d;
    }
    ASSERT_NE(baslat, nullptr);
    ASSERT_TRUE(baslat->isEnabled());
    QTest::mouseClick(baslat, Qt::LeftButton);
    ASSERT_TRUE(test::bekle([&] { return u.tarama().tur() != TaramaDurumu::Tur::hazir; }));
    EXPECT_TRUE(u.kurulumBitti());
    ASSERT_TRUE(
        test::bekle([&] { return u.tarama().tur() == TaramaDurumu::Tur::bitti; }, test::kWorkLimit))
        << u.tarama().metin().toStdString() << " " << u.taramaHatasi().value_or("").toStdString();
    test::bekle([] { return false; }, 100);
    ekranGoruntusu(&ana, "bitti");

    // 300 photos: 295 searchable, 2 unreadable, 3 waiting for their disk.
    EXPECT_EQ(u.taranmisSayisi(), 295);
    EXPECT_EQ(u.bekleyenDiskler(), (DiskSayilari{{"Yok", 3}}));
    QFile okunamayanlar(Lightroom::listeler() + "/Ana/okunamayanlar.json");
    ASSERT_TRUE(okunamayanlar.open(QIODevice::ReadOnly));
    QStringList okunamayan;
    for (const QJsonValue& v : QJsonDocument::fromJson(okunamayanlar.readAll()).array())
        okunamayan << v.toString();
    okunamayan.sort();
    EXPECT_EQ(okunamayan, (QStringList{"bos", "bozuk"}));
    // The tray's state.
    EXPECT_EQ(Menu::baslik(u), "Scan finished");

    // The plug-in's requests over HTTP.
    const QJsonObject ara = iste("/ara", {{"katalog", "Ana"}, {"metin", "a red car"}, {"adet", 10}});
    EXPECT_EQ(kimlikler(ara).size(), 10) << QJsonDocument(ara).toJson().toStdString();
    EXPECT_EQ(ara.value("taranan").toInt(), 295);
    EXPECT_EQ(ara.value("toplam").toInt(), 300);
    const QJsonObject benzer =
        iste("/benzer", {{"katalog", "Ana"}, {"uuid", QString::fromStdString(katalog.kopya1)}});
    ASSERT_FALSE(kimlikler(benzer).isEmpty()) << QJsonDocument(benzer).toJson().toStdString();
    EXPECT_FALSE(kimlikler(benzer).contains(QString::fromStdString(katalog.kopya1)));
    EXPECT_EQ(kimlikler(benzer).first(), QString::fromStdString(katalog.kopya2));
    // The same stored vector: its own length, 1 up to the 16-bit rounding of its values.
    EXPECT_NEAR(benzer.value("benzerlik").toArray().first().toDouble(), 1.0, 1e-3);
    const QJsonObject gruplar = iste("/gruplar", {{"katalog", "Ana"}, {"esik", "ayni"}});
    bool ciftVar = false;
    for (const QJsonValue& g : gruplar.value("gruplar").toArray()) {
        QStringList grup;
        for (const QJsonValue& v : g.toArray()) grup << v.toString();
        grup.sort();
        if (grup == QStringList{QString::fromStdString(katalog.kopya1),
                                QString::fromStdString(katalog.kopya2)})
            ciftVar = true;
    }
    EXPECT_TRUE(ciftVar) << QJsonDocument(gruplar).toJson().toStdString();
    // A catalog switched off is refused.
    u.setKatalogKararlari("Ana=0");
    EXPECT_TRUE(iste("/ara", {{"katalog", "Ana"}, {"metin", "x"}}).contains("hata"));

    app.reset();
    platform::setSystem(std::move(eski));
    qunsetenv("SAKVEL_FACTS_FILE");
}

}  // namespace
}  // namespace sakvel
