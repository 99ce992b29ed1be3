#pragma once
// The scan tests' fixture: a fresh first launch with the tiny model installed as the
// best model, a fake system on mains power, photo lists written into the plug-in's
// catalog folders, generated JPEGs and missing photo files in a temporary folder, and
// waits for the state object's background work.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>
#include <QThread>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "Platform/Model/testing/TinyModel.hpp"
#include "Platform/System/FakeSystem.hpp"
#include "Platform/testing/TempFolder.hpp"
#include "Sakvel/Services/Destek.hpp"
#include "Sakvel/Services/Dil.hpp"
#include "Sakvel/Services/Lightroom.hpp"
#include "Sakvel/State/Uygulama.hpp"
#include "Sakvel/testing/TestOrtami.hpp"
#include "Sakvel/testing/UygulamaTestKapisi.hpp"

namespace sakvel::test {

// One photo of a list: its id and the path the plug-in reports.
struct Foto {
    std::string uuid;
    std::string yol;
};

class TaramaOrtami : public ::testing::Test {
protected:
    void SetUp() override {
        Dil::tercihKaynagi([] { return QStringList{"tr-TR"}; });
        auto sahte = std::make_unique<platform::FakeSystem>();
        sistem_ = sahte.get();
        onceki_ = platform::setSystem(std::move(sahte));
        temizle();
    }

    void TearDown() override {
        for (auto& u : uygulamalar_)
            bekle([&] { return UygulamaTestKapisi::bosta(*u); }, test::kWorkLimit);
        uygulamalar_.clear();
        platform::setSystem(std::move(onceki_));
        Dil::tercihKaynagi({});
    }

    // A fresh first launch: no settings, no support folder, the tiny model installed,
    // mains power. Objects made before are finished and dropped.
    void temizle() {
        for (auto& u : uygulamalar_)
            bekle([&] { return UygulamaTestKapisi::bosta(*u); }, test::kWorkLimit);
        uygulamalar_.clear();
        test::temizle();
        platform::testing::writeTinyModelFolder(
            (destekKlasoru() + "/modeller/so400m").toStdString());
        sistem_->setPower(std::string(platform::kAcPower));
    }

    // A state object; it stays alive (raw pointer held by the test) until the next
    // `temizle` or the end of the test, which first wait for its background work.
    Uygulama* yeniNesne() {
        uygulamalar_.push_back(std::make_unique<Uygulama>());
        return uygulamalar_.back().get();
    }
    struct Tutucu {
        Uygulama* u;
        Uygulama* operator->() const { return u; }
        Uygulama& operator*() const { return *u; }
        Uygulama* get() const { return u; }
    };
    Tutucu yeni() { return {yeniNesne()}; }

    platform::FakeSystem& sistem() { return *sistem_; }
    std::vector<std::string> uykuNedenleri() const { return sistem_->keepAwakeReasons(); }

    static QString katalogKlasoru(const QString& kimlik) {
        return Lightroom::listeler() + "/" + kimlik;
    }
    static std::string dizinYolu(const QString& kimlik) {
        return (katalogKlasoru(kimlik) + "/dizin.sqlite").toStdString();
    }

    // Writes the catalog's photo list and summary; returns its folder.
    static QString katalogYaz(const QString& kimlik, const std::vector<Foto>& fotolar) {
        const QString klasor = katalogKlasoru(kimlik);
        QDir().mkpath(klasor);
        std::string liste;
        for (const Foto& f : fotolar) {
            QJsonObject satir{{"uuid", QString::fromStdString(f.uuid)},
                              {"yol", QString::fromStdString(f.yol)},
                              {"bicim", "JPG"},
                              {"sanal", false}};
            liste += QJsonDocument(satir).toJson(QJsonDocument::Compact).toStdString() + "\n";
        }
        yaz(klasor + "/liste.jsonl", liste);
        const QJsonObject ozet{{"katalog", "/Users/f/" + kimlik + ".lrcat"},
                               {"toplam", static_cast<qint64>(fotolar.size())},
                               {"asil", static_cast<qint64>(fotolar.size())},
                               {"sanal", 0},
                               {"video", 0}};
        yaz(klasor + "/liste.json", QJsonDocument(ozet).toJson().toStdString());
        return klasor;
    }

    static void yaz(const QString& dosya, const std::string& icerik) {
        QFile f(dosya);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << dosya.toStdString();
        f.write(icerik.data(), static_cast<qint64>(icerik.size()));
    }
    static QByteArray oku(const QString& dosya) {
        QFile f(dosya);
        if (!f.open(QIODevice::ReadOnly)) return "<yok>";
        return f.readAll();
    }

    // A path in the photos folder where no file exists: the scan stores it as failed.
    std::string eksik(const std::string& ad) const { return fotolar_.file("eksik-" + ad + ".jpg"); }
    // A generated 64x48 JPEG in the photos folder.
    std::string jpeg(const std::string& ad) const {
        const std::string yol = fotolar_.file(ad + ".jpg");
        jpegYaz(QString::fromStdString(yol));
        return yol;
    }
    static void jpegYaz(const QString& yol, int genislik = 64, int yukseklik = 48) {
        QImage resim(genislik, yukseklik, QImage::Format_RGB32);
        for (int y = 0; y < yukseklik; ++y)
            for (int x = 0; x < genislik; ++x)
                resim.setPixel(x, y, qRgb(x * 4, y * 5, (x ^ y) * 3));
        ASSERT_TRUE(resim.save(yol, "JPG", 90)) << yol.toStdString();
    }

    static Kare kare(const Foto& f) { return Kare{f.uuid, f.yol, "JPG", false, {}, {}}; }

    // Other software refuses to store this id: the batch holding it fails.
    static void reddet(const std::string& dizin, const std::string& uuid) {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(dizin.c_str(), &db), SQLITE_OK);
        const std::string sql = "CREATE TRIGGER red BEFORE INSERT ON kare WHEN NEW.uuid='" + uuid +
                                "' BEGIN SELECT RAISE(ABORT, 'reddedildi'); END;";
        EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(db);
    }

    // Prepares and waits until no preparation or scan runs or waits.
    static void hazirlaVeBekle(Uygulama& u) {
        u.taramayaHazirlan();
        bitmesiniBekle(u);
    }
    static void bitmesiniBekle(Uygulama& u) {
        ASSERT_TRUE(bekle([&] { return UygulamaTestKapisi::bosta(u); }, test::kWorkLimit));
    }

    platform::testing::TempFolder fotolar_;

private:
    platform::FakeSystem* sistem_ = nullptr;
    std::unique_ptr<platform::System> onceki_;
    std::vector<std::unique_ptr<Uygulama>> uygulamalar_;
};

}  // namespace sakvel::test
