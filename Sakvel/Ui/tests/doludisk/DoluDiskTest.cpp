// A storage folder on a small file system that fills during the scan, driven through the
// real scan window: the store's error shows with its retry, the store stays whole (every
// row written before the error is still there, unchanged), the plug-in's unreadable-photo
// file keeps its previous content, a retry while the disk is still full fails again
// without harm, and once space is freed the retry finishes the scan. Two sizes: a scan of
// ten batches, and one long enough for the store's log to be checkpointed into the store
// file before the disk is full.
//
// The file system is a tmpfs mounted in a private mount namespace of this process alone
// (OzelAlan.hpp); where the machine does not allow one, the test is skipped with the reason.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTest>
#include <QVBoxLayout>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Platform/Model/testing/TinyModel.hpp"
#include "Platform/System/FakeSystem.hpp"
#include "Platform/testing/TempFolder.hpp"
#include "Sakvel/Services/Destek.hpp"
#include "Sakvel/Services/Dil.hpp"
#include "Sakvel/Services/Lightroom.hpp"
#include "Sakvel/Services/Sunucu.hpp"
#include "Sakvel/State/tests/KatalogOrnegi.hpp"
#include "Sakvel/Ui/Ortak/Dugme.hpp"
#include "Sakvel/Ui/Ortak/Gorunum.hpp"
#include "Sakvel/Ui/TaramaEkrani/TaramaEkrani.hpp"
#include "Sakvel/Ui/tests/ArayuzTesti.hpp"
#include "Sakvel/Ui/tests/doludisk/OzelAlan.hpp"
#include "Sakvel/testing/TestOrtami.hpp"

namespace sakvel {
namespace {

namespace fs = std::filesystem;
using K = UygulamaTestKapisi;
using test::olaylariIsle;

// A scan's size and the free space it meets: the free space holds its first batches but
// not all of them.
struct Olcek {
    const char* ad;
    int fotolar;   // photos in the list
    int dosyalar;  // distinct photo files (the list repeats them under other ids)
    std::uint64_t bosYer;
    // The store's log is copied into the store file (checkpointed, every 1000 pages: about
    // 3,500 of these rows) before the disk is full, as in a catalog of tens of thousands of
    // photos: here the first checkpoint fits, the second meets the full disk (SQLite goes
    // on without it) and the batch after it fails.
    bool denetimNoktasi;
};
void PrintTo(const Olcek& o, std::ostream* os) {
    *os << o.ad;
}
constexpr Olcek kOlcekler[] = {
    {"onParti", 640, 640, 96 * 1024, false},
    {"denetimNoktasi", 10000, 64, 4352 * 1024, true},
};

// One stored row as the store file holds it.
struct Satir {
    std::string durum;
    std::string vektor;  // hex of the blob
    double zaman = 0;
    bool operator==(const Satir&) const = default;
};

struct Depo {
    std::string butunluk;  // PRAGMA integrity_check, its rows joined
    std::map<std::string, Satir> satirlar;
};

// Reads the store through a read-only connection of its own, which writes nothing to
// the full disk.
Depo depoyuOku(const fs::path& dosya) {
    Depo d;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(dosya.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        d.butunluk = std::string("cannot open: ") + sqlite3_errmsg(db);
        sqlite3_close(db);
        return d;
    }
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &s, nullptr) == SQLITE_OK) {
        while (sqlite3_step(s) == SQLITE_ROW) {
            if (!d.butunluk.empty()) d.butunluk += '\n';
            d.butunluk += reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
        }
    } else {
        d.butunluk = sqlite3_errmsg(db);
    }
    sqlite3_finalize(s);
    if (sqlite3_prepare_v2(db, "SELECT uuid, durum, IFNULL(hex(vektor),''), zaman FROM kare", -1,
                           &s, nullptr) == SQLITE_OK) {
        while (sqlite3_step(s) == SQLITE_ROW) {
            const auto metin = [s](int i) {
                return std::string(reinterpret_cast<const char*>(sqlite3_column_text(s, i)));
            };
            d.satirlar[metin(0)] = {metin(1), metin(2), sqlite3_column_double(s, 3)};
        }
    }
    sqlite3_finalize(s);
    sqlite3_close(db);
    return d;
}

std::string icerik(const QString& dosya) {
    QFile f(dosya);
    return f.open(QIODevice::ReadOnly) ? f.readAll().toStdString() : "<none>";
}

