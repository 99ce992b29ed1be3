// Catalog decisions and catalog changes: reading the decisions setting, its exact text
// after each writer, the question for a new catalog, and the index a moved catalog
// takes over.
#include <gtest/gtest.h>

#include <QSettings>
#include <QTemporaryDir>

#include "Sakvel/Services/Dil.hpp"
#include "Sakvel/State/Uygulama.hpp"
#include "Sakvel/State/tests/KatalogOrnegi.hpp"
#include "Sakvel/testing/KayitliEtkilesim.hpp"
#include "Sakvel/testing/TestOrtami.hpp"
#include "Sakvel/testing/UygulamaTestKapisi.hpp"

namespace sakvel {
namespace {

using Kapi = UygulamaTestKapisi;

QString listeKlasoru(const QString& kimlik) {
    return Lightroom::listeler() + "/" + kimlik;
}

Lightroom::Katalog katalog(const QString& kimlik, std::int64_t asil = 10,
                           const QString& dosya = "/Fotograflar/Ana.lrcat") {
    return Lightroom::Katalog{listeKlasoru(kimlik), Lightroom::Ozet{dosya, asil + 1, asil, 1, 0},
                              QDateTime::currentDateTimeUtc()};
}

class UygulamaKatalogTest : public ::testing::Test {
protected:
    void SetUp() override {
        test::temizle();
        Dil::tercihKaynagi([] { return QStringList{"tr-TR"}; });
        etkilesim_ = std::make_shared<test::KayitliEtkilesim>();
        u_ = std::make_unique<Uygulama>(etkilesim_);
        Kapi::hazirlan(*u_, [this] { ++hazirlanma_; });
    }
    void TearDown() override { Dil::tercihKaynagi({}); }

    // Runs yeniKatalog and waits until it has handled the catalog.
    void yeniKatalog(const Lightroom::Katalog& k) {
        bool bitti = false;
        u_->yeniKatalog(k, [&bitti] { bitti = true; });
        ASSERT_TRUE(test::bekle([&] { return bitti; }));
    }
    std::optional<QString> tasinmis(const Lightroom::Katalog& k) {
        std::optional<std::optional<QString>> sonuc;
        Kapi::tasinmisKatalog(*u_, k, [&sonuc](std::optional<QString> s) { sonuc = s; });
        EXPECT_TRUE(test::bekle([&] { return sonuc.has_value(); }));
        return sonuc.value_or(std::nullopt);
    }

