// Disks that refuse: a storage move and a model switch meet a read-only disk and a full
// one, in both languages. The state object publishes what happened in the application's
// words with the system's own description after them, the settings window shows that
// text whole, the storage folder is exactly as before (a failed model download takes
// back every folder it made), and the buttons work again afterwards.
//
// The disks are small tmpfs mounts in this process's private mount namespace
// (OzelAlan.hpp); where the machine does not allow one, the tests skip with the reason.
#include <gtest/gtest.h>

#include <QSettings>
#include <QTest>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>

#include "Platform/Model/testing/TinyModel.hpp"
#include "Platform/System/FakeSystem.hpp"
#include "Platform/Zip/Zip.hpp"
#include "Platform/testing/TempFolder.hpp"
#include "Sakvel/Services/Indirici.hpp"
#include "Sakvel/Ui/Ayarlar/AyarlarPenceresi.hpp"
#include "Sakvel/Ui/Ayarlar/AyarlarPenceresiParcalari.hpp"
#include "Sakvel/Ui/Ortak/Dugme.hpp"
#include "Sakvel/Ui/tests/ArayuzTesti.hpp"
#include "Sakvel/Ui/tests/doludisk/OzelAlan.hpp"
#include "Sakvel/testing/ArsivSunucusu.hpp"
#include "Sakvel/testing/Dosyalar.hpp"
#include "Sakvel/testing/KayitliEtkilesim.hpp"
#include "Sakvel/testing/TestOrtami.hpp"

namespace sakvel {
namespace {

namespace fs = std::filesystem;
using K = UygulamaTestKapisi;
using Sekme = AyarlarPenceresi::Sekme;
using test::olaylariIsle;

using test::icindekiler;
using test::oku;
using test::yaz;

QString q(const fs::path& p) {
    return QString::fromStdString(p.string());
}

// The system's own description of an error number.
QString sistem(int kod) {
    return QString::fromLocal8Bit(std::strerror(kod));
}

// The two refusals, each with the application's sentence in both languages.
struct Ret {
    const char* ad;
    bool saltOkunur;  // else full
    int kod;
    const char* en;
    const char* tr;
};
constexpr Ret kRetler[] = {
    {"read-only", true, EROFS, "The disk is read-only", "Disk salt okunur"},
    {"full", false, ENOSPC, "There is not enough free space on the disk",
     "Diskte yeterli boş yer yok"},
};

class DiskHatalariTesti : public test::ArayuzTesti {
protected:
    void SetUp() override {
        if (const auto neden = test::ozelAlanYok()) GTEST_SKIP() << *neden;
        ArayuzTesti::SetUp();
        etkilesim_ = std::make_shared<test::KayitliEtkilesim>();
        u = std::make_unique<Uygulama>(etkilesim_);
        u->setDil(QStringLiteral("en"));
        auto sahte = std::make_unique<platform::FakeSystem>();
        sahte->available = 512'400'000'000ull;
        sahte->setPower(std::string(platform::kAcPower));
        onceki_ = platform::setSystem(std::move(sahte));
        kurulu_ = true;
    }

    void TearDown() override {
        if (!kurulu_) return;
        if (u) test::bekle([this] { return K::bosta(*u) && !u->tasiniyor(); }, test::kWorkLimit);
        pencere_.reset();
        ArayuzTesti::TearDown();
        K::modelDosyalari(std::nullopt);
        for (auto it = baglilar_.rbegin(); it != baglilar_.rend(); ++it) test::ayir(*it);
        platform::setSystem(std::move(onceki_));
    }

    // A small disk at `yer`: read-only (holding what `doldur` wrote first), or full up to
    // `bos` free bytes.
    void disk(const fs::path& yer, bool saltOkunur, std::uint64_t bos,
              const std::function<void()>& doldur = {}) {
        const auto neden = test::tmpfsBagla(yer, "size=4m,mode=0755");
        ASSERT_FALSE(neden) << *neden;
        baglilar_.push_back(yer);
        if (doldur) doldur();
        if (saltOkunur) {
            const auto ro = test::saltOkunurYap(yer);
            ASSERT_FALSE(ro) << *ro;
        } else {
            ASSERT_TRUE(test::doldur(yer / "dolgu", bos)) << "the filler did not fit";
        }
    }