class DoluDiskTesti : public test::ArayuzTesti {
protected:
    void SetUp() override {
        if (const auto neden = test::ozelAlanYok()) GTEST_SKIP() << *neden;
        ArayuzTesti::SetUp();
        // The support folder, which is also the default storage folder and holds the
        // plug-in's catalog folders, on the small disk.
        disk_ = test::yol(destekKlasoru());
        if (const auto neden = test::tmpfsBagla(disk_, "size=16m,mode=0755"))
            GTEST_SKIP() << *neden;
        bagli_ = true;
        dolgu_ = disk_ / "dolgu";
        auto sahte = std::make_unique<platform::FakeSystem>();
        sahte->setPower(std::string(platform::kAcPower));
        onceki_ = platform::setSystem(std::move(sahte));
    }

    void TearDown() override {
        if (u) test::bekle([this] { return K::bosta(*u); }, test::kWorkLimit);
        pencere_.reset();
        if (u) ArayuzTesti::TearDown();
        if (onceki_) platform::setSystem(std::move(onceki_));
        if (bagli_) test::ayir(disk_);
    }

    // The scan window with its real operations in a fixed 760 × 520 window.
    void pencereAc() {
        pencere_ = std::make_unique<QWidget>();
        pencere_->setFixedSize(760, 520);
        auto* yerlesim = new QVBoxLayout(pencere_.get());
        yerlesim->setContentsMargins(0, 0, 0, 0);
        ekran_ = new TaramaEkrani(*u);
        yerlesim->addWidget(ekran_);
        Gorunum::izle(pencere_.get(), *u);
        pencere_->show();
        olaylariIsle();
    }

    void bas(const QString& metin) {
        Dugme* d = test::dugme(ekran_, metin);
        ASSERT_NE(d, nullptr) << metin.toStdString();
        QTest::mouseClick(d, Qt::LeftButton);
    }

    // Waits until no preparation or scan runs or waits, then lets the window redraw.
    void bosta() {
        ASSERT_TRUE(test::bekle([this] { return K::bosta(*u); }, test::kWorkLimit));
        olaylariIsle();
    }

    // Fills the file system up to `kalan` free bytes with one file.
    void doldur(std::uint64_t kalan) {
        ASSERT_GT(test::bosBayt(disk_), kalan);
        ASSERT_TRUE(test::doldur(dolgu_, kalan)) << "the filler did not fit";
    }

    platform::testing::TempFolder klasor_;
    fs::path disk_;  // the mount point
    fs::path dolgu_;
    bool bagli_ = false;
    std::unique_ptr<platform::System> onceki_;
    std::unique_ptr<QWidget> pencere_;
    TaramaEkrani* ekran_ = nullptr;
};

class DoluDiskTaramasi : public DoluDiskTesti, public ::testing::WithParamInterface<Olcek> {};