    std::shared_ptr<test::KayitliEtkilesim> etkilesim_;
    std::unique_ptr<Uygulama> u_;
    int hazirlanma_ = 0;
};

TEST_F(UygulamaKatalogTest, KararOkuma) {
    struct Satir {
        const char* ayar;
        const char* kimlik;
        std::optional<bool> karar;
    };
    const Satir satirlar[] = {
        {"", "A", std::nullopt},
        {";A=1;", "A", true},
        {"A=0;A=1;", "A", false},  // the first entry counts
        {"AB=1;", "A", std::nullopt},
        {";;B=0;;A=1", "A", true},
        {"A=yes;", "A", false},
        {"A=;", "A", false},
        {"A=1;", "a", std::nullopt},
        // Ids the setting cannot hold never have a decision.
        {"a;b=1;", "a;b", std::nullopt},
        {"x=y=1;", "x=y", std::nullopt},
        {"=1;", "", std::nullopt},
    };
    for (const Satir& s : satirlar) {
        u_->setKatalogKararlari(s.ayar);
        EXPECT_EQ(u_->katalogKarari(s.kimlik), s.karar) << s.ayar << " " << s.kimlik;
    }
    // Without a decision, only the active catalog counts as scanned.
    u_->setKatalogKararlari("");
    EXPECT_FALSE(u_->katalogTaraniyor("A"));
    u_->setKatalog(katalog("A"));
    EXPECT_TRUE(u_->katalogTaraniyor("A"));
    EXPECT_FALSE(u_->katalogTaraniyor("B"));
    u_->setKatalogKararlari("A=0;B=1;");
    EXPECT_FALSE(u_->katalogTaraniyor("A"));
    EXPECT_TRUE(u_->katalogTaraniyor("B"));
}

TEST_F(UygulamaKatalogTest, AyarinMetniHerYazicidanSonra) {
    // B's photos are indexed nowhere else: it is asked about, and answered "No".
    test::listeYaz(listeKlasoru("B"), {test::kare("b0", 1)}, 1);
    etkilesim_->dugmeler = {1};

    u_->katalogTaramasiniDegistir(katalog("A"));
    EXPECT_EQ(QSettings().value("katalogKararlari").toString(), ";A=1;");
    EXPECT_EQ(u_->katalog()->kimlik(), "A");
    EXPECT_EQ(hazirlanma_, 1);

    yeniKatalog(katalog("B"));
    EXPECT_EQ(QSettings().value("katalogKararlari").toString(), ";A=1;B=0;");
    EXPECT_EQ(u_->katalog()->kimlik(), "A");  // "No" leaves the active catalog
    EXPECT_EQ(hazirlanma_, 1);

    // A scan of A runs; switching A off pauses it.
    Kapi::tarama(*u_, TaramaDurumu::suruyor());
    u_->katalogTaramasiniDegistir(katalog("A"));
    EXPECT_EQ(QSettings().value("katalogKararlari").toString(), "B=0;A=0;");
    EXPECT_EQ(u_->tarama().tur(), TaramaDurumu::Tur::duraklatildi);
    EXPECT_EQ(u_->tarama().neden(), "Duraklatıldı");
    EXPECT_EQ(hazirlanma_, 1);

    // B said no: opened again later, it is not asked about again.
    yeniKatalog(katalog("B"));
    EXPECT_EQ(etkilesim_->uyarilar.size(), 1u);

    // [A=0;A=1;]: A is off, so switching it removes both entries and switches it on.
    u_->setKatalogKararlari("A=0;A=1;");
    u_->katalogTaramasiniDegistir(katalog("A"));
    EXPECT_EQ(u_->katalogKararlari(), ";A=1;");

    // Switching on another catalog while a scan runs pauses that scan first.
    Kapi::tarama(*u_, TaramaDurumu::suruyor());
    u_->katalogTaramasiniDegistir(katalog("C"));
    EXPECT_EQ(u_->tarama().tur(), TaramaDurumu::Tur::duraklatildi);
    EXPECT_EQ(u_->katalog()->kimlik(), "C");
    EXPECT_EQ(u_->katalogKararlari(), "A=1;C=1;");
}

TEST_F(UygulamaKatalogTest, YeniKatalogSorusu) {
    QSettings().setValue("dil", "en");
    test::listeYaz(listeKlasoru("B"), {test::kare("b0", 1)}, 1234);
    u_->setKatalog(katalog("A"));
    u_->setKatalogKararlari("A=1");  // edited by hand, without the final ";"
    etkilesim_->dugmeler = {0};
    yeniKatalog(katalog("B", 1234, "/Volumes/Arsiv/Dugunler 2024.lrcat"));

    ASSERT_EQ(etkilesim_->olaylar, (std::vector<std::string>{"one", "uyari"}));
    const Uyari& uyari = etkilesim_->uyarilar.front();
    EXPECT_EQ(uyari.mesaj, "New catalog: Dugunler 2024.lrcat");
    EXPECT_EQ(uyari.bilgi,
              "You opened another catalog in Lightroom (1,234 photos). Should Sakvel scan this "
              "catalog too? Each scanned catalog is searched separately; you can change this "
              "later.");
    EXPECT_EQ(uyari.dugmeler, (QStringList{"Yes, scan", "No"}));
    EXPECT_EQ(u_->katalogKararlari(), "A=1;B=1;");
    EXPECT_EQ(u_->katalog()->kimlik(), "B");
    EXPECT_EQ(hazirlanma_, 1);

    // Turkish, and a decision already stored: no question.
    QSettings().setValue("dil", "tr");
    test::listeYaz(listeKlasoru("C"), {test::kare("c0", 1)}, 5);
    etkilesim_->dugmeler = {1};
    yeniKatalog(katalog("C", 1234));
    EXPECT_EQ(etkilesim_->uyarilar.back().mesaj, "Yeni katalog: Ana.lrcat");
    EXPECT_TRUE(etkilesim_->uyarilar.back().bilgi.startsWith(
        "Lightroom'da başka bir katalog açtınız (1.234 kare). Sakvel bu kataloğu da tarasın mı?"));
    EXPECT_EQ(etkilesim_->uyarilar.back().dugmeler, (QStringList{"Evet, tara", "Hayır"}));
    EXPECT_EQ(u_->katalogKararlari(), "A=1;B=1;C=0;");
    yeniKatalog(katalog("B"));
    EXPECT_EQ(etkilesim_->uyarilar.size(), 2u);
    EXPECT_EQ(hazirlanma_, 2);  // B is on: prepared without a question

    // An id the setting cannot hold is asked about once in a run and never written.
    test::listeYaz(listeKlasoru("D;x=1"), {test::kare("d0", 1)}, 5);
    etkilesim_->dugmeler = {1};
    yeniKatalog(katalog("D;x=1"));
    yeniKatalog(katalog("D;x=1"));
    EXPECT_EQ(etkilesim_->uyarilar.size(), 3u);
    EXPECT_EQ(u_->katalogKararlari(), "A=1;B=1;C=0;");
}

TEST_F(UygulamaKatalogTest, TasinmisKatalogDiziniAlir) {
    // The storage folder lies outside the support folder, so the new id's index folder
    // does not exist yet.
    QTemporaryDir depo;
    u_->setKayitYeriYolu(depo.path());
    const QString kok = depo.path() + "/kataloglar";
    const auto kareler = [](int n, const char* on) {
        std::vector<Kare> l;
        for (int i = 0; i < n; ++i) l.push_back(test::kare(on + std::to_string(i), i + 1));
        return l;
    };
    // The store of "Eski" holds `kayitli` of the new list's first 500 photos.
    const auto eskiDizin = [&](int kayitli, const std::string& model = "so400m",
                               const QString& ad = "Eski") {
        QDir(kok + "/" + ad).removeRecursively();
        std::vector<std::pair<Kare, Dizin::Sonuc>> satirlar;
        for (const Kare& k : kareler(kayitli, "f"))
            satirlar.emplace_back(k, Dizin::Sonuc::tamam(test::birimVektor(1)));
        satirlar.emplace_back(test::kare("baska", 1), Dizin::Sonuc::hata("Dosya bulunamadı"));
        test::dizinYaz(kok + "/" + ad + "/dizin.sqlite", model, satirlar);
    };
    test::listeYaz(listeKlasoru("Yeni"), kareler(600, "f"), 600);

    struct Satir {
        const char* ne;
        std::function<void()> hazirla;
        std::optional<QString> beklenen;
    };
    const Satir satirlar[] = {
        {"449 of 500", [&] { eskiDizin(449); }, std::nullopt},
        {"450 of 500", [&] { eskiDizin(450); }, "Eski"},
        {"a store of another model", [&] { eskiDizin(500, "base"); }, std::nullopt},
        // The plug-in never removes an old catalog's folder: a catalog upgraded to a new
        // file leaves its photo list behind, and is still recognised.
        {"the old catalog's folder still holds its photo list",
         [&] {
             eskiDizin(500);
             test::listeYaz(listeKlasoru("Eski"), kareler(600, "f"), 600);
         },
         "Eski"},
        {"3 photos, all indexed elsewhere",
         [&] { test::listeYaz(listeKlasoru("Yeni"), kareler(3, "f"), 3); }, "Eski"},
    };
    for (const Satir& s : satirlar) {
        SCOPED_TRACE(s.ne);
        s.hazirla();
        EXPECT_EQ(tasinmis(katalog("Yeni")), s.beklenen);
    }

    // The moved catalog takes the old index folder's place (the old catalog's photo list
    // still there): no question, no decision.
    ASSERT_TRUE(QFileInfo::exists(listeKlasoru("Eski") + "/liste.jsonl"));
    yeniKatalog(katalog("Yeni"));
    EXPECT_FALSE(QFileInfo::exists(kok + "/Eski"));
    EXPECT_TRUE(QFileInfo::exists(kok + "/Yeni/dizin.sqlite"));
    EXPECT_TRUE(etkilesim_->uyarilar.empty());
    EXPECT_EQ(u_->katalogKararlari(), "");
    EXPECT_EQ(u_->katalog()->kimlik(), "Yeni");
    EXPECT_EQ(hazirlanma_, 1);
}

}  // namespace
}  // namespace sakvel