    // The settings window on the Model & Disk tab: its visible texts, after a screenshot
    // whose checks fail on a text that does not fit.
    QStringList ayarlarda(const QString& ekran) {
        pencere_ = std::make_unique<AyarlarPenceresi>(*u);
        pencere_->sekmeSec(Sekme::modelVeDisk);
        pencere_->show();
        olaylariIsle();
        test::ekranGoruntusu(pencere_.get(), ekran, pencere_->size());
        return test::gorunenYazilar(pencere_->sayfa(Sekme::modelVeDisk));
    }
    void bas(const QString& metin) {
        Dugme* d = test::dugme(pencere_->sayfa(Sekme::modelVeDisk), metin);
        ASSERT_NE(d, nullptr) << metin.toStdString();
        QTest::mouseClick(d, Qt::LeftButton);
        olaylariIsle();
    }

    platform::testing::TempFolder klasor_;
    std::shared_ptr<test::KayitliEtkilesim> etkilesim_;
    std::unique_ptr<AyarlarPenceresi> pencere_;
    std::vector<fs::path> baglilar_;
    std::unique_ptr<platform::System> onceki_;
    bool kurulu_ = false;
};

// A move onto a read-only disk and onto a full one: "Could not move: " / "Taşınamadı: ",
// the item, and what happened in the window's language with the system's words after it;
// the storage folder stays whole and in use, the chosen disk holds nothing of it, and
// once the full disk has room the same button moves everything.
TEST_F(DiskHatalariTesti, TasimaUygulamaninSozleriyleSoylenir) {
    const fs::path kayit = klasor_ / "kayit";
    yaz(kayit / "modeller/base/tokenizer.json", std::string(64 * 1024, 'm'));
    yaz(kayit / "kataloglar/A/dizin.sqlite", "a");
    u->setKayitYeriYolu(q(kayit));
    const auto once = icindekiler(kayit);
    for (const Ret& r : kRetler) {
        const fs::path hedef = klasor_ / r.ad;
        ASSERT_NO_FATAL_FAILURE(disk(hedef, r.saltOkunur, 0));
        const auto hedefOnce = icindekiler(hedef);
        for (const char* dil : {"en", "tr"}) {
            SCOPED_TRACE(std::string(r.ad) + " " + dil);
            const bool en = std::string(dil) == "en";
            u->setDil(QString::fromLatin1(dil));
            etkilesim_->klasorler = {q(hedef)};
            u->kayitYeriniTasi();
            ASSERT_TRUE(test::bekle([&] { return !u->tasiniyor(); }, test::kWorkLimit));
            const QString beklenen =
                (en ? QStringLiteral("Could not move: ") : QStringLiteral("Taşınamadı: ")) +
                "\u201cmodeller\u201d: " + QString::fromUtf8(en ? r.en : r.tr) + " (" +
                sistem(r.kod) + ").";
            EXPECT_EQ(u->tasimaDurumu().value_or(""), beklenen);
            EXPECT_EQ(u->kayitYeriYolu(), q(kayit));
            EXPECT_EQ(icindekiler(kayit), once);
            EXPECT_EQ(icindekiler(hedef), hedefOnce) << "a half copy stayed";
            EXPECT_EQ(u->tarama().tur(), TaramaDurumu::Tur::duraklatildi);

            const QStringList yazilar = ayarlarda(
                QStringLiteral("ayarlar-tasinamadi-%1-%2").arg(r.ad, QString::fromLatin1(dil)));
            EXPECT_TRUE(yazilar.contains(beklenen)) << yazilar.join(" | ").toStdString();
            // The English of the system only inside the brackets.
            EXPECT_FALSE(beklenen.section(" (", 0, 0).contains(sistem(r.kod)));
            EXPECT_TRUE(pencere_->findChild<Dugme*>("kayitYeriniTasi")->isEnabled());
            EXPECT_TRUE(pencere_->findChild<Dugme*>("modeliDegistir")->isEnabled());
        }
    }

    // Room on the full disk: the same button now moves the storage folder there.
    fs::remove(klasor_ / "full" / "dolgu");
    etkilesim_->klasorler = {q(klasor_ / "full")};
    u->setDil(QStringLiteral("en"));
    ayarlarda(QStringLiteral("ayarlar-tasindi-en"));
    bas(QStringLiteral("Move to another disk…"));
    ASSERT_TRUE(test::bekle([&] { return !u->tasiniyor(); }, test::kWorkLimit));
    EXPECT_EQ(u->tasimaDurumu().value_or(""), "Moved.");
    EXPECT_EQ(u->kayitYeriYolu(), q(klasor_ / "full"));
    EXPECT_EQ(oku(klasor_ / "full/kataloglar/A/dizin.sqlite"), "a");
}

// A model switch whose model folder lies on a read-only disk, or on a full one (too full
// for the download, or for its unpacking): the switch says why in the window's language,
// the model in use stays, and the storage folder is exactly as before, without the new
// model's folder.
TEST_F(DiskHatalariTesti, ModelGecisiUygulamaninSozleriyleSoylenirVeIzBirakmaz) {
    // The new model's archive, served locally.
    const fs::path model = klasor_ / "model";
    platform::testing::writeTinyModelFolder(model);
    std::vector<platform::zip::Entry> girdiler;
    for (const auto& e : fs::recursive_directory_iterator(model))
        girdiler.push_back({fs::relative(e.path(), model).generic_string(),
                            e.is_directory() ? fs::path{} : e.path(), true});
    std::sort(girdiler.begin(), girdiler.end(),
              [](const auto& a, const auto& b) { return a.name < b.name; });
    const fs::path zip = klasor_ / "so400m.zip";
    const std::uint64_t boyut = platform::zip::write(girdiler, zip);
    test::ArsivSunucusu sunucu;
    sunucu.dosyaEkle("/m/sakvel-so400m-1.zip", zip);
    K::modelDosyalari(std::map<QString, Uygulama::ModelArsivi>{
        {QStringLiteral("so400m"),
         {QStringLiteral("sakvel-so400m-1.zip"), static_cast<qint64>(boyut),
          Indirici::ozet(q(zip))}}});
    QSettings().setValue(QStringLiteral("modelAdresi"), sunucu.adres() + "/m");

    const QString onEkEn = QStringLiteral("Could not download the model: ");
    const QString onEkTr = QStringLiteral("Model indirilemedi: ");
    struct Durum {
        const char* ad;
        bool saltOkunur;
        std::uint64_t bos;  // free bytes on the full disk
        int kod;
        // What follows the prefix, in English and Turkish.
        QString en, tr;
    };
    const auto cumle = [](int kod, const char* metin) {
        return QString::fromUtf8(metin) + " (" + sistem(kod) + ").";
    };
    const Durum durumlar[] = {
        {"read-only", true, 0, EROFS, "\u201cso400m\u201d: " + cumle(EROFS, kRetler[0].en),
         "\u201cso400m\u201d: " + cumle(EROFS, kRetler[0].tr)},
        {"full-download", false, boyut / 2, ENOSPC, cumle(ENOSPC, kRetler[1].en),
         cumle(ENOSPC, kRetler[1].tr)},
        // Room for the archive, not for its parts beside it.
        {"full-unpack", false, boyut + boyut / 2, ENOSPC,
         "Could not unpack the model file. " + cumle(ENOSPC, kRetler[1].en),
         "Model dosyası açılamadı. " + cumle(ENOSPC, kRetler[1].tr)},
    };
    for (const Durum& d : durumlar) {
        const fs::path kayit = klasor_ / d.ad;
        // The fast model in use, installed on the small disk.
        ASSERT_NO_FATAL_FAILURE(disk(kayit, d.saltOkunur, d.bos, [&] {
            platform::testing::writeTinyModelFolder(kayit / "modeller" / "base");
            yaz(kayit / "kataloglar/A/dizin.sqlite", "a");
        }));
        u->setKayitYeriYolu(q(kayit));
        u->setModel(QStringLiteral("hizli"));
        const auto once = icindekiler(kayit);
        for (const char* dil : {"en", "tr"}) {
            SCOPED_TRACE(std::string(d.ad) + " " + dil);
            const bool en = std::string(dil) == "en";
            u->setDil(QString::fromLatin1(dil));
            etkilesim_->dugmeler = {0};
            u->modeliDegistir();
            ASSERT_TRUE(test::bekle([&] { return !u->tasiniyor(); }, test::kWorkLimit));
            const QString beklenen = en ? onEkEn + d.en : onEkTr + d.tr;
            EXPECT_EQ(u->tasimaDurumu().value_or(""), beklenen);
            EXPECT_EQ(u->model(), "hizli");
            EXPECT_EQ(icindekiler(kayit), once);
            EXPECT_FALSE(fs::exists(kayit / "modeller" / "so400m"));

            const QStringList yazilar =
                ayarlarda(QStringLiteral("ayarlar-model-indirilemedi-%1-%2")
                              .arg(QString::fromLatin1(d.ad), QString::fromLatin1(dil)));
            EXPECT_TRUE(yazilar.contains(beklenen)) << yazilar.join(" | ").toStdString();
            EXPECT_TRUE(pencere_->findChild<Dugme*>("modeliDegistir")->isEnabled());
        }
    }
    EXPECT_EQ(sunucu.istekSayisi("/m/sakvel-so400m-1.zip"), 4);  // the full disks' runs
}

}  // namespace
}  // namespace sakvel
