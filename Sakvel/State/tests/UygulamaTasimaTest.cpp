// The storage move and the model switch with a real scan: a move while a scan writes its
// store leaves a sound store in the new folder that later scans finish; a switch installs
// the new model from its archive and rescans the catalog into the new model's store.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QSettings>
#include <filesystem>

#include "Platform/Zip/Zip.hpp"
#include "Sakvel/Services/Indirici.hpp"
#include "Sakvel/State/tests/TaramaOrtami.hpp"
#include "Sakvel/testing/ArsivSunucusu.hpp"
#include "Sakvel/testing/KayitliEtkilesim.hpp"

namespace sakvel {
namespace {

namespace fs = std::filesystem;
using Tur = TaramaDurumu::Tur;

// The single-column answers of a query on a store.
std::vector<std::string> sorgu(const std::string& dosya, const std::string& sql) {
    sqlite3* db = nullptr;
    std::vector<std::string> satirlar;
    if (sqlite3_open_v2(dosya.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_exec(
            db, sql.c_str(),
            [](void* s, int, char** degerler, char**) {
                static_cast<std::vector<std::string>*>(s)->emplace_back(degerler[0] ? degerler[0]
                                                                                    : "");
                return 0;
            },
            &satirlar, nullptr);
    }
    sqlite3_close(db);
    return satirlar;
}

class UygulamaTasimaTest : public test::TaramaOrtami {
protected:
    void SetUp() override {
        TaramaOrtami::SetUp();
        std::vector<test::Foto> fotolar;
        for (int i = 0; i < kAdet; ++i) {
            const std::string ad = "f" + std::to_string(i);
            fotolar.push_back({ad, jpeg(ad)});
        }
        katalogYaz("K", fotolar);
        etkilesim_ = std::make_shared<test::KayitliEtkilesim>();
        u_ = std::make_unique<Uygulama>(etkilesim_);
    }
    void TearDown() override {
        test::bekle([&] { return UygulamaTestKapisi::bosta(*u_) && !u_->tasiniyor(); }, 60000);
        u_.reset();
        UygulamaTestKapisi::modelDosyalari(std::nullopt);
        TaramaOrtami::TearDown();
    }
    // Prepares, scans to the end and waits.
    void tamTara() {
        hazirlaVeBekle(*u_);
        ASSERT_EQ(u_->tarama().tur(), Tur::hazir) << u_->taramaHatasi().value_or("").toStdString();
        u_->taramayiBaslat();
        bitmesiniBekle(*u_);
        ASSERT_EQ(u_->tarama().tur(), Tur::bitti) << u_->taramaHatasi().value_or("").toStdString();
    }

    static constexpr int kAdet = 240;
    std::shared_ptr<test::KayitliEtkilesim> etkilesim_;
    std::unique_ptr<Uygulama> u_;
    platform::testing::TempFolder dir_;
};

TEST_F(UygulamaTasimaTest, AMoveDuringAScanLeavesASoundStore) {
    hazirlaVeBekle(*u_);
    ASSERT_EQ(u_->tarama().tur(), Tur::hazir);
    u_->taramayiBaslat();
    ASSERT_TRUE(test::bekle([&] { return u_->ilerleme().has_value(); }, 60000));

    const fs::path hedef = dir_ / "harici";
    etkilesim_->klasorler = {QString::fromStdString(hedef.string())};
    u_->kayitYeriniTasi();
    EXPECT_EQ(u_->tarama().tur(), Tur::duraklatildi);
    // Neither a resume nor a preparation touches the store while it moves.
    u_->taramayiBaslat();
    u_->taramayaHazirlan();
    EXPECT_EQ(u_->tarama().tur(), Tur::duraklatildi);
    ASSERT_TRUE(test::bekle([&] { return !u_->tasiniyor(); }, 60000));
    EXPECT_EQ(u_->tasimaDurumu().value_or(""), "Taşındı.");
    bitmesiniBekle(*u_);

    const std::string dizin = (hedef / "kataloglar/K/dizin.sqlite").string();
    EXPECT_EQ(sorgu(dizin, "PRAGMA integrity_check"), std::vector<std::string>{"ok"});
    EXPECT_FALSE(fs::exists(dizinYolu("K")));
    EXPECT_TRUE(fs::exists(katalogKlasoru("K").toStdString() + "/liste.jsonl"));
    EXPECT_TRUE(fs::exists(hedef / "modeller/so400m/goruntu.mlpackage"));
    // The move prepared the scan again from the new folder; it finishes there.
    EXPECT_EQ(u_->tarama().tur(), Tur::hazir) << u_->taramaHatasi().value_or("").toStdString();
    u_->taramayiBaslat();
    bitmesiniBekle(*u_);
    EXPECT_EQ(u_->tarama().tur(), Tur::bitti) << u_->taramaHatasi().value_or("").toStdString();
    EXPECT_EQ(sorgu(dizin, "SELECT count(*) FROM kare WHERE durum = 'tamam'"),
              std::vector<std::string>{std::to_string(kAdet)});
    EXPECT_EQ(sorgu(dizin, "PRAGMA integrity_check"), std::vector<std::string>{"ok"});
}

TEST_F(UygulamaTasimaTest, ASwitchRescansIntoTheNewModelsStore) {
    tamTara();
    // The fast model's archive: the tiny model folder, served locally.
    test::ArsivSunucusu sunucu;
    const fs::path model = destekKlasoru().toStdString() + "/modeller/so400m";
    std::vector<platform::zip::Entry> girdiler;
    for (const auto& e : fs::recursive_directory_iterator(model)) {
        const std::string ad = fs::relative(e.path(), model).generic_string();
        if (ad.starts_with(".") || ad.starts_with("derlenmis")) continue;
        girdiler.push_back({ad, e.is_directory() ? fs::path{} : e.path(), true});
    }
    platform::zip::write(girdiler, dir_ / "base.zip");
    sunucu.dosyaEkle("/m/sakvel-base-1.zip", dir_ / "base.zip");
    UygulamaTestKapisi::modelDosyalari(std::map<QString, Uygulama::ModelArsivi>{
        {QStringLiteral("base"),
         {QStringLiteral("sakvel-base-1.zip"),
          static_cast<qint64>(fs::file_size(dir_ / "base.zip")),
          Indirici::ozet(QString::fromStdString((dir_ / "base.zip").string()))}}});
    QSettings().setValue(QStringLiteral("modelAdresi"), sunucu.adres() + "/m");

    etkilesim_->dugmeler = {0};
    u_->modeliDegistir();
    EXPECT_EQ(u_->aramaModeli(), "so400m");
    ASSERT_TRUE(test::bekle([&] { return !u_->tasiniyor(); }, 60000));
    EXPECT_EQ(u_->tasimaDurumu().value_or(""), "Yeni model hazır; katalog taranıyor.");
    // The preparation starts the scan by itself; every photo is scanned again.
    ASSERT_TRUE(test::bekle(
        [&] { return UygulamaTestKapisi::bosta(*u_) && u_->tarama().tur() == Tur::bitti; }, 60000))
        << u_->taramaHatasi().value_or("").toStdString();
    const std::string yeni = katalogKlasoru("K").toStdString() + "/dizin-base.sqlite";
    EXPECT_EQ(sorgu(yeni, "SELECT count(*) FROM kare WHERE durum = 'tamam'"),
              std::vector<std::string>{std::to_string(kAdet)});
    EXPECT_EQ(sorgu(dizinYolu("K"), "SELECT count(*) FROM kare"),
              std::vector<std::string>{std::to_string(kAdet)});
    // The finished full scan makes the new model the search model.
    EXPECT_EQ(u_->aramaModeli(), "base");
    EXPECT_FALSE(u_->taramaSuruyordu());
}

}  // namespace
}  // namespace sakvel
