// Model installation and switch with real parts: archives made from a tiny model, served
// by a local HTTP server, unpacked, placed and compiled; the published progress, the
// failures and what they leave behind, joined runs, and the switch's dialogue.
#include <gtest/gtest.h>

#include <QSettings>
#include <QSignalSpy>
#include <algorithm>
#include <filesystem>
#include <map>

#include "Platform/Model/testing/TinyModel.hpp"
#include "Platform/Zip/Zip.hpp"
#include "Platform/Zip/testing/ZipTesting.hpp"
#include "Platform/testing/TempFolder.hpp"
#include "Sakvel/Services/Indirici.hpp"
#include "Sakvel/Services/Lightroom.hpp"
#include "Sakvel/State/Uygulama.hpp"
#include "Sakvel/State/UygulamaIstek.hpp"
#include "Sakvel/testing/ArsivSunucusu.hpp"
#include "Sakvel/testing/Dosyalar.hpp"
#include "Sakvel/testing/KayitliEtkilesim.hpp"
#include "Sakvel/testing/TestOrtami.hpp"
#include "Sakvel/testing/UygulamaTestKapisi.hpp"
#include "SakvelCore/MetinModeli.hpp"

namespace sakvel {
namespace {

namespace fs = std::filesystem;
using test::ArsivSunucusu;

using test::icindekiler;
using test::oku;
using test::yaz;

// The zip of a folder's items (recursively), each name prefixed with `onEk`.
void klasoruArsivle(const fs::path& klasor, const fs::path& arsiv, const std::string& onEk = "",
                    bool lisans = true) {
    std::vector<platform::zip::Entry> girdiler;
    if (!onEk.empty()) girdiler.push_back({onEk, {}});
    std::vector<fs::path> yollar;
    for (const auto& e : fs::recursive_directory_iterator(klasor)) yollar.push_back(e.path());
    std::sort(yollar.begin(), yollar.end());
    for (const auto& y : yollar) {
        const std::string ad = fs::relative(y, klasor).generic_string();
        if (ad.starts_with(".") || (!lisans && ad == "MODEL_LISANSI.txt")) continue;
        const std::string tam = onEk.empty() ? ad : onEk + "/" + ad;
        girdiler.push_back({tam, fs::is_directory(y) ? fs::path{} : y, true});
    }
    platform::zip::write(girdiler, arsiv);
}

// One tiny model folder and its archives, made once for all tests.
struct Arsivler {
    platform::testing::TempFolder dir;
    fs::path model = dir / "model";
    fs::path tam = dir / "tam.zip";
    fs::path lisanssiz = dir / "lisanssiz.zip";
    fs::path altKlasorde = dir / "altklasor.zip";
    fs::path kacak = dir / "kacak.zip";
    fs::path kesik = dir / "kesik.zip";
    Arsivler() {
        platform::testing::writeTinyModelFolder(model);
        yaz(model / "MODEL_LISANSI.txt", "lisans v1");
        klasoruArsivle(model, tam);
        klasoruArsivle(model, lisanssiz, "", false);
        klasoruArsivle(model, altKlasorde, "sakvel-base-1");
        platform::testing::writeRawZip(
            kacak, {{"tokenizer.json", platform::testing::RawEntry::Kind::file, "{}"},
                    {"../kacak.txt", platform::testing::RawEntry::Kind::file, "x"}});
        const std::string butun = oku(tam);
        yaz(kesik, butun.substr(0, butun.size() * 2 / 3));
    }
};

const Arsivler& arsivler() {
    static const Arsivler a;
    return a;
}

Uygulama::ModelArsivi kayit(const fs::path& dosya, const QString& ad) {
    return {ad, static_cast<qint64>(fs::file_size(dosya)),
            Indirici::ozet(QString::fromStdString(dosya.string()))};
}

class UygulamaModelTest : public ::testing::Test {
protected:
    void SetUp() override {
        test::temizle();
        QSettings().setValue(QStringLiteral("dil"), QStringLiteral("en"));
        QSettings().setValue(QStringLiteral("modelAdresi"), sunucu_.adres() + "/m");
        QSettings().setValue(QStringLiteral("kayitYeri"), QString::fromStdString(kayit_.path()));
        QSettings().setValue(QStringLiteral("model"), QStringLiteral("hizli"));  // "base"
        arsiv("base", arsivler().tam);
        arsiv("so400m", arsivler().tam);
        etkilesim_ = std::make_shared<test::KayitliEtkilesim>();
        u_ = std::make_unique<Uygulama>(etkilesim_);
        QObject::connect(u_.get(), &Uygulama::indirmeDegisti,
                         [this] { indirmeler_.push_back(u_->indirme()); });
    }
    void TearDown() override {
        u_.reset();
        UygulamaTestKapisi::modelDosyalari(std::nullopt);
    }