TEST_P(DoluDiskTaramasi, DepoHatasiYenidenDenemeVeBosYerSonrasiTamamlanma) {
    const Olcek& o = GetParam();
    // The model and the catalog folder as the plug-in writes it on the small disk; the
    // photos elsewhere.
    platform::testing::writeTinyModelFolder(disk_ / "modeller" / "so400m");
    std::vector<Kare> kareler;
    QImage resim(64, 48, QImage::Format_RGB32);
    for (int i = 0; i < o.fotolar; ++i) {
        const std::string foto = klasor_.file("foto-" + std::to_string(i % o.dosyalar) + ".jpg");
        if (i < o.dosyalar) {
            resim.fill(qRgb(i % 251, (i * 7) % 253, (i * 13) % 255));
            ASSERT_TRUE(resim.save(QString::fromStdString(foto), "JPG", 90));
        }
        kareler.push_back(Kare{"kare-" + std::to_string(i), foto, "JPG", false, {}, {}});
    }
    const QString katalog = Lightroom::listeler() + "/Ana";
    test::listeYaz(katalog, kareler, o.fotolar);
    const fs::path dosya = disk_ / "kataloglar" / "Ana" / "dizin.sqlite";
    ASSERT_EQ(test::yol(u->dizinDosyasi(QStringLiteral("Ana"))), dosya);

    pencereAc();
    u->taramayaHazirlan();
    ASSERT_NO_FATAL_FAILURE(bosta());
    ASSERT_EQ(TaramaEkrani::yuzTuru(*u), TaramaYuzu::Tur::hazir)
        << u->taramaHatasi().value_or("").toStdString();
    ASSERT_EQ(u->taranacak(), o.fotolar);

    // An earlier scan's unreadable-photo file for the plug-in.
    const std::string onceki = R"(["kare-eski"])";
    {
        QFile f(katalog + "/okunamayanlar.json");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(onceki.data(), static_cast<qint64>(onceki.size()));
    }

    // The disk fills during the scan: the store's first batches fit, a later one does not.
    const auto dosyaBoyu = [&dosya] { return fs::file_size(dosya); };
    const std::uintmax_t ilkBoy = dosyaBoyu();
    ASSERT_NO_FATAL_FAILURE(doldur(o.bosYer));
    ASSERT_NO_FATAL_FAILURE(bas(QStringLiteral("Start scan")));
    ASSERT_NO_FATAL_FAILURE(bosta());
    ASSERT_TRUE(u->taramaHatasi().has_value()) << "the scan ended without an error on a full disk";
    const QString hata = *u->taramaHatasi();
    EXPECT_TRUE(hata.startsWith(QStringLiteral("Dizin "))) << hata.toStdString();
    // What happened in the application's words, SQLite's after them.
    EXPECT_TRUE(hata.endsWith(
        QStringLiteral(": There is not enough free space on the disk (database or disk is full).")))
        << hata.toStdString();
    EXPECT_EQ(ekran_->yuz()->tur(), TaramaYuzu::Tur::hata);
    const QStringList yazilar = test::gorunenYazilar(ekran_);
    EXPECT_TRUE(yazilar.contains(QStringLiteral("Something went wrong")))
        << yazilar.join(" | ").toStdString();
    EXPECT_TRUE(yazilar.contains(hata)) << yazilar.join(" | ").toStdString();
    EXPECT_EQ(test::dugmeMetinleri(ekran_), QStringList{QStringLiteral("Try again")});
    // A failed scan stays to be resumed.
    EXPECT_EQ(u->tarama().tur(), TaramaDurumu::Tur::suruyor);
    EXPECT_TRUE(u->taramaSuruyordu());

    // The store is whole and holds exactly the batches the scan reported as written.
    ASSERT_TRUE(u->ilerleme().has_value()) << "no batch was written before the disk was full";
    const std::int64_t yazilan = u->ilerleme()->biten;
    const Depo hataSonrasi = depoyuOku(dosya);
    // Only a checkpoint writes the store file itself during a scan.
    const std::uintmax_t hataBoyu = dosyaBoyu();
    EXPECT_EQ(hataBoyu > ilkBoy, o.denetimNoktasi) << ilkBoy << " -> " << hataBoyu;
    EXPECT_EQ(hataSonrasi.butunluk, "ok");
    EXPECT_GT(yazilan, 0);
    EXPECT_LT(yazilan, o.fotolar);
    EXPECT_EQ(static_cast<std::int64_t>(hataSonrasi.satirlar.size()), yazilan);
    for (const auto& [uuid, satir] : hataSonrasi.satirlar) {
        EXPECT_EQ(satir.durum, "tamam") << uuid;
        EXPECT_EQ(satir.vektor.size(), 2u * 2 * 32) << uuid;  // 32 values, 2 bytes, in hex
    }

    // The plug-in's unreadable-photo file could not be written on the full disk: the
    // previous one stays, and the catalog folder holds no half-written file.
    const QStringList beklenen = {"dizin.sqlite", "dizin.sqlite-shm", "dizin.sqlite-wal",
                                  "liste.json",   "liste.jsonl",      "okunamayanlar.json"};
    for (const QString& ad : QDir(katalog).entryList(QDir::Files | QDir::Hidden))
        EXPECT_TRUE(beklenen.contains(ad)) << ad.toStdString();
    EXPECT_EQ(icerik(katalog + "/okunamayanlar.json"), onceki);

    for (const test::Gorunus& g : test::kGorunusler) {
        if (o.denetimNoktasi) break;  // the same face
        gorunusKur(g);
        test::ekranGoruntusu(
            pencere_.get(), QStringLiteral("dolu-disk-hata-%1").arg(QString::fromStdString(g.ad())),
            QSize(760, 520));
    }
    gorunusKur({"en", false});

    // A retry while the disk is still full fails again and harms nothing.
    ASSERT_NO_FATAL_FAILURE(bas(QStringLiteral("Try again")));
    ASSERT_NO_FATAL_FAILURE(bosta());
    ASSERT_TRUE(u->taramaHatasi().has_value()) << "a retry on a full disk reported no error";
    EXPECT_TRUE(u->taramaHatasi()->contains(QStringLiteral("database or disk is full")))
        << u->taramaHatasi()->toStdString();
    EXPECT_EQ(ekran_->yuz()->tur(), TaramaYuzu::Tur::hata);
    EXPECT_NE(u->tarama().tur(), TaramaDurumu::Tur::bitti);
    const Depo yeniHata = depoyuOku(dosya);
    EXPECT_EQ(yeniHata.butunluk, "ok");
    for (const auto& [uuid, satir] : hataSonrasi.satirlar) {
        auto it = yeniHata.satirlar.find(uuid);
        ASSERT_NE(it, yeniHata.satirlar.end()) << uuid << " was lost";
        EXPECT_EQ(it->second, satir) << uuid;
    }

    // Space freed: the retry prepares again, resumes the scan and finishes it.
    fs::remove(dolgu_);
    ASSERT_NO_FATAL_FAILURE(bas(QStringLiteral("Try again")));
    ASSERT_NO_FATAL_FAILURE(bosta());
    EXPECT_FALSE(u->taramaHatasi().has_value()) << u->taramaHatasi().value_or("").toStdString();
    ASSERT_EQ(u->tarama().tur(), TaramaDurumu::Tur::bitti);
    EXPECT_EQ(ekran_->yuz()->tur(), TaramaYuzu::Tur::bitti);
    EXPECT_FALSE(u->taramaSuruyordu());
    EXPECT_TRUE(u->ilkTaramaBitti());
    EXPECT_EQ(u->taranmisSayisi(), o.fotolar);

    const Depo son = depoyuOku(dosya);
    EXPECT_EQ(son.butunluk, "ok");
    ASSERT_EQ(son.satirlar.size(), static_cast<std::size_t>(o.fotolar));
    for (const Kare& k : kareler) {
        auto it = son.satirlar.find(k.uuid);
        ASSERT_NE(it, son.satirlar.end()) << k.uuid;
        EXPECT_EQ(it->second.durum, "tamam") << k.uuid;
    }
    // The rows written before the disk was full were kept, not written again.
    for (const auto& [uuid, satir] : hataSonrasi.satirlar)
        EXPECT_EQ(son.satirlar.at(uuid), satir) << uuid;
    EXPECT_EQ(icerik(katalog + "/okunamayanlar.json"), "[]");
    if (!o.denetimNoktasi)
        test::ekranGoruntusu(pencere_.get(), QStringLiteral("dolu-disk-bitti-en-acik"),
                             QSize(760, 520));
    std::cout << "figures (" << o.ad << "): " << o.bosYer / 1024 << " KiB free at the start, "
              << yazilan << " of " << o.fotolar << " photos stored before \"" << hata.toStdString()
              << "\", store file " << ilkBoy << " -> " << hataBoyu << " bytes; after the retry "
              << son.satirlar.size() << " rows\n";
}

