// The settings window: one window kept per state object, each page's texts in both
// languages, every control writing its setting or calling its operation at once, the
// controls disabled during a move, and screenshots of the four pages.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTest>
#include <algorithm>
#include <filesystem>
#include <fstream>

#include "Platform/System/FakeSystem.hpp"
#include "Platform/testing/TempFolder.hpp"
#include "Sakvel/Services/Bakim.hpp"
#include "Sakvel/Services/Bicim.hpp"
#include "Sakvel/Services/Dil.hpp"
#include "Sakvel/Services/Lightroom.hpp"
#include "Sakvel/Ui/Ortak/AcKapa.hpp"
#include "Sakvel/Ui/Ayarlar/AyarlarPenceresi.hpp"
#include "Sakvel/Ui/Ayarlar/BakimSekmesi.hpp"
#include "Sakvel/Ui/Ortak/Dugme.hpp"
#include "Sakvel/Ui/Ayarlar/Genel.hpp"
#include "Sakvel/Ui/Ortak/IlerlemeCubugu.hpp"
#include "Sakvel/Ui/Ayarlar/Kataloglar.hpp"
#include "Sakvel/Ui/Ayarlar/ModelVeDisk.hpp"
#include "Sakvel/Ui/Ortak/Renk.hpp"
#include "Sakvel/Ui/Ortak/Secici.hpp"
#include "Sakvel/Ui/Ortak/Yazi.hpp"
#include "Sakvel/Ui/TaramaEkrani/IlerlemeYuzu.hpp"
#include "Sakvel/Ui/TaramaEkrani/TaramaEkrani.hpp"
#include "Sakvel/Ui/tests/ArayuzTesti.hpp"
#include "Sakvel/testing/KayitliEtkilesim.hpp"
#include "Sakvel/testing/TestOrtami.hpp"
#include "Sakvel/testing/YanitSunucusu.hpp"

namespace sakvel {
namespace {

namespace fs = std::filesystem;
using Sekme = AyarlarPenceresi::Sekme;
using test::olaylariIsle;

// Fixture that swaps the base's state object for one built on a recording interaction object and
// installs a fake system. The interaction object's queued answers (dugmeler, klasorler) reply to
// alerts and folder panels, and its lists (uyarilar, paneller, olaylar) record what was asked. The
// fake system supplies free space, versions and opened files.
class AyarlarTesti : public test::ArayuzTesti {
protected:
    void SetUp() override {
        // The base runs first: it prepares the appearance and builds the English state object that
        // the next lines replace.
        test::ArayuzTesti::SetUp();
        etkilesim = std::make_shared<test::KayitliEtkilesim>();
        // The replacement takes the recording interaction, so every alert and panel the tested
        // buttons raise goes to it; the language is set on it as the base set it on the object it
        // replaced.
        u = std::make_unique<Uygulama>(etkilesim);
        u->setDil(QStringLiteral("en"));
        auto sahte = std::make_unique<platform::FakeSystem>();
        sistem = sahte.get();
        // 512.4 GB free unless a test sets less.
        sistem->available = 512'400'000'000ull;
        // setSystem hands back the system in use; it is kept so TearDown can put it back.
        onceki_ = platform::setSystem(std::move(sahte));
        // The plug-in's catalog folders are wiped, so every test starts with no catalogs and only
        // katalogYaz adds them.
        fs::remove_all(fs::path(Lightroom::listeler().toStdString()));
    }
    void TearDown() override {
        // The window goes before the base resets u, since it was built on that state object.
        pencere_.reset();
        test::ArayuzTesti::TearDown();
        // Put back only after the base's teardown, which still processes events while the fake is
        // installed.
        platform::setSystem(std::move(onceki_));
        // Drops a preferred-language source a test may have set, so it does not reach the next
        // test.
        Dil::tercihKaynagi({});
    }

    // A fresh settings window showing `sekme`.
    AyarlarPenceresi* pencere(Sekme sekme) {
        // Assigning destroys the window of an earlier call, so each call starts with a window
        // built afresh on *u.
        pencere_ = std::make_unique<AyarlarPenceresi>(*u);
        pencere_->sekmeSec(sekme);
        pencere_->show();
        // Lets the queued builds and layout run before the caller measures or reads texts.
        olaylariIsle();
        return pencere_.get();
    }
    // The page of the tab shown now; the helpers below search only inside it, so a same-titled
    // button on another page never matches.
    QWidget* sayfa() const { return pencere_->sayfa(pencere_->sekme()); }
    QStringList yazilar() const { return test::gorunenYazilar(sayfa()); }
    // Clicks the visible button titled `metin` on the page.
    void bas(const QString& metin) {
        // test::dugme fails the test unless exactly one visible button carries this title.
        Dugme* d = test::dugme(sayfa(), metin);
        ASSERT_NE(d, nullptr);
        QTest::mouseClick(d, Qt::LeftButton);
        olaylariIsle();
    }
    // Clicks the centre of segment i, taking the n segments as equal slices of the width: with
    // width 300 and three options, i = 2 lands at 300 * 5 / 6 = 250.
    static void segmentBas(Secici* s, int i) {
        const int n = static_cast<int>(s->secenekler().size());
        QTest::mouseClick(s, Qt::LeftButton, {},
                          QPoint(s->width() * (2 * i + 1) / (2 * n), s->height() / 2));
        olaylariIsle();
    }

    // A catalog folder as the plug-in writes it.
    static void katalogYaz(const QString& kimlik, const QString& dosya, int asil) {
        // The folder is named by the catalog id under Lightroom::listeler(); toplam is asil plus
        // the 10 virtual items, so asil 120 gives toplam 130, with no videos.
        const fs::path klasor =
            fs::path(Lightroom::listeler().toStdString()) / kimlik.toStdString();
        fs::create_directories(klasor);
        std::ofstream(klasor / "liste.json")
            << "{\"katalog\":\"" << dosya.toStdString() << "\",\"toplam\":" << asil + 10
            << ",\"asil\":" << asil << ",\"sanal\":10,\"video\":0}";
    }

