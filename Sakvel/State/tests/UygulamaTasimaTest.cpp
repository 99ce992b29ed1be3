// The storage move and the model switch with a real scan: a move while a scan writes its
// store leaves a sound store in the new folder that later scans finish; a switch installs
// the new model from its archive and rescans the catalog into the new model's store. When
// either fails, the application is as it was before: searches answer from the same index
// over HTTP, and Resume continues the paused scan. A Resume or a retry asked for while
// either runs is carried out when it ends.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QJsonDocument>
#include <QSettings>
#include <filesystem>

#include "Platform/Zip/Zip.hpp"
#include "Sakvel/Services/Indirici.hpp"
#include "Sakvel/State/tests/TaramaOrtami.hpp"
#include "Sakvel/testing/ArsivSunucusu.hpp"
#include "Sakvel/testing/Istemci.hpp"
#include "Sakvel/testing/KayitliEtkilesim.hpp"

namespace sakvel {
namespace {

namespace fs = std::filesystem;
using Tur = TaramaDurumu::Tur;
// The pause of a switch, a move or the pause button.
const QString kDuraklatildi = QStringLiteral("duraklatildi(\"Duraklatıldı\")");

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
        for (int i = 0; i < kAdet; ++i) {
            const std::string ad = "f" + std::to_string(i);
            fotolar_.push_back({ad, jpeg(ad)});
        }
        katalogYaz("K", fotolar_);
        etkilesim_ = std::make_shared<test::KayitliEtkilesim>();
        u_ = std::make_unique<Uygulama>(etkilesim_);
    }
    void TearDown() override {
        bitenBekle();
        u_.reset();
        UygulamaTestKapisi::modelDosyalari(std::nullopt);
        TaramaOrtami::TearDown();
    }
    void bitenBekle() {
        ASSERT_TRUE(test::bekle([&] { return UygulamaTestKapisi::bosta(*u_) && !u_->tasiniyor(); },
                                test::kWorkLimit));
    }

    // A fresh first launch, started (its request server listens): the first half of the
    // catalog scanned to its end, then the whole catalog prepared, the second half
    // pending. No automatic start unless `otomatik`.
    void yarimTaranmis(bool otomatik) {
        if (u_) bitenBekle();
        u_.reset();
        temizle();
        UygulamaTestKapisi::modelDosyalari(std::nullopt);
        katalogYaz("K", std::vector<test::Foto>(fotolar_.begin(), fotolar_.begin() + kAdet / 2));
        etkilesim_ = std::make_shared<test::KayitliEtkilesim>();
        u_ = std::make_unique<Uygulama>(etkilesim_);
        u_->setOtomatikTara(false);
        tamTara();
        // Started after setup: the model check finds the best model ready.
        u_->baslat();
        ASSERT_TRUE(
            test::bekle([&] { return u_->modelHazir() || u_->modelHatasi(); }, test::kWorkLimit));
        ASSERT_TRUE(u_->modelHazir()) << u_->modelHatasi().value_or("").toStdString();
        katalogYaz("K", fotolar_);
        u_->setOtomatikTara(otomatik);
        if (!otomatik) {
            hazirlaVeBekle(*u_);
            ASSERT_EQ(u_->tarama().tur(), Tur::hazir);
            ASSERT_EQ(u_->taranacak(), kAdet / 2);
        }
    }

    // A text search of catalog K over HTTP, as the plug-in sends it. `yeniden`: the
    // loaded index (kept for 300 seconds) is let go of first, as if that time had passed.
    QJsonObject ara(bool yeniden = false) {
        if (yeniden) UygulamaTestKapisi::aramayiBirak(*u_);
        return test::istekGonder(test::baglantiKapisi(), "/ara",
                                 QJsonObject{{"katalog", "K"}, {"metin", "bir kedi"}});
    }