    // Serves `dosya` as the archive of model `kimlik` and puts it in the table.
    void arsiv(const QString& kimlik, const fs::path& dosya) {
        const QString ad = "sakvel-" + kimlik + "-1.zip";
        sunucu_.dosyaEkle("/m/" + ad.toStdString(), dosya);
        tablo_[kimlik] = kayit(dosya, ad);
        UygulamaTestKapisi::modelDosyalari(tablo_);
    }
    int istekler(const QString& kimlik) const {
        return sunucu_.istekSayisi("/m/sakvel-" + kimlik.toStdString() + "-1.zip");
    }
    fs::path klasor(const char* kimlik = "base") const { return kayit_ / "modeller" / kimlik; }

    // Runs modeliIndir to its end: success or an error text. A success ends with the text
    // encoder's preload, which compiles into the model folder too.
    bool kur(std::function<void()> sonra = {}) {
        u_->modeliIndir(std::move(sonra));
        EXPECT_TRUE(
            test::bekle([&] { return u_->modelHazir() || u_->modelHatasi(); }, test::kWorkLimit));
        if (u_->modelHazir()) {
            EXPECT_TRUE(test::bekle([&] { return metin() != nullptr; }, test::kWorkLimit));
        }
        return u_->modelHazir();
    }
    const MetinModeli* metin() const {
        return UygulamaTestKapisi::istekAlanlari(*u_).metinModeli.get();
    }