    std::shared_ptr<test::KayitliEtkilesim> etkilesim;
    platform::FakeSystem* sistem = nullptr;
    std::unique_ptr<AyarlarPenceresi> pencere_;

private:
    std::unique_ptr<platform::System> onceki_;
};

// --- The window --------------------------------------------------------------------

TEST_F(AyarlarTesti, TekPencereIlkKullanimdaYapilirVeSaklanir) {
    // ac makes the window on first use, and it starts on General.
    AyarlarPenceresi* ilk = AyarlarPenceresi::ac(*u);
    ASSERT_NE(ilk, nullptr);
    EXPECT_TRUE(ilk->isVisible());
    EXPECT_EQ(ilk->sekme(), Sekme::genel);
    // The page chosen before closing must survive the close.
    ilk->sekmeSec(Sekme::bakim);
    ilk->close();
    EXPECT_FALSE(ilk->isVisible());
    // Opened again: the same window, the page last shown.
    AyarlarPenceresi* ikinci = AyarlarPenceresi::ac(*u);
    EXPECT_EQ(ikinci, ilk);
    EXPECT_TRUE(ikinci->isVisible());
    EXPECT_EQ(ikinci->sekme(), Sekme::bakim);
    // The window title follows the page shown.
    EXPECT_EQ(ikinci->windowTitle(), "Maintenance");
    // The window goes with its state object.
    QPointer<AyarlarPenceresi> izleyen(ikinci);
    // Destroying the old state object here must take its window with it, which the guarded pointer
    // confirms.
    u = std::make_unique<Uygulama>(etkilesim);
    EXPECT_TRUE(izleyen.isNull());
    // A new state object gets its own window, which starts on General again rather than on the
    // page chosen for the old one.
    AyarlarPenceresi* yeni = AyarlarPenceresi::ac(*u);
    EXPECT_EQ(yeni->sekme(), Sekme::genel);
    // Not held by pencere_, so the test deletes it itself.
    delete yeni;
}

// Every opening of the window rebuilds the page it shows, and so does every change of
// page: the free space, the catalog folders and the versions are read again even when
// the state object published nothing meanwhile.
TEST_F(AyarlarTesti, SayfalarHerAcilistaYenidenKurulur) {
    // One catalog folder and 12.6 GB free: the page shows 13 GB, rounded to the nearest gigabyte.
    katalogYaz("A1", "/Fotolar/Aile.lrcat", 120);
    sistem->available = 12'600'000'000ull;
    AyarlarPenceresi* p = AyarlarPenceresi::ac(*u);
    // The test owns the window from here, so it is deleted at the end of the test body.
    std::unique_ptr<AyarlarPenceresi> sahip(p);
    // Reads the storage box's subtitle, which ends with the free space.
    auto bosAlan = [&] {
        return p->sayfa(Sekme::modelVeDisk)
            ->findChild<ayarlar::Kutu*>("kayitYeriKutusu")
            ->alt()
            ->metin();
    };
    // Names of the visible rows only.
    auto katalogAdlari = [&] {
        QStringList adlar;
        for (auto* s : qobject_cast<Kataloglar*>(p->sayfa(Sekme::kataloglar))->satirlar())
            if (s->isVisible()) adlar << s->ad()->metin();
        return adlar;
    };
    auto surum = [&] {
        return p->sayfa(Sekme::bakim)->findChild<ayarlar::Kutu*>("surumKutusu")->baslik()->metin();
    };
    // Closing and reopening must give back the same window and rebuild the page it shows.
    auto kapatAc = [&] {
        p->close();
        olaylariIsle();
        ASSERT_EQ(AyarlarPenceresi::ac(*u), p);
        olaylariIsle();
    };

    p->sekmeSec(Sekme::modelVeDisk);
    olaylariIsle();
    EXPECT_TRUE(bosAlan().endsWith(" · 13 GB free"));
    // The fake now reports 40.4 GB; only a rebuild can show 40 GB, since the state object
    // publishes nothing.
    sistem->available = 40'400'000'000ull;
    kapatAc();
    EXPECT_TRUE(bosAlan().endsWith(" · 40 GB free")) << bosAlan().toStdString();
    // Opened again while it is open: rebuilt too.
    sistem->available = 2'000'000'000ull;
    // An ac on the window that is already open must reread the space too: 2 GB.
    AyarlarPenceresi::ac(*u);
    olaylariIsle();
    EXPECT_TRUE(bosAlan().endsWith(" · 2 GB free")) << bosAlan().toStdString();

    p->sekmeSec(Sekme::kataloglar);
    olaylariIsle();
    EXPECT_EQ(katalogAdlari(), QStringList{"Aile.lrcat"});
    // B2 is written while the window lists only A1; the reopen must read the folders anew.
    katalogYaz("B2", "/Is/Musteri.lrcat", 7);
    kapatAc();
    EXPECT_EQ(katalogAdlari(), (QStringList{"Aile.lrcat", "Musteri.lrcat"}));
    // A page shown again by its tab reads afresh as well.
    p->sekmeSec(Sekme::bakim);
    olaylariIsle();
    EXPECT_EQ(surum(), "Sakvel development");
    // A1's folder goes and a version appears while Maintenance is shown; the reopen shows the
    // version, and the Catalogs page drops A1 once its tab is clicked.
    fs::remove_all(fs::path(Lightroom::listeler().toStdString()) / "A1");
    sistem->version = "1.4";
    kapatAc();
    EXPECT_EQ(surum(), "Sakvel 1.4");
    // A click on the tab rather than sekmeSec, so the page reached by the tab also rereads the
    // folders.
    QTest::mouseClick(p->sekmeDugmesi(Sekme::kataloglar), Qt::LeftButton);
    olaylariIsle();
    EXPECT_EQ(katalogAdlari(), QStringList{"Musteri.lrcat"});
}

TEST_F(AyarlarTesti, SekmelerVeBoyut) {
    // The loop casts 0 to 3 to Sekme, so it relies on the enum order General, Model & Disk,
    // Catalogs, Maintenance matching the names below.
    auto* p = pencere(Sekme::genel);
    const char* en[] = {"General", "Model & Disk", "Catalogs", "Maintenance"};
    const char* tr[] = {"Genel", "Model ve disk", "Kataloglar", "Bakım"};
    for (int i = 0; i < 4; ++i) {
        auto* dugme = qobject_cast<QAbstractButton*>(p->sekmeDugmesi(static_cast<Sekme>(i)));
        EXPECT_EQ(dugme->text(), en[i]);
        QTest::mouseClick(dugme, Qt::LeftButton);
        olaylariIsle();
        EXPECT_EQ(p->sekme(), static_cast<Sekme>(i));
        EXPECT_TRUE(p->sayfa(static_cast<Sekme>(i))->isVisible());
        // Every page gets the same 620 x 400, whichever is shown.
        EXPECT_EQ(p->sayfa(static_cast<Sekme>(i))->size(), QSize(620, 400));
    }
    // After the switch to Turkish the same tab buttons are renamed in place.
    u->setDil("tr");
    olaylariIsle();
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(qobject_cast<QAbstractButton*>(p->sekmeDugmesi(static_cast<Sekme>(i)))->text(),
                  tr[i]);
    // The title is the Turkish name of Maintenance, the page the loop left open.
    EXPECT_EQ(p->windowTitle(), "Bakım");
}

// --- General -------------------------------------------------------------------------

TEST_F(AyarlarTesti, GenelYeniKurulumdaVeTiklayinca) {
    // The system prefers Turkish and no language is stored.
    QSettings().remove("dil");
    // With no stored language and a system preferring tr-TR, Turkish is picked, which is the first
    // option.
    Dil::tercihKaynagi([] { return QStringList{"tr-TR"}; });
    pencere(Sekme::genel);
    auto* dil = sayfa()->findChild<Secici*>("dil");
    auto* gorunum = sayfa()->findChild<Secici*>("gorunum");
    ASSERT_TRUE(dil && gorunum);
    EXPECT_EQ(dil->secili(), 0);
    EXPECT_EQ(dil->secenekler(), (QStringList{"Türkçe", "English"}));
    EXPECT_EQ(yazilar().value(0), "Dil");
    auto kutular = sayfa()->findChildren<QCheckBox*>();
    // Three check boxes, in layout order: keep awake, pause on battery and scan new photos.
    ASSERT_EQ(kutular.size(), 3);
    EXPECT_EQ(kutular[0]->text(), "Tarama sürerken Mac uyumasın");
    EXPECT_EQ(kutular[1]->text(), "Pil gücündeyken duraklat");
    EXPECT_EQ(kutular[2]->text(), "Yeni fotoğrafları kendiliğinden tara");
    // All three are on for a fresh install.
    for (QCheckBox* k : kutular) EXPECT_TRUE(k->isChecked());
    EXPECT_EQ(gorunum->secenekler(), (QStringList{"Sistem gibi", "Açık", "Koyu"}));
    EXPECT_EQ(gorunum->secili(), 0);
    // Reading the defaults must not store them.
    EXPECT_TRUE(QSettings().allKeys().isEmpty()) << "showing the page writes nothing";

    // Each toggle writes its own setting at once.
    struct Secenek {
        int i;
        const char* anahtar;
        bool (Uygulama::*oku)() const;
    };
    // A box's index, its setting key and the state object's getter for it.
    const Secenek secenekler[] = {{0, "uykuEngelle", &Uygulama::uykuEngelle},
                                  {1, "pildeDuraklat", &Uygulama::pildeDuraklat},
                                  {2, "otomatikTara", &Uygulama::otomatikTara}};
    for (const auto& s : secenekler) {
        // No event processing between click and checks: the click itself writes the setting and
        // the state object's value.
        QTest::mouseClick(kutular[s.i], Qt::LeftButton);
        EXPECT_FALSE((u.get()->*s.oku)()) << s.anahtar;
        EXPECT_EQ(QSettings().value(s.anahtar).toBool(), false) << s.anahtar;
    }
    // After the queued updates every box shows the new false value.
    olaylariIsle();
    for (QCheckBox* k : kutular) EXPECT_FALSE(k->isChecked());
    // Turning the battery box back on touches only its own setting: keeping the Mac awake stays
    // off.
    QTest::mouseClick(kutular[1], Qt::LeftButton);
    EXPECT_TRUE(u->pildeDuraklat());
    EXPECT_FALSE(u->uykuEngelle());

    // Picking English stores "en"; the texts turn English at the next build.
    segmentBas(dil, 1);
    // Segment 1 of the language picker is English; segmentBas processes events, so the page is
    // rebuilt in English, and the check box object read before is relabelled, not replaced.
    EXPECT_EQ(QSettings().value("dil").toString(), "en");
    EXPECT_EQ(Dil::kod(), "en");
    EXPECT_EQ(yazilar().value(0), "Language");
    EXPECT_EQ(kutular[0]->text(), "Keep the Mac awake while scanning");
    EXPECT_EQ(dil->secili(), 1);
    EXPECT_EQ(gorunum->secenekler(), (QStringList{"System", "Light", "Dark"}));

    // The appearance: written and applied at once.
    segmentBas(gorunum, 2);
    // Segment 2 is Dark: stored as koyu and the window palette switches at once; segment 1, Light,
    // switches it back.
    EXPECT_EQ(u->gorunum(), "koyu");
    EXPECT_EQ(pencere_->palette().color(QPalette::Window), Renk::zemin.renk(true));
    segmentBas(gorunum, 1);
    EXPECT_EQ(u->gorunum(), "acik");
    EXPECT_EQ(pencere_->palette().color(QPalette::Window), Renk::zemin.renk(false));
}

// The rows' labels end on one vertical line; a box's long subtitle wraps and makes the box
// taller while its button stays centred.
TEST_F(AyarlarTesti, SatirVeKutuYerlesimi) {
    // Each of the three General rows has a 140-pixel label; their right ends, mapped into window
    // coordinates, must coincide.
    auto* p = pencere(Sekme::genel);
    std::vector<int> sonlar;
    for (auto* satir : p->sayfa(Sekme::genel)->findChildren<ayarlar::Satir*>()) {
        Yazi* etiket = satir->baslik();
        EXPECT_EQ(etiket->width(), 140);
        sonlar.push_back(etiket->mapTo(p, QPoint(etiket->width(), 0)).x());
    }
    ASSERT_EQ(sonlar.size(), 3u);
    EXPECT_EQ(sonlar[0], sonlar[1]);
    EXPECT_EQ(sonlar[1], sonlar[2]);

    // On Maintenance the removal box's subtitle is long enough in Turkish to wrap.
    p->sekmeSec(Sekme::bakim);
    olaylariIsle();
    auto* kutu = p->sayfa(Sekme::bakim)->findChild<ayarlar::Kutu*>("kaldirmaKutusu");
    auto* dugme = kutu->findChild<Dugme*>();
    const int once = kutu->height();
    u->setDil("tr");
    olaylariIsle();
    EXPECT_EQ(kutu->alt()->metin().left(6), "Model,");
    // One line of the subtitle's font; a taller label means at least two lines.
    const int satir = QFontMetrics(kutu->alt()->font()).height();
    EXPECT_GT(kutu->alt()->height(), satir) << "the subtitle wraps";
    EXPECT_GE(kutu->height(), once);
    // The button's vertical centre stays within one pixel of the box's centre after the box grows.
    EXPECT_NEAR(dugme->geometry().center().y(), kutu->rect().center().y(), 1);
    EXPECT_TRUE(kutu->alt()->sigiyor());
}

TEST_F(AyarlarTesti, GenelBilinmeyenDegerHicbirSeySecmez) {
    // de is no offered language, and Koyu differs in case from the stored value koyu, so neither
    // picker selects anything.
    u->setDil("de");
    u->setGorunum("Koyu");
    pencere(Sekme::genel);
    auto* dil = sayfa()->findChild<Secici*>("dil");
    auto* gorunum = sayfa()->findChild<Secici*>("gorunum");
    EXPECT_EQ(dil->secili(), -1);
    EXPECT_EQ(gorunum->secili(), -1);
    // Texts fall back to Turkish for an unknown code.
    EXPECT_EQ(yazilar().value(0), "Dil") << "an unknown language shows the Turkish texts";
    // Nothing is written until a segment is clicked; keys move the selection.
    olaylariIsle();
    // The unknown values stay stored as they were after the page has built.
    EXPECT_EQ(QSettings().value("dil").toString(), "de");
    EXPECT_EQ(QSettings().value("gorunum").toString(), "Koyu");
    gorunum->setFocus(Qt::TabFocusReason);
    // From no selection, Left selects the first option (System) and Right then moves to Light;
    // each key writes at once.
    QTest::keyClick(gorunum, Qt::Key_Left);
    olaylariIsle();
    EXPECT_EQ(u->gorunum(), "sistem");
    QTest::keyClick(gorunum, Qt::Key_Right);
    olaylariIsle();
    EXPECT_EQ(u->gorunum(), "acik");
    // Clicking Turkish on the language picker stores tr.
    segmentBas(dil, 0);
    EXPECT_EQ(u->dil(), "tr");
}

// --- Model & Disk ------------------------------------------------------------------------

TEST_F(AyarlarTesti, ModelVeDiskMetinleri) {
    // Model setting, language, expected title suffix, subtitle and button text.
    struct Satir {
        const char* model;
        const char* dil;
        const char* sonek;
        const char* alt;
        const char* dugme;
    };
    // Only the exact value hizli counts as the fast model: the capitalised Hizli and the empty
    // value both give the So400m texts; Turkish sizes use a comma, as in 1,1 GB.
    const Satir satirlar[] = {
        {"hizli", "en", " (SigLIP 2 Base)", "Fast and light · 1.1 GB", "Switch to Best results…"},
        {"iyi", "en", " (SigLIP 2 So400m)", "Most accurate in text search · 3.2 GB",
         "Switch to Fast…"},
        {"Hizli", "en", " (SigLIP 2 So400m)", "Most accurate in text search · 3.2 GB",
         "Switch to Fast…"},
        {"hizli", "tr", " (SigLIP 2 Base)", "Hızlı ve hafif · 1,1 GB", "En iyi sonuca geç…"},
        {"", "tr", " (SigLIP 2 So400m)", "Yazıyla aramada en isabetli · 3,2 GB",
         "Hızlı modele geç…"},
    };
    pencere(Sekme::modelVeDisk);
    auto* model = sayfa()->findChild<ayarlar::Kutu*>("modelKutusu");
    ASSERT_NE(model, nullptr);
    for (const auto& s : satirlar) {
        // Setting both and processing events rebuilds the page in place; the same box object is
        // read each time.
        u->setModel(s.model);
        u->setDil(s.dil);
        olaylariIsle();
        // The title joins the state object's own model name with the row's suffix, so a mismatch
        // in either shows.
        EXPECT_EQ(model->baslik()->metin(), "Model: " + u->modelAdi() + s.sonek) << s.model;
        EXPECT_EQ(model->alt()->metin(), s.alt) << s.model;
        EXPECT_EQ(sayfa()->findChild<Dugme*>("modeliDegistir")->text(), s.dugme) << s.model;
    }
}

TEST_F(AyarlarTesti, ModelVeDiskBosAlanVeYol) {
    // A storage path under the home folder that does not exist on disk.
    const QString yol = test::ev() + "/Harici disk/Sakvel";
    u->setKayitYeriYolu(yol);
    pencere(Sekme::modelVeDisk);
    auto* yer = sayfa()->findChild<ayarlar::Kutu*>("kayitYeriKutusu");
    struct Satir {
        std::uint64_t bayt;
        const char* dil;
        const char* sonek;
    };
    // Free space rounds to the nearest gigabyte: 12.6e9 bytes gives 13, 12.4e9 gives 12, 0.4e9
    // gives 0; the word after it follows the language.
    const Satir satirlar[] = {{12'600'000'000ull, "en", " · 13 GB free"},
                              {12'400'000'000ull, "en", " · 12 GB free"},
                              {400'000'000ull, "tr", " · 0 GB boş"},
                              {12'600'000'000ull, "tr", " · 13 GB boş"}};
    for (const auto& s : satirlar) {
        sistem->available = s.bayt;
        // Without event processing, only the explicit simdiYenile call below can rebuild the page
        // and measure the space again.
        u->setDil(s.dil);
        // Measured anew at every build of the page.
        pencere_->sayfa(Sekme::modelVeDisk)->simdiYenile();
        EXPECT_EQ(yer->alt()->metin().toStdString(), (yol + s.sonek).toStdString());
    }
    // The title is Turkish because the last row left the language on tr.
    EXPECT_EQ(yer->baslik()->metin(), "Model ve arama dizini");
    // The free space is measured for the storage folder itself (its nearest existing
    // parent, as it does not exist yet).
    ASSERT_FALSE(sistem->availableAsked.empty());
    // Neither Harici disk nor Sakvel exists, so the question goes to the home folder, the nearest
    // existing parent.
    EXPECT_EQ(sistem->availableAsked.back(), fs::path(test::ev().toStdString()));
}

// The buttons call the state object's operations, which ask first: the model switch with
// an alert, the move with the folder panel. Cancelled, nothing changes.
TEST_F(AyarlarTesti, ModelVeDiskDugmeleriIslemleriCagirir) {
    u->setModel("hizli");
    pencere(Sekme::modelVeDisk);
    auto* model = sayfa()->findChild<ayarlar::Kutu*>("modelKutusu");
    EXPECT_EQ(model->baslik()->metin(), "Model: Fast and light (SigLIP 2 Base)");
    // Answer button 1 for the next alert; as the checks below show, that cancels the switch.
    etkilesim->dugmeler = {1};
    bas("Switch to Best results…");
    ASSERT_EQ(etkilesim->uyarilar.size(), 1u);
    EXPECT_EQ(etkilesim->uyarilar[0].mesaj, "Switch to the Best results model?");
    EXPECT_EQ(u->model(), "hizli");
    EXPECT_FALSE(u->tasiniyor());

    // With no folder queued, the panel is shown with Move here as its button.
    bas("Move to another disk…");
    ASSERT_EQ(etkilesim->paneller.size(), 1u);
    EXPECT_EQ(etkilesim->paneller[0].dugme, "Move here");
    // The storage folder itself chosen: nothing moves.
    etkilesim->klasorler = {u->kayitYeriYolu()};
    // Choosing the storage folder itself moves nothing, leaves no status and keeps the default
    // path.
    bas("Move to another disk…");
    EXPECT_EQ(etkilesim->paneller.size(), 2u);
    EXPECT_FALSE(u->tasiniyor());
    EXPECT_FALSE(u->tasimaDurumu());
    EXPECT_EQ(u->kayitYeriYolu(), test::ev() + "/Library/Application Support/Sakvel");

    // On the best model in Turkish the button and the alert both turn Turkish.
    u->setModel("iyi");
    u->setDil("tr");
    olaylariIsle();
    EXPECT_EQ(model->baslik()->metin(), "Model: En iyi sonuç (SigLIP 2 So400m)");
    etkilesim->dugmeler = {1};
    bas("Hızlı modele geç…");
    ASSERT_EQ(etkilesim->uyarilar.size(), 2u);
    EXPECT_EQ(etkilesim->uyarilar[1].mesaj, "Hızlı modele geçilsin mi?");
}

TEST_F(AyarlarTesti, TasinirkenDugmelerKapaliDurumSatiriGorunur) {
    pencere(Sekme::modelVeDisk);
    auto* degistir = sayfa()->findChild<Dugme*>("modeliDegistir");
    auto* tasi = sayfa()->findChild<Dugme*>("kayitYeriniTasi");
    auto* durum = sayfa()->findChild<QWidget*>("durumSatiri");
    auto* donen = sayfa()->findChild<DonenCark*>();
    EXPECT_TRUE(degistir->isEnabled() && tasi->isEnabled());
    // The status row is hidden while there is no status text.
    EXPECT_FALSE(durum->isVisible()) << "no status text, no status row";

    // The test gate marks a move as running and sets its status, as the state object publishes
    // them during a move.
    UygulamaTestKapisi::tasiniyor(*u, true);
    UygulamaTestKapisi::tasimaDurumu(*u,
                                     QStringLiteral("Moving… Search is unavailable meanwhile."));
    olaylariIsle();
    EXPECT_FALSE(degistir->isEnabled());
    EXPECT_FALSE(tasi->isEnabled());
    EXPECT_TRUE(durum->isVisible());
    EXPECT_TRUE(donen->isVisible());
    EXPECT_TRUE(yazilar().contains("Moving… Search is unavailable meanwhile."));
    // Clicking a disabled button asks nothing.
    QTest::mouseClick(degistir, Qt::LeftButton);
    QTest::mouseClick(tasi, Qt::LeftButton);
    olaylariIsle();
    // The recording interaction logs every alert and panel; empty means the disabled buttons
    // raised neither.
    EXPECT_TRUE(etkilesim->olaylar.empty());

    // The move ends: the spinner goes, the last text stays.
    UygulamaTestKapisi::tasiniyor(*u, false);
    // After the move the spinner hides but the row stays for the last status text.
    UygulamaTestKapisi::tasimaDurumu(*u, QStringLiteral("Moved."));
    olaylariIsle();
    EXPECT_TRUE(degistir->isEnabled() && tasi->isEnabled());
    EXPECT_TRUE(durum->isVisible());
    EXPECT_FALSE(donen->isVisible());
    EXPECT_TRUE(yazilar().contains("Moved."));
}

TEST_F(AyarlarTesti, BasarisizModelDegisimiOncekiHaliBirakir) {
    // No download server can be reached; a scan was prepared.
    indirmeAdresiniKapat();
    // The download address points at a closed local port, so the switch's download fails; a
    // prepared scan of 12 items, shown in its own scan window, shows what the failure does to a
    // scan.
    UygulamaTestKapisi::tarama(*u, TaramaDurumu::hazir());
    UygulamaTestKapisi::taranacak(*u, 12);
    TaramaEkrani tarama(*u);
    tarama.resize(760, 520);
    tarama.show();
    pencere(Sekme::modelVeDisk);
    auto* model = sayfa()->findChild<ayarlar::Kutu*>("modelKutusu");
    auto* degistir = sayfa()->findChild<Dugme*>("modeliDegistir");
    auto* tasi = sayfa()->findChild<Dugme*>("kayitYeriniTasi");
    auto* donen = sayfa()->findChild<DonenCark*>();

    // Answer 0 confirms the switch, unlike the 1 used to cancel.
    etkilesim->dugmeler = {0};
    bas("Switch to Fast…");
    // The switch runs in the background; wait, within the work limit, until it stops.
    ASSERT_TRUE(test::bekle([&] { return !u->tasiniyor(); }, test::kWorkLimit));
    olaylariIsle();

    // The tab: the best model again, the failure where the progress was, buttons that work.
    EXPECT_EQ(model->baslik()->metin(), "Model: Best results (SigLIP 2 So400m)");
    // After the failure the model stays the best one, and both buttons work again.
    EXPECT_TRUE(degistir->isEnabled() && tasi->isEnabled());
    EXPECT_FALSE(donen->isVisible());
    const QStringList metinler = yazilar();
    // Exactly one failure text, so the message is not shown twice on the page.
    EXPECT_EQ(std::count_if(metinler.begin(), metinler.end(),
                            [](const QString& m) {
                                return m.startsWith("Could not download the model: ");
                            }),
              1)
        << metinler.join(" | ").toStdString();
    // The scan window: the paused scan with its Resume, no finished face.
    EXPECT_NE(qobject_cast<IlerlemeYuzu*>(tarama.yuz()), nullptr);
    // The scan window shows the progress face with Resume as its only button.
    EXPECT_EQ(test::dugmeMetinleri(&tarama), QStringList{"Resume"});
    EXPECT_FALSE(test::gorunenYazilar(&tarama).contains("Sakvel is now ready for your archive"));

    // The switch can be tried again.
    etkilesim->dugmeler = {1};
    // A second attempt still raises its alert, so the failure does not block the switch; answer 1
    // cancels it.
    bas("Switch to Fast…");
    ASSERT_EQ(etkilesim->uyarilar.size(), 2u);
    EXPECT_EQ(etkilesim->uyarilar[1].mesaj, "Switch to the Fast model?");
}

TEST_F(AyarlarTesti, BasarisizTasimaDuraklatilmisTaramayiGosterir) {
    // The chosen folder already holds "modeller": nothing moves.
    const fs::path eski = fs::path(u->kayitYeriYolu().toStdString());
    // The old storage folder holds a model folder and the target already has a modeller item, so
    // the move stops on the name clash.
    fs::create_directories(eski / "modeller" / "so400m");
    platform::testing::TempFolder hedef;
    fs::create_directories(hedef / "modeller");
    UygulamaTestKapisi::tarama(*u, TaramaDurumu::hazir());
    TaramaEkrani tarama(*u);
    tarama.resize(760, 520);
    tarama.show();
    pencere(Sekme::modelVeDisk);
    auto* degistir = sayfa()->findChild<Dugme*>("modeliDegistir");
    auto* tasi = sayfa()->findChild<Dugme*>("kayitYeriniTasi");

    // The folder panel answers with the target.
    etkilesim->klasorler = {QString::fromStdString(hedef.path().string())};
    bas("Move to another disk…");
    ASSERT_TRUE(test::bekle([&] { return !u->tasiniyor(); }, test::kWorkLimit));
    olaylariIsle();
    EXPECT_TRUE(degistir->isEnabled() && tasi->isEnabled());
    EXPECT_FALSE(sayfa()->findChild<DonenCark*>()->isVisible());
    // The failure text quotes the clashing name and says why.
    EXPECT_TRUE(yazilar().contains("Could not move: \u201cmodeller\u201d could not be moved because "
                                   "an item with the same name already exists there."))
        << yazilar().join(" | ").toStdString();
    EXPECT_FALSE(yazilar().contains("Moved."));
    // The storage path stays the old one, and the scan window shows the paused scan.
    EXPECT_EQ(u->kayitYeriYolu().toStdString(), eski.string());
    EXPECT_NE(qobject_cast<IlerlemeYuzu*>(tarama.yuz()), nullptr);
    EXPECT_EQ(test::dugmeMetinleri(&tarama), QStringList{"Resume"});
}

// --- Catalogs ------------------------------------------------------------------------

TEST_F(AyarlarTesti, KataloglarSatirlari) {
    pencere(Sekme::kataloglar);
    // No catalog folders: only the note.
    EXPECT_EQ(qobject_cast<Kataloglar*>(sayfa())->satirlar().size(), 0u);
    // With no catalog folders the page shows no rows and only its note.
    EXPECT_EQ(yazilar().size(), 1);
    EXPECT_TRUE(yazilar().value(0).startsWith("Catalogs you open in Lightroom appear here."));

    katalogYaz("A1", "/Fotolar/Aile.lrcat", 12345);
    katalogYaz("B2", "/Yedek/Aile.lrcat", 7);  // same file name, another id
    katalogYaz("C3", "/Is/Musteri.lrcat", 0);
    // Decision entries are id=value pairs ended by semicolons; C3 is on by decision although it
    // has no photos and is not in use.
    u->setKatalogKararlari("C3=1;");
    // B2 becomes the catalog last opened.
    u->setKatalog(Lightroom::liste("B2"));
    olaylariIsle();
    auto* sayfaK = qobject_cast<Kataloglar*>(sayfa());
    ASSERT_NE(sayfaK, nullptr);
    const auto listeler = Lightroom::tumListeler();
    const auto satirlar = sayfaK->satirlar();
    ASSERT_EQ(satirlar.size(), 3u);
    // Rows come in the same order as Lightroom::tumListeler, so the two lists are compared by
    // index.
    for (std::size_t i = 0; i < 3; ++i) {
        const Lightroom::Katalog& k = listeler[static_cast<qsizetype>(i)];
        const auto* s = satirlar[i];
        EXPECT_EQ(s->katalog().kimlik(), k.kimlik());
        EXPECT_EQ(s->ad()->metin(), QFileInfo(k.ozet.katalog).fileName());
        const bool kullanilan = k.kimlik() == "B2";
        // The subtitle counts real photos only (asil), with a note on the catalog in use.
        EXPECT_EQ(s->alt()->metin(),
                  sayi(k.ozet.asil) + " photos" + (kullanilan ? " · last opened catalog" : ""));
        // The switch and the state text show the state object's answer for the row.
        const bool aktif = u->katalogTaraniyor(k.kimlik());
        EXPECT_EQ(s->anahtar()->acik(), aktif) << k.kimlik().toStdString();
        EXPECT_EQ(s->durum()->metin(), aktif ? "Sakvel active" : "Sakvel off");
        // Active rows use the ink colour and inactive ones the secondary colour, compared by their
        // acik() values.
        EXPECT_EQ(s->durum()->renk().acik(), (aktif ? Renk::murekkep : Renk::ikincil).acik());
    }
    // In Turkish the same rows are relabelled.
    u->setDil("tr");
    olaylariIsle();
    for (const auto* s : sayfaK->satirlar()) {
        EXPECT_TRUE(s->alt()->metin().contains(" kare"));
        const QString kimlik = s->katalog().kimlik();
        EXPECT_EQ(s->alt()->metin().endsWith(" · son açılan katalog"), kimlik == "B2");
        EXPECT_EQ(s->durum()->metin(),
                  u->katalogTaraniyor(kimlik) ? "Sakvel aktif" : "Sakvel kapalı");
    }
    // A folder disappears: its row goes at the next build.
    fs::remove_all(fs::path(Lightroom::listeler().toStdString()) / "A1");
    // The language change here only triggers a rebuild, which drops A1's row.
    u->setDil("en");
    olaylariIsle();
    EXPECT_EQ(sayfaK->satirlar().size(), 2u);
}

TEST_F(AyarlarTesti, KatalogAnahtariKarariCevirir) {
    katalogYaz("A1", "/Fotolar/Aile.lrcat", 120);
    katalogYaz("B2", "/Yedek/Aile.lrcat", 7);
    katalogYaz("C3", "/Is/Musteri.lrcat", 0);
    u->setKatalogKararlari("C3=1;");
    u->setKatalog(Lightroom::liste("B2"));
    pencere(Sekme::kataloglar);
    auto* sayfaK = qobject_cast<Kataloglar*>(sayfa());
    // Looks a row up by id and fails the test when none matches.
    auto satir = [&](const char* kimlik) -> Kataloglar::Satir* {
        for (auto* s : sayfaK->satirlar())
            if (s->katalog().kimlik() == kimlik) return s;
        ADD_FAILURE() << "no row " << kimlik;
        return nullptr;
    };
    // Without a decision only the catalog in use is on; C3 is on by its decision.
    const std::pair<const char*, bool> durumlar[] = {{"A1", false}, {"B2", true}, {"C3", true}};
    // A1 has no decision and is not in use, so it is off; B2 is on as the catalog in use; C3 is on
    // by its decision.
    for (const auto& [kimlik, aktif] : durumlar) {
        EXPECT_EQ(satir(kimlik)->anahtar()->acik(), aktif) << kimlik;
        EXPECT_EQ(satir(kimlik)->durum()->metin(), aktif ? "Sakvel active" : "Sakvel off")
            << kimlik;
        EXPECT_EQ(satir(kimlik)->durum()->renk().acik(),
                  (aktif ? Renk::murekkep : Renk::ikincil).acik());
    }
    // Each click flips the row's decision, written as the setting's entries.
    QTest::mouseClick(satir("C3")->anahtar(), Qt::LeftButton);
    olaylariIsle();
    // Each click puts the flipped row's entry last with its new value: C3 gives ;C3=0;, then B2
    // adds B2=0;, then C3 again moves to the end as C3=1.
    EXPECT_EQ(u->katalogKararlari(), ";C3=0;");
    EXPECT_EQ(satir("C3")->durum()->metin(), "Sakvel off");
    EXPECT_FALSE(satir("C3")->anahtar()->acik());
    QTest::mouseClick(satir("B2")->anahtar(), Qt::LeftButton);
    olaylariIsle();
    EXPECT_EQ(u->katalogKararlari(), "C3=0;B2=0;");
    EXPECT_FALSE(satir("B2")->anahtar()->acik());
    QTest::mouseClick(satir("C3")->anahtar(), Qt::LeftButton);
    olaylariIsle();
    EXPECT_EQ(u->katalogKararlari(), "B2=0;C3=1;");
    EXPECT_TRUE(satir("C3")->anahtar()->acik());
    // The keyboard flips it too.
    satir("A1")->anahtar()->setFocus(Qt::TabFocusReason);
    // With focus on A1's switch, Space flips it from off to on and stores a true decision.
    QTest::keyClick(satir("A1")->anahtar(), Qt::Key_Space);
    olaylariIsle();
    EXPECT_EQ(u->katalogKarari("A1"), true);
    EXPECT_EQ(satir("A1")->durum()->metin(), "Sakvel active");
}

// --- Maintenance -----------------------------------------------------------------------

TEST_F(AyarlarTesti, BakimMetinleri) {
    pencere(Sekme::bakim);
    // The version box's subtitle joins its two parts with this separator.
    const QString ls(QChar::LineSeparator);
    auto* surum = sayfa()->findChild<ayarlar::Kutu*>("surumKutusu");
    // Buttons in layout order: report, update check, removal.
    EXPECT_EQ(test::dugmeMetinleri(sayfa()),
              (QStringList{"Create", "Check for updates", "Remove…"}));
    // No version from the system reads as the development build.
    EXPECT_EQ(surum->baslik()->metin(), "Sakvel development");
    EXPECT_EQ(
        surum->alt()->metin(),
        "Lightroom Classic —" + ls + "New versions are checked only when you press this button.");
    EXPECT_TRUE(yazilar().contains(
        "For support: the report is saved to your Desktop and a ready email to " +
        Bakim::destekAdresi() +
        " opens in your mail app; it is sent only when you press Send. Contains no photo names, "
        "paths or catalog names."));

    // A version from the fake system and a stored update answer.
    sistem->version = "1.3";
    u->setGuncelleme(QStringLiteral("Sakvel is up to date."));
    u->setDil("tr");
    olaylariIsle();
    EXPECT_EQ(test::dugmeMetinleri(sayfa()),
              (QStringList{"Oluştur", "Güncellemeleri denetle", "Kaldır…"}));
    EXPECT_EQ(surum->baslik()->metin(), "Sakvel 1.3");
    // The stored answer keeps its language.
    EXPECT_EQ(surum->alt()->metin(), "Lightroom Classic —" + ls + "Sakvel is up to date.");
    EXPECT_TRUE(yazilar().contains("Sakvel'i kaldır"));
    // Clearing both brings back the development title, now in Turkish.
    sistem->version.reset();
    u->setGuncelleme(std::nullopt);
    olaylariIsle();
    EXPECT_EQ(surum->baslik()->metin(), "Sakvel geliştirme");
}

TEST_F(AyarlarTesti, BakimDugmeleriIslerineGider) {
    pencere(Sekme::bakim);
    // The report: written to the desktop, shown, mailed.
    Bakim::saatKaynagi([] { return QDateTime::fromSecsSinceEpoch(1718000000, Qt::UTC); });
    // A fixed clock makes the report's file name known: its seconds value is part of the name.
    bas("Create");
    Bakim::saatKaynagi({});
    // The report lands on the Desktop under the home folder, is revealed in the file manager once
    // and opens as one mailto URL.
    EXPECT_TRUE(QFile::exists(test::ev() + "/Desktop/Sakvel-tani-1718000000.txt"));
    EXPECT_EQ(sistem->revealed.size(), 1u);
    ASSERT_EQ(sistem->opened.size(), 1u);
    EXPECT_TRUE(sistem->opened[0].starts_with("mailto:"));

    // The update check: the waiting text at once, then the answer from the server named
    // by the setting.
    test::YanitSunucusu sunucu;
    // A local server answers the version file with 2.0, and the update check reads its address
    // from the modelAdresi setting.
    sunucu.tamam("2.0\n");
    QSettings().setValue("modelAdresi", sunucu.adres());
    sistem->version = "1.0";
    auto* surum = sayfa()->findChild<ayarlar::Kutu*>("surumKutusu");
    // The answer may already have come by the next check, so either the waiting text or the answer
    // passes.
    bas("Check for updates");
    EXPECT_TRUE(surum->alt()->metin().endsWith("Checking…") ||
                surum->alt()->metin().endsWith("Sakvel 2.0 is available: sakvel.app"));
    ASSERT_TRUE(test::bekle(
        [&] { return surum->alt()->metin().endsWith("Sakvel 2.0 is available: sakvel.app"); }));
    // Only the version file was asked for.
    EXPECT_EQ(sunucu.istekler, QStringList{"/surum.txt"});

    // The removal: cancelled, nothing changes; confirmed, the scan pauses, the items go
    // to the Trash, the settings are removed and the application quits.
    auto* bakim = qobject_cast<BakimSekmesi*>(sayfa());
    // The quit is replaced by a flag so the test process keeps running.
    bool cikti = false;
    bakim->setCikis([&] { cikti = true; });
    UygulamaTestKapisi::tarama(*u, TaramaDurumu::suruyor());
    QDir().mkpath(test::ev() + "/Library/Application Support/Sakvel");
    // Answer 1 cancels: the scan keeps running, nothing goes to the Trash, no quit.
    etkilesim->dugmeler = {1};
    bas("Remove…");
    ASSERT_EQ(etkilesim->uyarilar.size(), 1u);
    EXPECT_EQ(etkilesim->uyarilar[0].mesaj, "Remove Sakvel");
    EXPECT_EQ(u->tarama().tur(), TaramaDurumu::Tur::suruyor);
    EXPECT_TRUE(sistem->trashed.empty());
    EXPECT_FALSE(cikti);
    // Pressed again, the removal goes through: the scan pauses, items are trashed, the quit is
    // called and every setting is gone.
    bas("Remove…");
    EXPECT_EQ(u->tarama().tur(), TaramaDurumu::Tur::duraklatildi);
    EXPECT_FALSE(sistem->trashed.empty());
    EXPECT_TRUE(cikti);
    EXPECT_TRUE(QSettings().allKeys().isEmpty());
}

// "Create" where no mail program takes the message, and where no file manager answers
// either: the report box says where the report is, in the page's language, under its
// subtitle; a report that opens its message clears it.
TEST_F(AyarlarTesti, RaporPostaAcilmayincaSekmedeSoylenir) {
    // Fixed clock, so every row's report has the same path.
    Bakim::saatKaynagi([] { return QDateTime::fromSecsSinceEpoch(1718000000, Qt::UTC); });
    const QString dosya = test::ev() + "/Desktop/Sakvel-tani-1718000000.txt";
    const QString ls(QChar::LineSeparator);
    struct Satir {
        bool yonetici;
        const char* dil;
        const char* dugme;
        const char* mesaj;  // the message's start
        const char* ekran;
    } tablo[] = {
        {true, "en", "Create", "No mail program opened the message. The report is shown in your "
                               "file manager: ", "ayarlar-bakim-posta-yok-en"},
        {false, "en", "Create", "No mail program or file manager could be opened. The report is "
                                "saved as ", "ayarlar-bakim-yonetici-yok-en"},
        {true, "tr", "Oluştur", "E-posta programı iletiyi açmadı. Rapor dosya yöneticisinde "
                                "gösterildi: ", "ayarlar-bakim-posta-yok-tr"},
        {false, "tr", "Oluştur", "E-posta programı da dosya yöneticisi de açılamadı. Rapor "
                                 "şuraya kaydedildi: ", "ayarlar-bakim-yonetici-yok-tr"},
    };
    // No URL opens, so no mail program takes the message in any row of the table.
    sistem->urlsOpen = false;
    for (const Satir& s : tablo) {
        SCOPED_TRACE(s.ekran);
        u->setDil(s.dil);
        sistem->fileManagerShows = s.yonetici;
        // The previous row's message is cleared so each row starts from the plain subtitle.
        u->setRaporDurumu(std::nullopt);  // the last case's message
        // A fresh window per row shows the row's language from its first build.
        auto* p = pencere(Sekme::bakim);
        auto* rapor = sayfa()->findChild<ayarlar::Kutu*>("raporKutusu");
        // The subtitle before the press; the message must follow it after one line separator.
        const QString once = rapor->alt()->metin();
        bas(QString::fromUtf8(s.dugme));
        EXPECT_TRUE(QFile::exists(dosya));
        const QString alt = rapor->alt()->metin();
        ASSERT_TRUE(alt.startsWith(once + ls)) << alt.toStdString();
        // Skips the subtitle and the one separator character.
        const QString mesaj = alt.mid(once.size() + 1);
        EXPECT_TRUE(mesaj.startsWith(QString::fromUtf8(s.mesaj))) << mesaj.toStdString();
        EXPECT_TRUE(mesaj.contains(dosya)) << mesaj.toStdString();
        EXPECT_TRUE(mesaj.contains(Bakim::destekAdresi())) << mesaj.toStdString();
        // Checked against the window's own size, so the longer subtitle must fit without growing
        // the window.
        test::ekranGoruntusu(p, QString::fromLatin1(s.ekran), p->size());
        EXPECT_TRUE(rapor->alt()->sigiyor());
    }
    // A mail program takes the next one: the message goes.
    sistem->urlsOpen = true;
    // With URLs opening, the report's message is cleared; the button is Turkish because the last
    // row left the language on tr.
    bas("Oluştur");
    EXPECT_FALSE(u->raporDurumu());
    EXPECT_FALSE(sayfa()->findChild<ayarlar::Kutu*>("raporKutusu")->alt()->metin().contains(ls));
    Bakim::saatKaynagi({});
}

// --- Screenshots ---------------------------------------------------------------------------

TEST_F(AyarlarTesti, EkranGoruntuleri) {
    // Two catalogs, one with a long name; A1 is the catalog in use.
    katalogYaz("A1", "/Fotolar/Aile arsivi 2009-2024.lrcat", 48210);
    katalogYaz("B2", "/Yedek/Eski.lrcat", 1520);
    u->setKatalog(Lightroom::liste("A1"));
    u->setModel("hizli");
    // One option off, so an unticked box is in the picture too.
    u->setPildeDuraklat(false);
    // With the battery option off, an unticked box appears too; a running move shows the status
    // row, the spinner and the disabled buttons.
    UygulamaTestKapisi::tasiniyor(*u, true);
    const char* sekmeler[] = {"genel", "model-ve-disk", "kataloglar", "bakim"};
    for (const auto& g : test::kGorunusler) {
        // Language and appearance first, then the status and update texts in that language, so a
        // picture never mixes languages.
        gorunusKur(g);
        UygulamaTestKapisi::tasimaDurumu(*u, Dil::metin("Moving… Search is unavailable meanwhile.",
                                                        "Taşınıyor… Bu sırada arama yapılamaz."));
        u->setGuncelleme(Dil::metin("Sakvel is up to date.", "Sakvel güncel."));
        for (int i = 0; i < 4; ++i) {
            // A fresh window per page; files are named ayarlar-<page>-<appearance>, for example
            // ayarlar-bakim-tr-koyu.
            auto* p = pencere(static_cast<Sekme>(i));
            test::ekranGoruntusu(
                p, QStringLiteral("ayarlar-%1-%2").arg(sekmeler[i], QString::fromStdString(g.ad())),
                p->size());
            // The page keeps 620 x 400 in every language and appearance.
            EXPECT_EQ(p->sayfa(static_cast<Sekme>(i))->size(), QSize(620, 400));
            // Hidden pickers are skipped; every shown one must report that its options fit.
            for (auto* s : p->findChildren<Secici*>()) {
                if (!s->isVisible()) continue;
                EXPECT_TRUE(s->sigiyor()) << s->objectName().toStdString();
            }
        }
    }
}

}  // namespace
}  // namespace sakvel