INSTANTIATE_TEST_SUITE_P(Olcekler, DoluDiskTaramasi, ::testing::ValuesIn(kOlcekler),
                         [](const ::testing::TestParamInfo<Olcek>& i) { return i.param.ad; });

// The files the plug-in reads from the support folder are replaced whole or not at all:
// on the full disk each keeps its previous content and no temporary file stays beside it;
// with space each is rewritten.
TEST_F(DoluDiskTesti, EklentininDosyalariDoluDiskteYerindeKalir) {
    // Each writes its file and tells what the file then holds and what was written.
    struct Yazim {
        std::string tutulan, yazilan;
    };
    struct Dosya {
        const char* ad;
        QString yol;
        std::function<Yazim()> yaz;
    };
    const Dosya dosyalar[] = {
        {"language file", Dil::ayarDosyasi(),
         [] {
             Dil::eklentiyeBildir();
             return Yazim{icerik(Dil::ayarDosyasi()), R"({"dil":"en"})"};
         }},
        {"connection file", Sunucu::baglantiDosyasi(),
         [] {
             Sunucu sunucu([](const QString&, const QJsonObject&, Sunucu::Yanitla) {});
             sunucu.baslat();
             return Yazim{icerik(Sunucu::baglantiDosyasi()),
                          Sunucu::baglantiMetni(sunucu.kapi().value_or(0),
                                                QCoreApplication::applicationPid())
                              .toStdString()};
         }},
    };
    const std::string eski = "eski";
    for (const Dosya& d : dosyalar) {
        SCOPED_TRACE(d.ad);
        fs::create_directories(test::yol(d.yol).parent_path());
        {
            QFile f(d.yol);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(eski.data(), static_cast<qint64>(eski.size()));
        }
        ASSERT_NO_FATAL_FAILURE(doldur(0));
        const QStringList once =
            QDir(QFileInfo(d.yol).path()).entryList(QDir::Files | QDir::Hidden);
        EXPECT_EQ(d.yaz().tutulan, eski);
        EXPECT_EQ(QDir(QFileInfo(d.yol).path()).entryList(QDir::Files | QDir::Hidden), once);
        fs::remove(dolgu_);
        const Yazim y = d.yaz();
        EXPECT_EQ(y.tutulan, y.yazilan);
        EXPECT_NE(y.yazilan, eski);
    }
}

}  // namespace
}  // namespace sakvel