    // The fast model's archive, made from the tiny model folder and served by `sunucu`,
    // or, without a server, a closed port as the download address.
    void hizliModelSun(test::ArsivSunucusu* sunucu) {
        if (!sunucu) {
            QSettings().setValue(QStringLiteral("modelAdresi"), "http://127.0.0.1:9/");
            return;
        }
        const fs::path zip = dir_ / "base.zip";
        if (!fs::exists(zip)) {
            const fs::path model = destekKlasoru().toStdString() + "/modeller/so400m";
            std::vector<platform::zip::Entry> girdiler;
            for (const auto& e : fs::recursive_directory_iterator(model)) {
                const std::string ad = fs::relative(e.path(), model).generic_string();
                if (ad.starts_with(".") || ad.starts_with("derlenmis")) continue;
                girdiler.push_back({ad, e.is_directory() ? fs::path{} : e.path(), true});
            }
            platform::zip::write(girdiler, zip);
        }
        sunucu->dosyaEkle("/m/sakvel-base-1.zip", zip);
        UygulamaTestKapisi::modelDosyalari(std::map<QString, Uygulama::ModelArsivi>{
            {QStringLiteral("base"),
             {QStringLiteral("sakvel-base-1.zip"), static_cast<qint64>(fs::file_size(zip)),
              Indirici::ozet(QString::fromStdString(zip.string()))}}});
        QSettings().setValue(QStringLiteral("modelAdresi"), sunucu->adres() + "/m");
    }

