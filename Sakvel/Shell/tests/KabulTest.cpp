// The whole road as a user walks it, in the application itself on a real X server (the
// `gui` label; .ci/run starts Xvfb with a tray host). From an empty home folder: the facts
// file lets the computer check pass; a catalog folder as the plug-in writes it (marker,
// summary, a photo list of 300 photos: JPEG with and without a stored thumbnail, PNG,
// HEIF, DNG, two unreadable files, three photos on a disk that is not connected, one pair
// of byte-identical copies); the tiny model's parts in the storage folder. The assistant
// is walked with the keyboard, the scan started from the scan window and run to its end;
// then the plug-in's requests over HTTP, the unreadable-photo file, the waiting disk and
// the tray's state. A screenshot of every screen on the way goes to build/ekran/kabul-*.
// The image fixtures bring GLib, whose headers must come before Qt's keywords.
#include "Platform/Image/testing/Fixtures.hpp"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPainter>
#include <QTest>
#include <filesystem>
#include <fstream>
#include <random>

#include "Platform/Model/testing/TinyModel.hpp"
#include "Platform/System/System.hpp"
#include "Sakvel/Services/Destek.hpp"
#include "Sakvel/Services/Lightroom.hpp"
#include "Sakvel/Shell/SakvelApp.hpp"
#include "Sakvel/State/Uygulama.hpp"
#include "Sakvel/Ui/AnaPencere.hpp"
#include "Sakvel/Ui/Dugme.hpp"
#include "Sakvel/Ui/MenuPaneli.hpp"
#include "Sakvel/Ui/Sihirbaz.hpp"
#include "Sakvel/Ui/TaramaEkrani.hpp"
#include "Sakvel/testing/Istemci.hpp"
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
namespace fx = platform::fixtures;

fs::path yol(const QString& q) {
    return fs::path(QFile::encodeName(q).toStdString());
}

void yaz(const fs::path& dosya, const std::string& icerik) {
    fs::create_directories(dosya.parent_path());
    std::ofstream(dosya, std::ios::binary) << icerik;
}

// The catalog "Ana" as the plug-in writes it; returns the ids of the copies and of the
// unreadable photos.
struct Katalog {
    std::string kopya1, kopya2;
    std::vector<std::string> okunamayan;
};

// A picture of 16-pixel blocks in colours drawn from `tohum`.
QImage desen(std::uint32_t tohum, int genislik, int yukseklik) {
    std::mt19937 rastgele(tohum);
    std::uniform_int_distribution<int> renk(0, 255);
    QImage resim(genislik, yukseklik, QImage::Format_RGB32);
    QPainter boya(&resim);
    for (int y = 0; y < yukseklik; y += 16) {
        for (int x = 0; x < genislik; x += 16) {
            boya.fillRect(x, y, 16, 16, QColor(renk(rastgele), renk(rastgele), renk(rastgele)));
        }
    }
    return resim;
}

void katalogYaz(const fs::path& klasor, const fs::path& fotolar, Katalog& k) {
    fx::initVips();
    fs::create_directories(fotolar);
    std::string liste;
    const auto satir = [&](const std::string& uuid, const fs::path& dosya, const char* bicim,
                           int yerel) {
        liste += R"({"uuid":")" + uuid + R"(","yol":")" + dosya.string() + R"(","bicim":")" + bicim +
                 R"(","sanal":false,"yerel":)" + std::to_string(yerel) + "}\n";
    };
    int yerel = 1;
    // 287 JPEGs, each a pattern of its own; every tenth carries a stored thumbnail.
    for (int i = 0; i < 287; ++i) {
        const fs::path dosya = fotolar / ("foto" + std::to_string(i) + ".jpg");
        const QImage resim = desen(static_cast<std::uint32_t>(i), 96, 64);
        ASSERT_TRUE(resim.save(QString::fromStdString(dosya.string()), "JPG", 90));
        if (i % 10 == 0 && fx::haveExiftool()) {
            const fs::path kucuk = fotolar / ("kucuk" + std::to_string(i) + ".jpg");
            resim.scaled(48, 32).save(QString::fromStdString(kucuk.string()), "JPG", 90);
            fx::embedThumbnail(dosya.string(), kucuk.string());
        }
        satir("j" + std::to_string(i), dosya, "JPG", yerel++);
    }
    // One byte-identical copy of a JPEG: the pair.
    k.kopya1 = "j7";
    k.kopya2 = "kopya";
    fs::copy_file(fotolar / "foto7.jpg", fotolar / "kopya.jpg");
    satir(k.kopya2, fotolar / "kopya.jpg", "JPG", yerel++);
    // PNG, HEIF, DNG.
    fx::solid(70, 50, {10, 200, 30}).pngsave((fotolar / "foto.png").string().c_str());
    satir("png", fotolar / "foto.png", "PNG", yerel++);
    fx::writeJpeg(fx::solid(64, 64, {5, 5, 250}), (fotolar / "heif-kaynak.jpg").string());
    if (fx::writeHeif((fotolar / "foto.heic").string(), fx::solid(64, 64, {200, 100, 50}),
                      std::nullopt)) {
        satir("heic", fotolar / "foto.heic", "HEIC", yerel++);
    } else {
        satir("heic", fotolar / "heif-kaynak.jpg", "JPG", yerel++);
    }
    fx::writeBytes((fotolar / "foto.dng").string(),
                   fx::makeDng(fx::withPreview(fx::solid(160, 120, {120, 30, 200}))));
    satir("dng", fotolar / "foto.dng", "DNG", yerel++);
    // Two unreadable files.
    yaz(fotolar / "bozuk.jpg", "this is not a picture");
    yaz(fotolar / "bos.png", "");
    satir("bozuk", fotolar / "bozuk.jpg", "JPG", yerel++);
    satir("bos", fotolar / "bos.png", "PNG", yerel++);
    k.okunamayan = {"bozuk", "bos"};
    // Three photos on a disk that is not connected.
    for (int i = 0; i < 3; ++i) {
        satir("disk" + std::to_string(i), fs::path("/Volumes/Yok/f" + std::to_string(i) + ".jpg"),
              "JPG", yerel++);
    }
    // 287 + 1 + 3 + 2 + 3 = 296; four more JPEGs make 300.
    for (int i = 0; i < 4; ++i) {
        const fs::path dosya = fotolar / ("ek" + std::to_string(i) + ".jpg");
        ASSERT_TRUE(desen(static_cast<std::uint32_t>(1000 + i), 48, 48)
                        .save(QString::fromStdString(dosya.string()), "JPG", 90));
        satir("ek" + std::to_string(i), dosya, "JPG", yerel++);
    }
    yaz(klasor / "liste.jsonl", liste);
    yaz(klasor / "liste.json",
        R"({"katalog":"/home/fotograf/Ana.lrcat","toplam":300,"asil":300,"sanal":0,"video":0})");
}