    ArsivSunucusu sunucu_;
    platform::testing::TempFolder kayit_;
    std::map<QString, Uygulama::ModelArsivi> tablo_;
    std::shared_ptr<test::KayitliEtkilesim> etkilesim_;
    std::unique_ptr<Uygulama> u_;
    std::vector<double> indirmeler_;
};

TEST_F(UygulamaModelTest, FullInstallThenPartsPresent) {
    int sonra = 0;
    ASSERT_TRUE(kur([&] { ++sonra; })) << u_->modelHatasi().value_or("").toStdString();
    EXPECT_EQ(sonra, 1);
    // 0 → p × 0.85 … → 0.87 → 0.9 → 1.0 (0 is the starting value, so it makes no change).
    ASSERT_GE(indirmeler_.size(), 4u);
    const std::vector<double> son(indirmeler_.end() - 3, indirmeler_.end());
    EXPECT_EQ(son, (std::vector<double>{0.87, 0.9, 1.0}));
    const std::vector<double> indirme(indirmeler_.begin(), indirmeler_.end() - 3);
    EXPECT_TRUE(std::is_sorted(indirme.begin(), indirme.end()));
    EXPECT_DOUBLE_EQ(indirme.back(), 0.85);
    EXPECT_GT(indirme.front(), 0.0);

    // Five parts and the licence; nothing of the installation left over.
    for (const auto& p : Uygulama::modelParcalari())
        EXPECT_TRUE(fs::exists(klasor() / p.toStdString())) << p.toStdString();
    EXPECT_EQ(oku(klasor() / "MODEL_LISANSI.txt"), "lisans v1");
    EXPECT_FALSE(fs::exists(klasor() / "aciliyor"));
    EXPECT_FALSE(fs::exists(klasor() / "indiriliyor.zip"));
    EXPECT_TRUE(fs::exists(klasor() / "derlenmis" / "goruntu.mlmodelc"));
    // The text encoder loads from the installed folder.
    const MetinModeli metin(klasor(), klasor() / "derlenmis");
    EXPECT_EQ(metin.vektor("a cat").size(), 32u);
    EXPECT_EQ(istekler("base"), 1);

    // All parts present, nothing compiled: no download, 0 → 0.9 → 1.0, compiled again.
    fs::remove_all(klasor() / "derlenmis");
    indirmeler_.clear();
    ASSERT_TRUE(kur());
    EXPECT_EQ(indirmeler_, (std::vector<double>{0.0, 0.9, 1.0}));
    EXPECT_EQ(istekler("base"), 1);
    EXPECT_TRUE(fs::exists(klasor() / "derlenmis" / "goruntu.mlmodelc"));
}

TEST_F(UygulamaModelTest, OnlyTheTokenizerMissingReplacesEverything) {
    ASSERT_TRUE(kur());
    const int yuklemeler = UygulamaTestKapisi::istekAlanlari(*u_).metinYuklemeSayisi;
    // Marks in every part, the licence and the compiled model.
    yaz(klasor() / "goruntu.mlpackage" / "eski", "x");
    yaz(klasor() / "metin.mlpackage" / "eski", "x");
    yaz(klasor() / "tokenizer_config.json", "eski");
    yaz(klasor() / "special_tokens_map.json", "eski");
    yaz(klasor() / "MODEL_LISANSI.txt", "eski");
    yaz(klasor() / "derlenmis" / "eski", "x");
    fs::remove(klasor() / "tokenizer.json");

    ASSERT_TRUE(kur());
    EXPECT_EQ(istekler("base"), 2);
    EXPECT_FALSE(fs::exists(klasor() / "goruntu.mlpackage" / "eski"));
    EXPECT_FALSE(fs::exists(klasor() / "metin.mlpackage" / "eski"));
    EXPECT_EQ(oku(klasor() / "tokenizer_config.json"),
              oku(arsivler().model / "tokenizer_config.json"));
    EXPECT_EQ(oku(klasor() / "special_tokens_map.json"),
              oku(arsivler().model / "special_tokens_map.json"));
    EXPECT_TRUE(fs::exists(klasor() / "tokenizer.json"));
    EXPECT_EQ(oku(klasor() / "MODEL_LISANSI.txt"), "lisans v1");
    // The compiled model was made again from the new parts.
    EXPECT_FALSE(fs::exists(klasor() / "derlenmis" / "eski"));
    EXPECT_TRUE(fs::exists(klasor() / "derlenmis" / "goruntu.mlmodelc"));
    // The text encoder of the replaced parts was dropped and loaded anew.
    EXPECT_EQ(UygulamaTestKapisi::istekAlanlari(*u_).metinYuklemeSayisi, yuklemeler + 1);
}

TEST_F(UygulamaModelTest, ArchivesAndServersThatFail) {
    const std::string onEk = "Could not download the model: ";
    const std::string acilamadi = onEk + "Could not unpack the model file.";
    struct Durum {
        const char* ne;
        fs::path arsiv;    // empty: the server has no such file
        std::string hata;  // empty: success
    };
    const std::vector<Durum> durumlar{
        {"no licence", arsivler().lisanssiz, ""},
        {"parts in a subfolder", arsivler().altKlasorde,
         onEk + "\u201cgoruntu.mlpackage\u201d: The item could not be found (No such file or "
                "directory)."},
        {"an entry leading out", arsivler().kacak, acilamadi},
        {"truncated", arsivler().kesik, acilamadi},
        {"not on the server", {}, onEk + "The model server did not respond (404)."},
    };
    for (const auto& d : durumlar) {
        SCOPED_TRACE(d.ne);
        fs::remove_all(klasor());
        yaz(klasor() / "MODEL_LISANSI.txt", "onceki");
        if (d.arsiv.empty()) {
            tablo_["base"].dosya = "yok.zip";
            UygulamaTestKapisi::modelDosyalari(tablo_);
        } else {
            arsiv("base", d.arsiv);
        }
        const bool oldu = kur();
        if (d.hata.empty()) {
            EXPECT_TRUE(oldu) << u_->modelHatasi().value_or("").toStdString();
            // An archive without a licence leaves none.
            EXPECT_FALSE(fs::exists(klasor() / "MODEL_LISANSI.txt"));
        } else {
            ASSERT_FALSE(oldu);
            EXPECT_EQ(u_->modelHatasi().value_or("").toStdString(), d.hata);
            EXPECT_FALSE(u_->modelHazir());
            // What was there before the run is back; nothing of the run stays.
            EXPECT_EQ(oku(klasor() / "MODEL_LISANSI.txt"), "onceki");
        }
        EXPECT_FALSE(fs::exists(klasor() / "aciliyor"));
        EXPECT_FALSE(fs::exists(klasor() / "indiriliyor.zip"));
        EXPECT_FALSE(fs::exists(kayit_ / "modeller" / "kacak.txt"));
        EXPECT_FALSE(fs::exists(klasor() / "kacak.txt"));
    }
}

// A run that fails while downloading, unpacking or placing the parts leaves the storage
// folder exactly as it found it: the folders it made are gone, and a model folder that
// was there keeps its parts, its licence and its compiled model.
TEST_F(UygulamaModelTest, AFailedRunLeavesTheStorageFolderAsItWas) {
    const std::string tam = oku(arsivler().tam);
    sunucu_.ekle("/m/yarida.zip", tam, ArsivSunucusu::Tur::yarida);
    enum class Ariza { indirmeYarida, acma, yerlestirme };
    struct Durum {
        const char* ne;
        Ariza ariza;
        bool modelVardi;  // the model folder held an earlier installation
    };
    const Durum durumlar[] = {
        {"download cut midway, no model folder", Ariza::indirmeYarida, false},
        {"download cut midway, a model folder", Ariza::indirmeYarida, true},
        {"truncated archive, no model folder", Ariza::acma, false},
        {"truncated archive, a model folder", Ariza::acma, true},
        {"parts in a subfolder, no model folder", Ariza::yerlestirme, false},
        {"parts in a subfolder, a model folder", Ariza::yerlestirme, true},
    };
    for (const Durum& d : durumlar) {
        SCOPED_TRACE(d.ne);
        fs::remove_all(kayit_ / "modeller");
        yaz(kayit_ / "kataloglar" / "A" / "dizin.sqlite", "a");
        if (d.modelVardi) {
            arsiv("base", arsivler().tam);
            ASSERT_TRUE(kur()) << u_->modelHatasi().value_or("").toStdString();
            // One part missing, so the run downloads; the others marked.
            fs::remove(klasor() / "tokenizer.json");
            yaz(klasor() / "goruntu.mlpackage" / "eski", "x");
            yaz(klasor() / "MODEL_LISANSI.txt", "onceki");
        }
        const auto once = icindekiler(kayit_.path());
        switch (d.ariza) {
            case Ariza::indirmeYarida:
                tablo_["base"] = kayit(arsivler().tam, "yarida.zip");
                UygulamaTestKapisi::modelDosyalari(tablo_);
                break;
            case Ariza::acma:
                arsiv("base", arsivler().kesik);
                break;
            case Ariza::yerlestirme:
                arsiv("base", arsivler().altKlasorde);
                break;
        }
        ASSERT_FALSE(kur());
        EXPECT_TRUE(u_->modelHatasi().value_or("").startsWith("Could not download the model: "))
            << u_->modelHatasi().value_or("").toStdString();
        if (d.ariza == Ariza::indirmeYarida) {
            // It failed midway, not before the transfer began.
            EXPECT_GT(u_->indirme(), 0.0);
            EXPECT_LT(u_->indirme(), 0.85);
        }
        EXPECT_EQ(icindekiler(kayit_.path()), once);
    }
}

// The case a person met: switching to a model whose download fails leaves no empty
// model folder behind, and the model in use untouched.
TEST_F(UygulamaModelTest, AFailedSwitchLeavesNoModelFolder) {
    ASSERT_TRUE(kur());
    const auto once = icindekiler(kayit_.path());
    sunucu_.ekle("/m/yarida.zip", oku(arsivler().tam), ArsivSunucusu::Tur::yarida);
    tablo_["so400m"] = kayit(arsivler().tam, "yarida.zip");
    UygulamaTestKapisi::modelDosyalari(tablo_);
    etkilesim_->dugmeler = {0};
    u_->modeliDegistir();
    ASSERT_TRUE(test::bekle([&] { return !u_->tasiniyor(); }, test::kWorkLimit));
    EXPECT_EQ(u_->model(), "hizli");
    EXPECT_TRUE(u_->tasimaDurumu().value_or("").startsWith("Could not download the model: "))
        << u_->tasimaDurumu().value_or("").toStdString();
    EXPECT_FALSE(fs::exists(klasor("so400m")));
    EXPECT_EQ(icindekiler(kayit_.path()), once);
}

TEST_F(UygulamaModelTest, AnInvalidServerAddressEndsTheRun) {
    for (const char* adres : {"not a url", "ftp://example.org/m", "http://"}) {
        SCOPED_TRACE(adres);
        QSettings().setValue(QStringLiteral("modelAdresi"), QString::fromLatin1(adres));
        EXPECT_FALSE(kur());
        EXPECT_EQ(u_->modelHatasi().value_or(""),
                  "Could not download the model: The model server address is not valid.");
    }
    EXPECT_FALSE(fs::exists(klasor()));
}

TEST_F(UygulamaModelTest, CallsDuringARunJoinIt) {
    int birinci = 0;
    int ikinci = 0;
    u_->modeliIndir([&] { ++birinci; });
    u_->modeliIndir([&] { ++ikinci; });
    ASSERT_TRUE(
        test::bekle([&] { return u_->modelHazir() || u_->modelHatasi(); }, test::kWorkLimit));
    test::bekle([] { return false; }, 200);
    EXPECT_TRUE(u_->modelHazir());
    EXPECT_EQ(birinci, 1);
    EXPECT_EQ(ikinci, 1);
    EXPECT_EQ(istekler("base"), 1);
}

TEST_F(UygulamaModelTest, ARunForAModelSwitchedAwayPublishesNothing) {
    int sonra = 0;
    u_->modeliIndir([&] { ++sonra; });
    u_->setModel(QStringLiteral("iyi"));
    // The run for "base" still installs its model, but says nothing of it.
    ASSERT_TRUE(test::bekle([&] { return fs::exists(klasor() / "derlenmis" / "goruntu.mlmodelc"); },
                            test::kWorkLimit));
    test::bekle([] { return false; }, 300);
    EXPECT_FALSE(u_->modelHazir());
    EXPECT_FALSE(u_->modelHatasi());
    EXPECT_EQ(u_->indirme(), 0.0);
    EXPECT_EQ(sonra, 0);
}

TEST_F(UygulamaModelTest, SwitchAsksThenPausesInstallsAndRescans) {
    // The fast model's store was scanned to its end.
    u_->setIlkTaramaBitti(true);
    // Cancel: nothing changes.
    etkilesim_->dugmeler = {1};
    u_->modeliDegistir();
    ASSERT_EQ(etkilesim_->uyarilar.size(), 1u);
    EXPECT_EQ(etkilesim_->uyarilar[0].mesaj, "Switch to the Best results model?");
    EXPECT_EQ(etkilesim_->uyarilar[0].dugmeler, (QStringList{"Switch", "Cancel"}));
    EXPECT_EQ(etkilesim_->olaylar.front(), "one");
    EXPECT_EQ(u_->model(), "hizli");
    EXPECT_EQ(u_->aramaModeli(), "");
    EXPECT_FALSE(u_->tasiniyor());
    EXPECT_EQ(u_->tarama().tur(), TaramaDurumu::Tur::hazirlaniyor);

    // Switch: the old model stays the search model, the scan pauses, the new model installs.
    etkilesim_->dugmeler = {0};
    u_->modeliDegistir();
    EXPECT_EQ(u_->model(), "iyi");
    EXPECT_EQ(u_->aramaModeli(), "base");
    EXPECT_EQ(u_->tarama().tur(), TaramaDurumu::Tur::duraklatildi);
    EXPECT_EQ(u_->tarama().neden(), "Paused");
    EXPECT_TRUE(u_->tasiniyor());
    EXPECT_EQ(u_->tasimaDurumu().value_or(""), "Preparing the new model…");
    ASSERT_TRUE(test::bekle([&] { return !u_->tasiniyor(); }, test::kWorkLimit));
    EXPECT_TRUE(u_->modelHazir());
    EXPECT_EQ(u_->tasimaDurumu().value_or(""), "New model ready; scanning the catalog.");
    EXPECT_TRUE(u_->taramaSuruyordu());
    EXPECT_EQ(istekler("so400m"), 1);
    EXPECT_TRUE(fs::exists(klasor("so400m") / "derlenmis" / "goruntu.mlmodelc"));

    // Back to the fast model: a search model already set is kept; a failed switch ends
    // the move, shows why and puts the best model back.
    tablo_["base"].sha256 = QString(64, QLatin1Char('0'));
    UygulamaTestKapisi::modelDosyalari(tablo_);
    fs::remove_all(klasor("base"));
    u_->setTaramaSuruyordu(false);
    u_->modeliDegistir();
    EXPECT_EQ(etkilesim_->uyarilar.back().mesaj, "Switch to the Fast model?");
    EXPECT_EQ(u_->model(), "hizli");
    EXPECT_EQ(u_->aramaModeli(), "base");
    ASSERT_TRUE(test::bekle([&] { return !u_->tasiniyor(); }, test::kWorkLimit));
    EXPECT_EQ(u_->tasimaDurumu().value_or(""),
              "Could not download the model: The downloaded model file is damaged. Please try "
              "again.");
    EXPECT_EQ(u_->model(), "iyi");
    EXPECT_EQ(u_->aramaModeli(), "base");
    EXPECT_TRUE(u_->modelHazir());
    EXPECT_FALSE(u_->modelHatasi());
    EXPECT_FALSE(u_->taramaSuruyordu());
}

TEST_F(UygulamaModelTest, BeforeAFullScanTheSwitchNamesNoSearchModel) {
    // No store was scanned to its end: searches follow the current model, during the
    // switch and after it, whether it fails or succeeds.
    tablo_["so400m"].sha256 = QString(64, QLatin1Char('0'));
    UygulamaTestKapisi::modelDosyalari(tablo_);
    etkilesim_->dugmeler = {0, 0};
    u_->modeliDegistir();
    EXPECT_EQ(u_->aramaModeli(), "");
    ASSERT_TRUE(test::bekle([&] { return !u_->tasiniyor(); }, test::kWorkLimit));
    EXPECT_EQ(u_->model(), "hizli");
    EXPECT_EQ(u_->aramaModeli(), "");

    arsiv("so400m", arsivler().tam);
    u_->modeliDegistir();
    ASSERT_TRUE(test::bekle([&] { return !u_->tasiniyor(); }, test::kWorkLimit));
    EXPECT_EQ(u_->tasimaDurumu().value_or(""), "New model ready; scanning the catalog.");
    EXPECT_EQ(u_->model(), "iyi");
    EXPECT_EQ(u_->aramaModeli(), "");
}

TEST_F(UygulamaModelTest, TheObjectGoingEndsARunningDownload) {
    // A server that sends half the archive and then nothing.
    sunucu_.ekle("/m/durgun.zip", std::string(100000, 'x'), ArsivSunucusu::Tur::durgun);
    tablo_["base"] = {"durgun.zip", 100000, QString(64, QLatin1Char('0'))};
    UygulamaTestKapisi::modelDosyalari(tablo_);
    u_->modeliIndir();
    ASSERT_TRUE(test::bekle([&] { return sunucu_.istekSayisi("/m/durgun.zip") == 1; }));
    const auto once = std::chrono::steady_clock::now();
    u_.reset();  // waits for the run, which stops at once instead of after a minute
    EXPECT_LT(std::chrono::steady_clock::now() - once, std::chrono::seconds(30));  // half of it
    EXPECT_FALSE(fs::exists(klasor() / "indiriliyor.zip"));
    u_ = std::make_unique<Uygulama>(etkilesim_);
}

TEST_F(UygulamaModelTest, StartUpChecksTheModelOnceSetupIsDone) {
    // First launch: no check.
    u_->baslat();
    test::bekle([] { return false; }, 200);
    EXPECT_EQ(istekler("base"), 0);
    EXPECT_FALSE(u_->modelHazir());
    // Later launch: the model is installed and prepared without being asked.
    u_.reset();
    QSettings().setValue(QStringLiteral("kurulumBitti"), true);
    u_ = std::make_unique<Uygulama>(etkilesim_);
    u_->baslat();
    EXPECT_EQ(u_->adim(), 6);
    ASSERT_TRUE(
        test::bekle([&] { return u_->modelHazir() || u_->modelHatasi(); }, test::kWorkLimit));
    EXPECT_TRUE(u_->modelHazir());
    EXPECT_EQ(istekler("base"), 1);
}

// A scan prepared while the model's run is under way (at start-up it checks the model;
// here it downloads it) waits for the run's end instead of loading parts that are not in
// place yet, says what it waits for, then prepares and goes on with the remembered scan.
// A run for a model switched away from meanwhile still lets the waiting preparation go.
TEST_F(UygulamaModelTest, APreparationDuringARunWaitsForItsEnd) {
    // Catalog "A" of two photos whose files are gone (each is stored as unreadable),
    // its scan remembered as running.
    const QString katalog = Lightroom::listeler() + "/A";
    yaz(katalog.toStdString() + "/liste.jsonl",
        "{\"uuid\":\"a\",\"yol\":\"/yok/a.jpg\",\"bicim\":\"JPG\",\"sanal\":false}\n"
        "{\"uuid\":\"b\",\"yol\":\"/yok/b.jpg\",\"bicim\":\"JPG\",\"sanal\":false}\n");
    yaz(katalog.toStdString() + "/liste.json",
        R"({"katalog":"/Users/f/A.lrcat","toplam":2,"asil":2,"sanal":0,"video":0})");
    QSettings().setValue(QStringLiteral("kurulumBitti"), true);
    QSettings().setValue(QStringLiteral("aktifKatalog"), QStringLiteral("A"));
    std::vector<std::string> beklemeler;
    QObject::connect(u_.get(), &Uygulama::hazirlikBeklemesiDegisti, [&] {
        const auto& b = u_->hazirlikBeklemesi();
        beklemeler.push_back(!b ? "yok" : b->neden == HazirlikBeklemesi::Neden::model ? "model"
                                                                                       : "dizin");
    });

    for (const bool degisti : {false, true}) {
        SCOPED_TRACE(degisti ? "model switched away during the run" : "the run's own model");
        beklemeler.clear();
        fs::remove_all(klasor());
        QSettings().setValue(QStringLiteral("model"), QStringLiteral("hizli"));
        u_->setTaramaSuruyordu(true);
        u_->modeliIndir();
        u_->taramayaHazirlan();
        EXPECT_EQ(beklemeler, std::vector<std::string>{"model"});
        if (degisti) u_->setModel(QStringLiteral("iyi"));
        ASSERT_TRUE(test::bekle(
            [&] {
                return UygulamaTestKapisi::bosta(*u_) &&
                       (u_->taramaHatasi() || u_->tarama().tur() == TaramaDurumu::Tur::bitti);
            },
            test::kWorkLimit));
        EXPECT_FALSE(u_->taramaHatasi()) << u_->taramaHatasi().value_or("").toStdString();
        EXPECT_EQ(beklemeler, (std::vector<std::string>{"model", "yok"}));
        EXPECT_FALSE(u_->taramaSuruyordu());
    }
}

// A model switch while a preparation waits for the model's run lets go of that preparation
// at once (it read nothing yet; the switch prepares again when it ends) rather than
// waiting for the old run's end; the switch then scans into the new model's store.
TEST_F(UygulamaModelTest, ASwitchLetsGoOfAPreparationWaitingForARun) {
    const QString katalog = Lightroom::listeler() + "/A";
    yaz(katalog.toStdString() + "/liste.jsonl",
        "{\"uuid\":\"a\",\"yol\":\"/yok/a.jpg\",\"bicim\":\"JPG\",\"sanal\":false}\n");
    yaz(katalog.toStdString() + "/liste.json",
        R"({"katalog":"/Users/f/A.lrcat","toplam":1,"asil":1,"sanal":0,"video":0})");
    QSettings().setValue(QStringLiteral("kurulumBitti"), true);
    QSettings().setValue(QStringLiteral("aktifKatalog"), QStringLiteral("A"));
    QSettings().setValue(QStringLiteral("taramaSuruyordu"), true);
    u_->modeliIndir();
    u_->taramayaHazirlan();
    ASSERT_TRUE(u_->hazirlikBeklemesi());
    etkilesim_->dugmeler = {0};
    u_->modeliDegistir();
    EXPECT_TRUE(UygulamaTestKapisi::bosta(*u_));
    EXPECT_FALSE(u_->hazirlikBeklemesi());
    ASSERT_TRUE(test::bekle(
        [&] {
            return !u_->tasiniyor() && UygulamaTestKapisi::bosta(*u_) &&
                   (u_->taramaHatasi() || u_->tarama().tur() == TaramaDurumu::Tur::bitti);
        },
        test::kWorkLimit));
    test::bekle([] { return false; }, 300);
    EXPECT_FALSE(u_->taramaHatasi()) << u_->taramaHatasi().value_or("").toStdString();
    EXPECT_EQ(u_->modelKimligi(), "so400m");
    EXPECT_EQ(u_->tarama().tur(), TaramaDurumu::Tur::bitti);
}

TEST_F(UygulamaModelTest, NamesAndTables) {
    const struct {
        const char* dil;
        const char* model;
        const char* ad;
    } adlar[] = {{"en", "hizli", "Fast and light"},
                 {"en", "iyi", "Best results"},
                 {"tr", "hizli", "Hızlı ve hafif"},
                 {"tr", "Hizli", "En iyi sonuç"}};
    for (const auto& a : adlar) {
        u_->setDil(QString::fromLatin1(a.dil));
        u_->setModel(QString::fromLatin1(a.model));
        EXPECT_EQ(u_->modelAdi().toStdString(), a.ad);
    }
    EXPECT_EQ(Uygulama::modelParcalari(),
              (QStringList{"goruntu.mlpackage", "metin.mlpackage", "tokenizer.json",
                           "tokenizer_config.json", "special_tokens_map.json"}));
    // The published table: both archives, their sizes, and a digest of 64 lower-case digits.
    UygulamaTestKapisi::modelDosyalari(std::nullopt);
    const auto& tablo = Uygulama::modelDosyalari();
    ASSERT_EQ(tablo.size(), 2u);
    EXPECT_EQ(tablo.at("so400m").dosya, "sakvel-so400m-1.zip");
    EXPECT_EQ(tablo.at("so400m").boyut, 2115739608);
    EXPECT_EQ(tablo.at("base").dosya, "sakvel-base-1.zip");
    EXPECT_EQ(tablo.at("base").boyut, 706888471);
    for (const auto& [kimlik, a] : tablo) {
        EXPECT_EQ(a.sha256.size(), 64);
        EXPECT_EQ(a.sha256, a.sha256.toLower());
    }
}

}  // namespace
}  // namespace sakvel