    // A folder whose "modeller" is taken: a move there fails before anything moves.
    QString dolu() const {
        const fs::path hedef = dir_ / "dolu";
        fs::create_directories(hedef / "modeller");
        return QString::fromStdString(hedef.string());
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
    std::vector<test::Foto> fotolar_;
    std::shared_ptr<test::KayitliEtkilesim> etkilesim_;
    std::unique_ptr<Uygulama> u_;
    platform::testing::TempFolder dir_;
};

TEST_F(UygulamaTasimaTest, AMoveDuringAScanLeavesASoundStore) {
    hazirlaVeBekle(*u_);
    ASSERT_EQ(u_->tarama().tur(), Tur::hazir);
    u_->taramayiBaslat();
    ASSERT_TRUE(test::bekle([&] { return u_->ilerleme().has_value(); }, test::kWorkLimit));

    const fs::path hedef = dir_ / "harici";
    etkilesim_->klasorler = {QString::fromStdString(hedef.string())};
    u_->kayitYeriniTasi();
    EXPECT_EQ(u_->tarama().tur(), Tur::duraklatildi);
    // Neither a resume nor a preparation touches the store while it moves.
    u_->taramayiBaslat();
    u_->taramayaHazirlan();
    EXPECT_EQ(u_->tarama().tur(), Tur::duraklatildi);
    ASSERT_TRUE(test::bekle([&] { return !u_->tasiniyor(); }, test::kWorkLimit));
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
    hizliModelSun(&sunucu);

    etkilesim_->dugmeler = {0};
    u_->modeliDegistir();
    EXPECT_EQ(u_->aramaModeli(), "so400m");
    ASSERT_TRUE(test::bekle([&] { return !u_->tasiniyor(); }, test::kWorkLimit));
    EXPECT_EQ(u_->tasimaDurumu().value_or(""), "Yeni model hazır; katalog taranıyor.");
    // The preparation starts the scan by itself; every photo is scanned again.
    ASSERT_TRUE(test::bekle(
        [&] { return UygulamaTestKapisi::bosta(*u_) && u_->tarama().tur() == Tur::bitti; },
        test::kWorkLimit))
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

TEST_F(UygulamaTasimaTest, AFailedSwitchLeavesEverythingAsBefore) {
    ASSERT_NO_FATAL_FAILURE(yarimTaranmis(false));
    const QJsonObject once = ara();
    ASSERT_FALSE(once.contains("hata")) << QJsonDocument(once).toJson().toStdString();
    ASSERT_EQ(once.value("taranan").toInt(), kAdet / 2);
    const auto dizin = UygulamaTestKapisi::dizin(*u_);

    // No download server can be reached.
    hizliModelSun(nullptr);
    etkilesim_->dugmeler = {0};
    u_->modeliDegistir();
    EXPECT_EQ(u_->model(), "hizli");
    ASSERT_TRUE(test::bekle([&] { return !u_->tasiniyor(); }, test::kWorkLimit));
    EXPECT_TRUE(u_->tasimaDurumu().value_or("").startsWith("Model indirilemedi: "))
        << u_->tasimaDurumu().value_or("").toStdString();
    EXPECT_EQ(u_->model(), "iyi");
    EXPECT_EQ(u_->aramaModeli(), "");
    EXPECT_TRUE(u_->modelHazir());
    EXPECT_FALSE(u_->modelHatasi());
    EXPECT_EQ(u_->tarama().metin(), kDuraklatildi);
    EXPECT_FALSE(u_->taramaSuruyordu());
    // The best model's engine objects are still in place; searches answer from its index.
    EXPECT_EQ(UygulamaTestKapisi::dizin(*u_), dizin);
    EXPECT_EQ(ara(), once);

    // Resume continues the best model's scan; it stays the search model.
    u_->taramayiBaslat();
    bitmesiniBekle(*u_);
    EXPECT_EQ(u_->tarama().tur(), Tur::bitti) << u_->taramaHatasi().value_or("").toStdString();
    EXPECT_EQ(u_->taranmisSayisi(), kAdet);
    EXPECT_EQ(u_->aramaModeli(), "");
    EXPECT_EQ(u_->aramaModeliKimligi(), "so400m");
    EXPECT_EQ(ara(true).value("taranan").toInt(), kAdet);
    EXPECT_FALSE(fs::exists(katalogKlasoru("K").toStdString() + "/dizin-base.sqlite"));

    // Started again, the application finds the best model and prepares its scan.
    u_.reset();
    u_ = std::make_unique<Uygulama>(etkilesim_);
    hazirlaVeBekle(*u_);
    EXPECT_EQ(u_->tarama().tur(), Tur::bitti) << u_->taramaHatasi().value_or("").toStdString();
    EXPECT_FALSE(u_->taramaHatasi());

    // A later switch can be made once the server is there.
    test::ArsivSunucusu sunucu;
    hizliModelSun(&sunucu);
    etkilesim_->dugmeler = {0};
    u_->modeliDegistir();
    ASSERT_TRUE(test::bekle([&] { return !u_->tasiniyor(); }, test::kWorkLimit));
    EXPECT_EQ(u_->tasimaDurumu().value_or(""), "Yeni model hazır; katalog taranıyor.");
    ASSERT_TRUE(test::bekle(
        [&] { return UygulamaTestKapisi::bosta(*u_) && u_->tarama().tur() == Tur::bitti; },
        test::kWorkLimit))
        << u_->taramaHatasi().value_or("").toStdString();
    EXPECT_EQ(u_->model(), "hizli");
    EXPECT_EQ(u_->aramaModeli(), "base");
}

TEST_F(UygulamaTasimaTest, AfterAFailedMoveResumeContinuesThePausedScan) {
    // The scan runs by itself once the first full scan is done.
    ASSERT_NO_FATAL_FAILURE(yarimTaranmis(true));
    u_->taramayaHazirlan();
    ASSERT_TRUE(test::bekle([&] { return u_->tarama().tur() == Tur::suruyor; }, test::kWorkLimit))
        << u_->taramaHatasi().value_or("").toStdString();

    etkilesim_->klasorler = {dolu()};
    const QString eski = u_->kayitYeriYolu();
    u_->kayitYeriniTasi();
    EXPECT_EQ(u_->tarama().tur(), Tur::duraklatildi);
    ASSERT_TRUE(test::bekle([&] { return !u_->tasiniyor(); }, test::kWorkLimit));
    bitmesiniBekle(*u_);
    EXPECT_TRUE(u_->tasimaDurumu().value_or("").startsWith("Taşınamadı: \u201cmodeller\u201d"))
        << u_->tasimaDurumu().value_or("").toStdString();
    EXPECT_EQ(u_->kayitYeriYolu(), eski);
    // Still paused, with the engine objects made again; nothing started by itself.
    EXPECT_EQ(u_->tarama().metin(), kDuraklatildi);
    EXPECT_FALSE(u_->taramaHatasi());
    ASSERT_NE(UygulamaTestKapisi::dizin(*u_), nullptr);
    const QJsonObject arama = ara();
    EXPECT_FALSE(arama.contains("hata")) << QJsonDocument(arama).toJson().toStdString();
    EXPECT_GE(arama.value("taranan").toInt(), kAdet / 2);

    u_->taramayiBaslat();
    EXPECT_EQ(u_->tarama().tur(), Tur::suruyor);
    bitmesiniBekle(*u_);
    EXPECT_EQ(u_->tarama().tur(), Tur::bitti) << u_->taramaHatasi().value_or("").toStdString();
    EXPECT_EQ(u_->taranmisSayisi(), kAdet);
    EXPECT_EQ(ara(true).value("taranan").toInt(), kAdet);
}

TEST_F(UygulamaTasimaTest, RequestsDuringASwitchOrMoveAreCarriedOutAtItsEnd) {
    enum class Is { switchFails, switchSucceeds, moveFails, moveSucceeds };
    enum class Istek { resume, retry, resumeThenPause };
    const struct {
        const char* ne;
        Is is;
        Istek istek;
        Tur sonra;           // the state once everything has ended
        qint64 taranmis;     // photos in the store in use then
        const char* arama;   // the search model then
    } durumlar[] = {
        {"switch fails, Resume", Is::switchFails, Istek::resume, Tur::bitti, kAdet, ""},
        {"switch fails, Resume then Pause", Is::switchFails, Istek::resumeThenPause,
         Tur::duraklatildi, kAdet / 2, ""},
        {"switch succeeds, retry", Is::switchSucceeds, Istek::retry, Tur::bitti, kAdet, "base"},
        {"move fails, retry", Is::moveFails, Istek::retry, Tur::hazir, kAdet / 2, ""},
        {"move fails, Resume", Is::moveFails, Istek::resume, Tur::bitti, kAdet, ""},
        {"move succeeds, Resume", Is::moveSucceeds, Istek::resume, Tur::bitti, kAdet, ""},
    };
    for (const auto& d : durumlar) {
        SCOPED_TRACE(d.ne);
        ASSERT_NO_FATAL_FAILURE(yarimTaranmis(false));
        test::ArsivSunucusu sunucu;
        etkilesim_->dugmeler = {0};
        switch (d.is) {
            case Is::switchFails:
            case Is::switchSucceeds:
                hizliModelSun(d.is == Is::switchSucceeds ? &sunucu : nullptr);
                u_->modeliDegistir();
                break;
            case Is::moveFails:
            case Is::moveSucceeds:
                etkilesim_->klasorler = {d.is == Is::moveFails
                                             ? dolu()
                                             : QString::fromStdString((dir_ / "yeni").string())};
                fs::remove_all(dir_ / "yeni");
                u_->kayitYeriniTasi();
                break;
        }
        ASSERT_TRUE(u_->tasiniyor());
        switch (d.istek) {
            case Istek::resume:
                u_->taramayiBaslat();
                break;
            case Istek::retry:
                u_->taramayiBaslat();  // superseded by the retry that follows
                u_->taramayaHazirlan();
                break;
            case Istek::resumeThenPause:
                u_->taramayiBaslat();
                u_->duraklat("Duraklatıldı");
                break;
        }
        EXPECT_EQ(u_->tarama().metin(), kDuraklatildi);
        ASSERT_TRUE(test::bekle([&] { return !u_->tasiniyor(); }, test::kWorkLimit));
        ASSERT_TRUE(test::bekle(
            [&] {
                return UygulamaTestKapisi::bosta(*u_) && u_->tarama().tur() == d.sonra &&
                       u_->taranmisSayisi() == d.taranmis;
            },
            test::kWorkLimit))
            << u_->tarama().metin().toStdString() << " " << u_->taranmisSayisi().value_or(-1) << " "
            << u_->taramaHatasi().value_or("").toStdString();
        EXPECT_FALSE(u_->taramaHatasi());
        EXPECT_EQ(u_->aramaModeli(), d.arama);
        const QJsonObject arama = ara();
        EXPECT_EQ(arama.value("taranan").toInt(), d.taranmis)
            << QJsonDocument(arama).toJson().toStdString();
    }
}

}  // namespace
}  // namespace sakvel