void ekranGoruntusu(QWidget* w, const QString& ad) {
    QDir().mkpath(QStringLiteral(SAKVEL_BINARY_DIR "/ekran"));
    w->grab().save(QStringLiteral(SAKVEL_BINARY_DIR "/ekran/kabul-") + ad + ".png");
}

// Presses Return in the window as a person does: the window is the active one first.
void returnBas(QWidget& pencere) {
    pencere.activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&pencere, 5000));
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
    const fs::path lightroom = ev / "Uygulamalar" / "LR.app";
    yaz(lightroom / "Contents" / "Info.plist",
        R"(<?xml version="1.0" encoding="UTF-8"?><plist version="1.0"><dict>)"
        R"(<key>CFBundleShortVersionString</key><string>14.1</string></dict></plist>)");
    const fs::path gercekler = ev / "gercekler.txt";
    yaz(gercekler, "processor = Apple M3\narm64 = 1\nos = 14.4\nmemory = 17179869184\n"
                   "available = 500000000000\napplication com.adobe.LightroomClassicCC7 = " +
                       lightroom.string() + "\n");
    qputenv("SAKVEL_FACTS_FILE", QByteArray::fromStdString(gercekler.string()));
    auto eski = platform::setSystem(platform::makeDefaultSystem());

    // The plug-in runs and has written its catalog; the model's parts are in place.
    Katalog katalog;
    katalogYaz(yol(Lightroom::listeler()) / "Ana", ev / "Fotograflar", katalog);
    ASSERT_FALSE(HasFatalFailure());
    yaz(yol(destek) / "eklenti.json", "{}");
    // Larger random weights than the default, so different pictures give clearly different
    // vectors (the default maps every picture close to one point).
    platform::testing::TinyOptions secenek;
    secenek.scale = 3.0f;
    platform::testing::writeTinyModelFolder(yol(destek) / "modeller" / "so400m", secenek);
    QSettings().setValue("dil", "en");
    // Never the internet: nothing is downloaded here, and the address is a closed port.
    QSettings().setValue("modelAdresi", "http://127.0.0.1:9/");

    auto app = std::make_unique<SakvelApp>();
    app->baslat();
    Uygulama& u = app->uygulama();
    AnaPencere& ana = app->anaPencere();
    ASSERT_TRUE(test::bekle([&] { return ana.isVisible(); }, 5000));
    ASSERT_NE(test::baglantiKapisi(), 0);

    // The assistant: welcome → check → privacy → Lightroom → model → download.
    const char* adlar[] = {"karsilama", "denetim", "gizlilik", "lightroom", "model", "indirme"};
    for (int adim = 0; adim <= 5; ++adim) {
        ASSERT_EQ(u.adim(), adim);
        if (adim == 5) {
            ASSERT_TRUE(test::bekle([&] { return u.modelHazir() || u.modelHatasi(); }, 120000));
            ASSERT_FALSE(u.modelHatasi()) << u.modelHatasi()->toStdString();
        }
        test::bekle([] { return false; }, 100);
        ekranGoruntusu(&ana, QString::fromLatin1(adlar[adim]));
        returnBas(ana);
        ASSERT_TRUE(test::bekle([&] { return u.adim() == adim + 1; }, 5000))
            << "Return did not leave step " << adim;
    }
    // The scan window: prepared, then started with its button.
    ASSERT_TRUE(test::bekle([&] { return u.tarama().tur() == TaramaDurumu::Tur::hazir; }, 60000))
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
    ASSERT_TRUE(test::bekle([&] { return u.tarama().tur() != TaramaDurumu::Tur::hazir; }, 5000));
    EXPECT_TRUE(u.kurulumBitti());
    ASSERT_TRUE(test::bekle([&] { return u.tarama().tur() == TaramaDurumu::Tur::bitti; }, 300000))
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
