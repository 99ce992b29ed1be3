// The scan window from published state: the face, its title, the buttons a person sees
// and can press and the operations each calls; the ready summary's boxes, notes and
// options; the progress and finished faces; the unreadable-photos sheet; screenshots.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QTableWidget>
#include <QTest>
#include <QVBoxLayout>
#include <algorithm>

#include "Platform/Model/testing/TinyModel.hpp"
#include "Platform/System/FakeSystem.hpp"
#include "Platform/testing/TempFolder.hpp"
#include "Sakvel/Services/Bicim.hpp"
#include "Sakvel/Services/Destek.hpp"
#include "Sakvel/State/tests/KatalogOrnegi.hpp"
#include "Sakvel/Ui/Menu/MenuPaneli.hpp"
#include "Sakvel/Ui/Ortak/Dugme.hpp"
#include "Sakvel/Ui/Ortak/Gorunum.hpp"
#include "Sakvel/Ui/Ortak/IlerlemeCubugu.hpp"
#include "Sakvel/Ui/Ortak/Yazi.hpp"
#include "Sakvel/Ui/TaramaEkrani/BittiYuzu.hpp"
#include "Sakvel/Ui/TaramaEkrani/DiskNotlari.hpp"
#include "Sakvel/Ui/TaramaEkrani/HazirYuzu.hpp"
#include "Sakvel/Ui/TaramaEkrani/IlerlemeYuzu.hpp"
#include "Sakvel/Ui/TaramaEkrani/Okunamayanlar.hpp"
#include "Sakvel/Ui/TaramaEkrani/SayiKutusu.hpp"
#include "Sakvel/Ui/TaramaEkrani/Secenek.hpp"
#include "Sakvel/Ui/TaramaEkrani/TaramaEkrani.hpp"
#include "Sakvel/Ui/TaramaEkrani/TaramaMetinleri.hpp"
#include "Sakvel/Ui/tests/ArayuzTesti.hpp"
#include "Sakvel/testing/TestOrtami.hpp"

namespace sakvel {
namespace {

using K = UygulamaTestKapisi;
using test::olaylariIsle;

// Builds a progress report from its five counts in one call, so each test can give done, total,
// unreadable, pending and speed on one line; the arguments go into the fields in that order.
Tarayici::Ilerleme ilerleme(std::int64_t biten, std::int64_t toplam, std::int64_t hata,
                            std::int64_t bekleyen, double hiz) {
    Tarayici::Ilerleme p;
    p.biten = biten;
    p.toplam = toplam;
    p.hata = hata;
    p.bekleyen = bekleyen;
    p.hiz = hiz;
    return p;
}

class TaramaEkraniTesti : public test::ArayuzTesti {
protected:
    void SetUp() override {
        ArayuzTesti::SetUp();
        // A fixed clock keeps time-of-day texts such as "finishes around …" the same on every run;
        // TearDown gives back an empty source so no later test inherits this one.
        TaramaMetinleri::saatKaynagi([] { return QDateTime(QDate(2026, 3, 1), QTime(14, 12)); });
    }
    void TearDown() override {
        // Clears the fixed clock before the base fixture's own teardown, so the next test starts
        // from the real time again.
        TaramaMetinleri::saatKaynagi({});
        ArayuzTesti::TearDown();
    }

    // The scan window in a fixed 760 × 520 window, its operations recorded.
    std::unique_ptr<QWidget> pencere() {
        auto p = std::make_unique<QWidget>();
        p->setFixedSize(760, 520);
        auto* yerlesim = new QVBoxLayout(p.get());
        yerlesim->setContentsMargins(0, 0, 0, 0);
        // The screen is owned by the window through its layout, so `ekran` is valid only while the
        // returned window lives; each call points it at the new screen.
        ekran = new TaramaEkrani(*u);
        // The three operations are recorded in order: preparation as "hazirlan", start as
        // "baslat", and pause as "duraklat:" followed by the reason the screen passes. The lambdas
        // capture the fixture, so they must not outlive it.
        ekran->setIslemler({[this] { cagrilar << "hazirlan"; }, [this] { cagrilar << "baslat"; },
                            [this](const QString& neden) { cagrilar << "duraklat:" + neden; }});
        yerlesim->addWidget(ekran);
        Gorunum::izle(p.get(), *u);
        // Shown and given a turn of the event loop before any check, so the first drawing is done
        // and isVisible checks on its children mean something.
        p->show();
        olaylariIsle();
        return p;
    }

    // The summary's `sanal` count is what the ready summary's third box shows: 37 gives "37". The
    // catalog file name is later shown before the model name, as in "Arşiv.lrcat · model".
    void katalog(const QString& dosya, std::int64_t sanal) {
        Lightroom::Katalog k;
        k.klasor = "/tmp/k";
        k.ozet.katalog = dosya;
        k.ozet.sanal = sanal;
        u->setKatalog(k);
    }

    // Sample states, each a face a person can meet.
    void hazir(qint64 taranacak) {
        // With 0 to scan the same ready state turns into the "No new photos to scan" face with
        // Start disabled; any positive count gives "Ready to scan".
        K::tarama(*u, TaramaDurumu::hazir());
        K::taranacak(*u, taranacak);
    }

    // The face's title is taken as the first visible text; an empty string comes back when nothing
    // is visible, so a missing title fails the comparison instead of crashing.
    QString baslik() const {
        const QStringList yazilar = test::gorunenYazilar(ekran);
        return yazilar.isEmpty() ? QString() : yazilar.first();
    }

    // Real scans of the state object `u` for one test: a fake system on mains power and
    // the tiny model installed. The machine's own system comes back when this goes, once
    // the windows are closed and the state object's work has ended (also when a check
    // stops the test).
    class GercekTarama {
    public:
        // Installs the fake system on mains power and keeps what `setSystem` hands back, so the
        // destructor can put it back. The tiny model is written under the support folder so
        // preparation finds a model to check.
        explicit GercekTarama(std::unique_ptr<Uygulama>& u) : u_(u) {
            auto sahte = std::make_unique<platform::FakeSystem>();
            sistem_ = sahte.get();
            sistem_->setPower(std::string(platform::kAcPower));
            onceki_ = platform::setSystem(std::move(sahte));
            platform::testing::writeTinyModelFolder(
                (destekKlasoru() + "/modeller/so400m").toStdString());
        }
        // The order matters: windows close first, then the state's work is awaited and the state
        // destroyed, and only then does the previous system come back, so the fake is still
        // installed while anything of that state runs. A timed-out wait is not treated as failure
        // here.
        ~GercekTarama() {
            for (QWidget* w : QApplication::topLevelWidgets()) w->close();
            if (u_) test::bekle([this] { return K::bosta(*u_); }, test::kWorkLimit);
            u_.reset();
            platform::setSystem(std::move(onceki_));
        }
        platform::FakeSystem& sistem() { return *sistem_; }

    private:
        // A reference to the fixture's pointer rather than to the object, so a test that replaces
        // the object (as a new launch does) still has the current one reset here.
        std::unique_ptr<Uygulama>& u_;
        platform::FakeSystem* sistem_ = nullptr;
        std::unique_ptr<platform::System> onceki_;
    };

    // Waits until no preparation or scan of `u` runs or waits.
    void bostaBekle() {
        // ASSERT inside a helper only returns from the helper; the calling test keeps running
        // after a timeout, so later checks may report follow-on failures.
        ASSERT_TRUE(test::bekle([this] { return K::bosta(*u); }, test::kWorkLimit));
    }

    TaramaEkrani* ekran = nullptr;
    // Every operation the screen calls lands here in call order; rows that press a button compare
    // it whole, so an extra or repeated call fails the row.
    QStringList cagrilar;
};

// One table from published state to the face's title, the visible buttons with whether
// they are enabled, and what pressing each one does.
TEST_F(TaramaEkraniTesti, YuzlerDugmelerVeIslemler) {
    // One row per face: the state is set up before the window is built, then the title, the
    // visible buttons and the effect of one press are checked.
    struct Satir {
        const char* ad;
        std::function<void(Uygulama&)> durum;
        QString baslik;
        QStringList dugmeler;                  // "!" before a title: shown but disabled
        QString basilan;                       // the button pressed
        QStringList cagrilar;                  // operations called
        std::function<void(Uygulama&)> sonra;  // what else must hold afterwards
    };
    // Only the first entry, marked "hata", counts as unreadable; the "bekliyor" one waits for a
    // disk, which is what makes "See why" appear on the finished face.
    const auto sorunlu = [](Uygulama& d) {
        K::sorunlular(d, {{"a", "/p/a.jpg", "hata", "Dosya bulunamadı"},
                          {"b", "/Volumes/X/b.jpg", "bekliyor", "Disk bağlı değil: X"}});
    };
    const Satir satirlar[] = {
        {"error over a running scan",
         [](Uygulama& d) {
             // An error set over a running scan still shows the error face, so the error outranks
             // the scan's own state.
             K::tarama(d, TaramaDurumu::suruyor());
             // Pressing "Try again" here must call only preparation and also clear this error, as
             // the row's `sonra` checks.
             d.setTaramaHatasi(QStringLiteral("The photo list could not be read"));
         },
         "Something went wrong",
         {"Try again"},
         "Try again",
         {"hazirlan"},
         [](Uygulama& d) { EXPECT_FALSE(d.taramaHatasi().has_value()); }},
        {"error while preparing",
         [](Uygulama& d) { d.setTaramaHatasi(QStringLiteral("x")); },
         "Something went wrong",
         {"Try again"},
         "",
         {},
         nullptr},
        {"preparing", [](Uygulama&) {}, "Preparing the scan", {}, "", {}, nullptr},
        {"ready",
         [this](Uygulama&) { hazir(120); },
         "Ready to scan",
         {"Back", "Start scan"},
         "Start scan",
         {"baslat"},
         nullptr},
        {"ready, Back",
         [this](Uygulama& d) {
             // Ready with 120 photos and the step set to 6; pressing Back must land on step 4 and
             // call no operation.
             hazir(120);
             // Step 6 is set after `hazir`, so Back is checked from a step other than the one it
             // goes back to.
             d.setAdim(6);
         },
         "Ready to scan",
         {"Back", "Start scan"},
         "Back",
         {},
         [](Uygulama& d) { EXPECT_EQ(d.adim(), 4); }},
        {"nothing to scan",
         [this](Uygulama&) { hazir(0); },
         "No new photos to scan",
         {"Back", "!Start scan"},
         "Start scan",
         {},
         nullptr},
        {"ready after the first full scan",
         [this](Uygulama& d) {
             // Once the first full scan is done the ready face drops Back and shows only Start; no
             // press is made in this row.
             hazir(5);
             // Without this flag the same 5 photos would give the "ready" row's two buttons.
             d.setIlkTaramaBitti(true);
         },
         "Ready to scan",
         {"Start scan"},
         "",
         {},
         nullptr},
        {"running",
         [](Uygulama& d) { K::tarama(d, TaramaDurumu::suruyor()); },
         "Scanning photos",
         {"Pause"},
         "Pause",
         {"duraklat:Paused"},
         nullptr},
        {"paused by the user",
         [](Uygulama& d) { K::tarama(d, TaramaDurumu::duraklatildi("Paused")); },
         "Scan paused",
         {"Resume"},
         "Resume",
         {"baslat"},
         nullptr},
        {"paused on battery",
         [](Uygulama& d) {
             // A battery reason gives the same "Scan paused" title and Resume button as a pause by
             // the user; only the status line differs.
             K::tarama(d, TaramaDurumu::duraklatildi("On battery; resumes when plugged in"));
         },
         "Scan paused",
         {"Resume"},
         "Resume",
         {"baslat"},
         nullptr},
        {"finished",
         [](Uygulama& d) { K::tarama(d, TaramaDurumu::bitti()); },
         "Sakvel is now ready for your archive",
         {"Done"},
         "Done",
         {},
         nullptr},
        {"finished with unreadable photos",
         [&](Uygulama& d) {
             // Finished plus one unreadable photo adds "See why" before "Done"; pressing it only
             // sets the sheet flag and calls no operation.
             K::tarama(d, TaramaDurumu::bitti());
             // Set after the finished state so the problem list is present when the window is
             // first drawn.
             sorunlu(d);
         },
         "Sakvel is now ready for your archive",
         {"See why", "Done"},
         "See why",
         {},
         [](Uygulama& d) { EXPECT_TRUE(d.sorunlarAcik()); }},
    };
    // Each row gets a fresh state and an empty call list, so no row sees another's buttons, flags
    // or calls.
    for (const Satir& s : satirlar) {
        SCOPED_TRACE(s.ad);
        yeniUygulama();
        cagrilar.clear();
        // The state is set before `pencere` builds the screen, so the face checked is the one
        // drawn from published state at creation.
        s.durum(*u);
        auto p = pencere();
        EXPECT_EQ(baslik(), s.baslik);
        QStringList gorunen;
        // Disabled buttons are kept in the list with a "!" before their text: "!Start scan" means
        // shown but not pressable.
        for (Dugme* d : test::gorunenDugmeler(ekran))
            gorunen << (d->isEnabled() ? "" : "!") + d->text();
        EXPECT_EQ(gorunen, s.dugmeler);
        // Rows with no button to press only check the title and buttons.
        if (!s.basilan.isEmpty()) {
            Dugme* d = test::dugme(ekran, s.basilan);
            ASSERT_NE(d, nullptr);
            // The click is followed by a turn of the event loop so queued effects (closing, step
            // change, sheet flag) have happened before the checks.
            QTest::mouseClick(d, Qt::LeftButton);
            olaylariIsle();
            EXPECT_EQ(cagrilar, s.cagrilar);
            if (s.sonra) s.sonra(*u);
        }
        if (s.basilan == "Done") {
            EXPECT_FALSE(p->isVisible()) << "Done closes the window";
        }
        // The sheet flag is cleared and the screen given a turn, so a sheet opened by "See why"
        // goes away before this row's window does.
        u->setSorunlarAcik(false);
        olaylariIsle();
    }
}

// The language of the moment of the press names the pause; a stored reason keeps its
// language when the language changes.
TEST_F(TaramaEkraniTesti, DuraklatmaNedeniDilinde) {
    // Turkish is set before the window is built, so the Pause button reads "Duraklat" and its
    // reason is taken in Turkish at the press.
    u->setDil("tr");
    K::tarama(*u, TaramaDurumu::suruyor());
    auto p = pencere();
    QTest::mouseClick(test::dugme(ekran, "Duraklat"), Qt::LeftButton);
    EXPECT_EQ(cagrilar, QStringList{"duraklat:Duraklatıldı"});
    // The reason published back is the Turkish text; switching to English afterwards must not
    // translate it.
    K::tarama(*u, TaramaDurumu::duraklatildi("Duraklatıldı"));
    u->setDil("en");
    olaylariIsle();
    auto* yuz = qobject_cast<IlerlemeYuzu*>(ekran->yuz());
    ASSERT_NE(yuz, nullptr);
    // The status line keeps the stored Turkish reason, while the button below follows the new
    // language.
    EXPECT_EQ(yuz->durumYazisi()->metin(), "Duraklatıldı");
    // A paused scan draws its bar grey; a running one does not.
    EXPECT_TRUE(yuz->cubuk()->gri());
    EXPECT_EQ(test::dugmeMetinleri(ekran), QStringList{"Resume"});
}

// The preparing face says what the preparation waits for, as the state object publishes
// it, and goes back to its own line when the wait is over.
TEST_F(TaramaEkraniTesti, HazirlikNeyiBeklediginiSoyler) {
    using B = HazirlikBeklemesi;
    // Each row pairs a language and a published wait with the line the preparing face must show as
    // its second visible text.
    const struct {
        const char* dil;
        std::optional<B> bekleme;
        QString satir;
    } satirlar[] = {
        {"en", B{B::Neden::model, 0, 0}, "Checking the model…"},
        {"en", B{B::Neden::dizin, 3, 5},
         "Another program is using the search index; trying again (3/5)…"},
        {"en", std::nullopt, "Reading the photo list and measuring this Mac's speed…"},
        {"tr", B{B::Neden::model, 0, 0}, "Model denetleniyor…"},
        {"tr", B{B::Neden::dizin, 2, 5},
         "Arama dizinini başka bir program kullanıyor; yeniden deneniyor (2/5)…"},
    };
    // One window serves every row; each row changes the language and the wait, and the face must
    // follow both without being rebuilt.
    auto p = pencere();
    for (const auto& s : satirlar) {
        SCOPED_TRACE(s.satir.toStdString());
        u->setDil(s.dil);
        // An empty wait sends the face back to its own preparing line, as the third row checks.
        K::hazirlikBeklemesi(*u, s.bekleme);
        olaylariIsle();
        const QStringList yazilar = test::gorunenYazilar(ekran);
        // The first visible text is the title, so at least two are needed before reading the line.
        ASSERT_GE(yazilar.size(), 2);
        EXPECT_EQ(yazilar[1], s.satir);
    }
}

TEST_F(TaramaEkraniTesti, HazirOzeti) {
    // 1200 shows as "1,200" in English and "1.200" in Turkish: the grouping follows the language.
    hazir(1200);
    katalog("/Users/a/Arşiv.lrcat", 37);
    // The notes come out as Arşiv, Zeta, arşiv, not in the order given: capitals sort before lower
    // case, so "Zeta" falls between the two spellings of "Arşiv".
    K::bekleyenDiskler(*u, {{"Zeta", 3}, {"Arşiv", 1200}, {"arşiv", 1}});
    auto p = pencere();
    auto* yuz = qobject_cast<HazirYuzu*>(ekran->yuz());
    ASSERT_NE(yuz, nullptr);
    EXPECT_EQ(yuz->kutu(0)->deger(), "1,200");
    // With no time estimate the second box shows "—" rather than a number.
    EXPECT_EQ(yuz->kutu(1)->deger(), "—");
    EXPECT_EQ(yuz->kutu(2)->deger(), "37");
    EXPECT_EQ(
        yuz->diskNotlari()->metinler(),
        (QStringList{
            "Disk Arşiv is not connected. Its 1,200 photos will be scanned when it is connected.",
            "Disk Zeta is not connected. Its 3 photos will be scanned when it is connected.",
            "Disk arşiv is not connected. Its 1 photos will be scanned when it is connected."}));

    // A 600-second estimate shows as the range "~8–15 dk" in Turkish, not as one figure.
    K::tahminiSaniye(*u, 600.0);
    u->setDil("tr");
    olaylariIsle();
    EXPECT_EQ(yuz->kutu(0)->deger(), "1.200");
    EXPECT_EQ(yuz->kutu(1)->deger(), "~8–15 dk");
    EXPECT_EQ(yuz->diskNotlari()->metinler().first(),
              "Arşiv diski bağlı değil. Bu diskteki 1.200 kare, disk bağlandığında taranır.");

    // The options write the settings at once, and follow them.
    EXPECT_TRUE(yuz->secenek(0)->kutu()->isChecked());
    // Clicking the first option's box writes the setting at once: sleep prevention goes off
    // without any apply step.
    yuz->secenek(0)->kutu()->click();
    EXPECT_FALSE(u->uykuEngelle());
    // A click on the option's text, 60 px in from its left edge, toggles it just as the box does.
    QTest::mouseClick(yuz->secenek(1), Qt::LeftButton, {}, QPoint(60, 6));  // the texts toggle too
    EXPECT_FALSE(u->pildeDuraklat());
    // The setting changed from outside ticks the box again after a turn: the option follows the
    // setting both ways.
    u->setPildeDuraklat(true);
    olaylariIsle();
    EXPECT_TRUE(yuz->secenek(1)->kutu()->isChecked());
    // The third option is text only; asking for its box gives null.
    EXPECT_EQ(yuz->secenek(2)->kutu(), nullptr) << "the third option has no control";

    // With no catalog the third box falls to "0", and an empty disk list hides the notes entirely.
    u->setKatalog(std::nullopt);
    K::bekleyenDiskler(*u, {});
    olaylariIsle();
    EXPECT_EQ(yuz->kutu(2)->deger(), "0");
    EXPECT_FALSE(yuz->diskNotlari()->isVisible());
}

TEST_F(TaramaEkraniTesti, IlerlemeYuzu) {
    // Running with 1000 to scan and no report yet; one disk "X" with 4 photos waits.
    K::tarama(*u, TaramaDurumu::suruyor());
    K::taranacak(*u, 1000);
    katalog("/Users/a/Arşiv.lrcat", 0);
    K::bekleyenDiskler(*u, {{"X", 4}});
    auto p = pencere();
    auto* yuz = qobject_cast<IlerlemeYuzu*>(ekran->yuz());
    ASSERT_NE(yuz, nullptr);
    // Before the first report.
    EXPECT_EQ(yuz->sayimYazisi()->metin(), "0 / 1,000 photos");
    // Before any report the status says it is still calculating and the speed box shows "0.0".
    EXPECT_EQ(yuz->durumYazisi()->metin(), "Calculating time…");
    EXPECT_EQ(yuz->kutu(0)->deger(), "0.0");
    EXPECT_EQ(yuz->cubuk()->oran(), 0.0);
    EXPECT_FALSE(yuz->cubuk()->gri());

    // 400 of 1000 at 0.5 per second leaves 600 photos, 1200 seconds, so "About 20 minutes left",
    // and the bar stands at 0.4.
    K::ilerleme(*u, ilerleme(400, 1000, 2, 3, 0.5));
    olaylariIsle();
    EXPECT_EQ(yuz->sayimYazisi()->metin(), "400 / 1,000 photos");
    EXPECT_TRUE(yuz->durumYazisi()->metin().startsWith("About 20 minutes left, finishes around "));
    EXPECT_DOUBLE_EQ(yuz->cubuk()->oran(), 0.4);
    EXPECT_EQ(yuz->kutu(0)->deger(), "0.5");
    // The second box is the report's unreadable count, 2.
    EXPECT_EQ(yuz->kutu(1)->deger(), "2");
    // The third box adds the report's 3 pending to disk X's 4 waiting photos: 3 + 4 = 7.
    EXPECT_EQ(yuz->kutu(2)->deger(), "7");
    // The subtitle is the catalog file name only, not its folder, then " · " and the model name.
    EXPECT_TRUE(test::gorunenYazilar(ekran).contains("Arşiv.lrcat · " + u->modelAdi()));

    u->setDil("tr");
    olaylariIsle();
    EXPECT_EQ(yuz->sayimYazisi()->metin(), "400 / 1.000 kare");
    EXPECT_TRUE(yuz->durumYazisi()->metin().startsWith("Yaklaşık 20 dakika kaldı, "));

    // A report with a total of 0 is counted as 1, so the bar is 0 / 1 = 0 and no division by zero
    // happens.
    K::ilerleme(*u, ilerleme(0, 0, 0, 0, 0));  // an empty list: the total counts as 1
    olaylariIsle();
    EXPECT_EQ(yuz->cubuk()->oran(), 0.0);
    // Progress reports update the face in place; a new face would break pointers such as `yuz`
    // held by callers.
    EXPECT_EQ(ekran->yuz(), yuz) << "progress reports update the same face";
}

// A real scan stopped part-way (on battery, after its first batch) and resumed with the
// face's own button: at once, before the resumed run's first report, the face and the
// tray panel show the photos stored so far out of the whole list, and the unreadable
// ones; not 0 out of the preparation's pending count.
TEST_F(TaramaEkraniTesti, SurdurunceBilinenIlerleme) {
    // Declared first, so it is destroyed after every other local here, including the window and
    // the temporary folder.
    GercekTarama gercek(u);
    platform::FakeSystem& sistem = gercek.sistem();
    platform::testing::TempFolder klasor;
    std::vector<Kare> kareler;
    // Readable photos are real 64×48 JPEGs; unreadable ones are only a path with no file. Each
    // call rewrites list "A" with every photo added so far, so after all three calls it holds 10 +
    // 2 + 70 = 82.
    const auto ekle = [&](const std::string& on, int n, bool okunur) {
        for (int i = 0; i < n; ++i) {
            const std::string yol = klasor.file(on + std::to_string(i) + ".jpg");
            if (okunur) {
                QImage resim(64, 48, QImage::Format_RGB32);
                resim.fill(qRgb(i * 3, 90, 200 - i));
                ASSERT_TRUE(resim.save(QString::fromStdString(yol), "JPG", 90));
            }
            kareler.push_back(test::kare(on + std::to_string(i), std::nullopt, yol));
        }
        test::listeYaz(Lightroom::listeler() + "/A", kareler,
                       static_cast<std::int64_t>(kareler.size()));
    };
    const auto bosta = [this] { bostaBekle(); };
    // Automatic scanning is off, so only the explicit calls below prepare and scan.
    u->setOtomatikTara(false);
    // The function given ignores its delay and callback, so nothing handed to it ever runs, and
    // the paused scan can resume only through the button.
    K::zamanlayici(*u, [](std::chrono::milliseconds, std::function<void()>) {});

    // 10 photos scanned; then 2 unreadable and 70 new ones, stopped after the first batch.
    ekle("o", 10, true);
    // First round: prepare and scan the 10 readable photos, waiting for each step to end.
    u->taramayaHazirlan();
    bosta();
    u->taramayiBaslat();
    bosta();
    ekle("e", 2, false);
    ekle("n", 70, true);
    u->taramayaHazirlan();
    bosta();
    // 72 = the 2 unreadable plus the 70 new photos; the first 10 are already stored.
    ASSERT_EQ(u->taranacak(), 72);
    // On battery the scan stops after its first batch, leaving the stored count strictly between
    // the first 10 and all 80 readable photos.
    sistem.setPower(std::string(platform::kBatteryPower));
    u->taramayiBaslat();
    bosta();
    ASSERT_EQ(u->tarama().tur(), TaramaDurumu::Tur::duraklatildi);
    const auto biten = static_cast<std::int64_t>(K::dizin(*u)->bitenler().size());
    ASSERT_GT(biten, 10);
    ASSERT_LT(biten, 80);

    // Mains power again before the window is built, so the resumed run is not paused at once.
    sistem.setPower(std::string(platform::kAcPower));
    auto p = pencere();
    // The real operations replace the recorded ones, so Resume starts an actual scan.
    ekran->setIslemler(TaramaIslemleri::uygulamanin(*u));
    test::dugme(ekran, "Resume")->click();
    ekran->yenileSimdi();  // no turn of the event loop: no report of the new run yet
    auto* yuz = qobject_cast<IlerlemeYuzu*>(ekran->yuz());
    ASSERT_NE(yuz, nullptr);
    // The count is the photos stored so far out of the whole list of 82, not out of the 72 the
    // preparation left pending.
    const QString sayim = sayi(biten) + " / 82";
    EXPECT_EQ(yuz->sayimYazisi()->metin(), sayim + " photos");
    EXPECT_EQ(yuz->durumYazisi()->metin(), "Calculating time…");
    EXPECT_DOUBLE_EQ(yuz->cubuk()->oran(), static_cast<double>(biten) / 82);
    EXPECT_FALSE(yuz->cubuk()->gri());
    // The 2 unreadable photos are known from the earlier run and show before any new report.
    EXPECT_EQ(yuz->kutu(1)->deger(), "2");
    EXPECT_EQ(test::dugmeMetinleri(ekran), QStringList{"Pause"});
    // The tray panel's progress line shows the same "stored / 82" as the face.
    EXPECT_EQ(Menu::ilerlemeSatiri(*u), sayim);

    // Once the resumed run ends, all 80 readable photos are stored and the face is the finished
    // one.
    bosta();
    olaylariIsle();
    EXPECT_EQ(TaramaEkrani::yuzTuru(*u), TaramaYuzu::Tur::bitti);
    EXPECT_EQ(u->ilerleme()->biten, 80);
}

// A catalog switched off shows its own counts or none, in the scan window and the tray
// panel: never the pending count another catalog's preparation left, never 0 out of 0
// for a list of photos after a new launch.
TEST_F(TaramaEkraniTesti, KapatilanKatalogunSayisi) {
    GercekTarama gercek(u);
    u->setDil("tr");
    // Writes a list named after the catalog with `n` photos and a catalog path of
    // "/Users/f/<name>.lrcat", so the subtitle can be found by ".lrcat".
    const auto katalogYaz = [](const QString& ad, int n) {
        std::vector<Kare> kareler;
        for (int i = 0; i < n; ++i)
            kareler.push_back(test::kare(ad.toStdString() + std::to_string(i), std::nullopt));
        test::listeYaz(Lightroom::listeler() + "/" + ad, kareler, n, "/Users/f/" + ad + ".lrcat");
    };
    // The face and the panel's progress line as a person reads them; "—" for a count the
    // face does not know.
    const auto okunan = [this] {
        // Redraws at once without a turn of the event loop, so each reading reflects the state at
        // the moment it is taken.
        ekran->yenileSimdi();
        auto* yuz = qobject_cast<IlerlemeYuzu*>(ekran->yuz());
        // Any face other than the progress face reads as one marker value, so a wrong face fails
        // the comparison clearly.
        if (yuz == nullptr) return QStringList{"another face"};
        const QStringList yazilar = test::gorunenYazilar(ekran);
        // The subtitle is the first visible text with ".lrcat" in it; an empty string stands for
        // none.
        const auto altBaslik = std::find_if(yazilar.begin(), yazilar.end(),
                                            [](const QString& y) { return y.contains(".lrcat"); });
        return QStringList{baslik(),
                           altBaslik == yazilar.end() ? QString() : *altBaslik,
                           yuz->sayimYazisi()->metin(),
                           yuz->cubuk()->isVisible() ? "bar" : "no bar",
                           yuz->kutu(0)->deger(),
                           yuz->kutu(1)->deger(),
                           yuz->kutu(2)->deger(),
                           Menu::ilerlemeSatiri(*u).value_or("no progress line")};
    };
    const QString model = u->modelAdi();

    // "Ana" (6 photos) ready to scan and switched off; "Ikinci" (4 photos) switched on
    // and off again while it is being prepared.
    katalogYaz("Ana", 6);
    katalogYaz("Ikinci", 4);
    // "Ana" is prepared first so its 6 are pending when it is switched off.
    u->setKatalog(Lightroom::liste("Ana"));
    u->taramayaHazirlan();
    bostaBekle();
    ASSERT_EQ(u->taranacak(), 6);
    auto p = pencere();
    // Toggling the current catalog switches its scan off: the face pauses and still shows Ana's
    // own 0 / 6.
    u->katalogTaramasiniDegistir(*u->katalog());
    bostaBekle();
    EXPECT_EQ(okunan(), (QStringList{"Tarama duraklatıldı", "Ana.lrcat · " + model, "0 / 6 kare",
                                     "bar", "0.0", "0", "0", "0 / 6"}));
    // "Ikinci" is switched on and off at once, while its preparation runs, so no count of its own
    // is known: dashes, no bar and no tray line, not Ana's 6.
    u->katalogTaramasiniDegistir(*Lightroom::liste("Ikinci"));
    u->katalogTaramasiniDegistir(*u->katalog());
    bostaBekle();
    EXPECT_EQ(okunan(), (QStringList{"Tarama duraklatıldı", "Ikinci.lrcat · " + model, "", "no bar",
                                     "—", "—", "—", "no progress line"}));

    // "Ikinci" switched on and prepared: ready, then off on the ready summary; a new
    // launch shows the catalog paused, with no count rather than 0 out of 0.
    u->katalogTaramasiniDegistir(*u->katalog());
    // Switched on again and prepared to the end: the ready face.
    bostaBekle();
    ASSERT_EQ(TaramaEkrani::yuzTuru(*u), TaramaYuzu::Tur::hazir);
    // Switched off from the ready summary: the prepared count of 4 is kept as 0 / 4.
    u->katalogTaramasiniDegistir(*u->katalog());
    bostaBekle();
    EXPECT_EQ(okunan(), (QStringList{"Tarama duraklatıldı", "Ikinci.lrcat · " + model, "0 / 4 kare",
                                     "bar", "0.0", "0", "0", "0 / 4"}));
    // The window goes before the state it was built on, so the screen never outlives it.
    p.reset();
    u.reset();
    // A fresh state with nothing carried over in memory, as after a new launch.
    u = std::make_unique<Uygulama>();
    u->taramayaHazirlan();  // as the main window does when it is shown
    bostaBekle();
    p = pencere();
    // After the launch the paused catalog shows no count rather than 0 out of 0.
    EXPECT_EQ(okunan(), (QStringList{"Tarama duraklatıldı", "Ikinci.lrcat · " + model, "", "no bar",
                                     "—", "—", "—", "no progress line"}));
    // No turn of the event loop is needed: `okunan` redraws at once, so the English texts are
    // checked directly.
    u->setDil("en");
    EXPECT_EQ(okunan(), (QStringList{"Scan paused", "Ikinci.lrcat · " + u->modelAdi(), "", "no bar",
                                     "—", "—", "—", "no progress line"}));
}

TEST_F(TaramaEkraniTesti, BittiYuzu) {
    // 5321 photos scanned and one photo waiting for disk X; a waiting photo is not unreadable, so
    // the unreadable bar stays hidden.
    K::tarama(*u, TaramaDurumu::bitti());
    K::taranmisSayisi(*u, 5321);
    K::sorunlular(*u, {{"a", "/p/a.jpg", "bekliyor", "Disk bağlı değil: X"}});
    // The disk notes are sorted by name: Foto before X.
    K::bekleyenDiskler(*u, {{"X", 1}, {"Foto", 12}});
    auto p = pencere();
    auto* yuz = qobject_cast<BittiYuzu*>(ekran->yuz());
    ASSERT_NE(yuz, nullptr);
    // Without a catalog the line starts straight with " · ".
    EXPECT_TRUE(test::gorunenYazilar(ekran).contains(" · 5,321 photos scanned"))
        << "no catalog: begins with \" · \"";
    EXPECT_FALSE(yuz->okunamayanCubugu()->isVisible()) << "waiting photos are not unreadable";
    EXPECT_EQ(yuz->diskNotlari()->metinler(),
              (QStringList{
                  "12 photos on Foto are waiting; they will be scanned when the disk is connected.",
                  "1 photos on X are waiting; they will be scanned when the disk is connected."}));

    // Once a report exists its done count, 900, is shown in place of the earlier 5321.
    K::ilerleme(*u, ilerleme(900, 1000, 0, 0, 3));
    std::vector<Dizin::Sorunlu> hatalar;
    // 1234 unreadable photos show as "1,234" in English and "1.234" in Turkish.
    for (int i = 0; i < 1234; ++i)
        hatalar.push_back({std::to_string(i), "/p/" + std::to_string(i), "hata", "x"});
    K::sorunlular(*u, hatalar);
    olaylariIsle();
    EXPECT_TRUE(test::gorunenYazilar(ekran).contains(" · 900 photos scanned"));
    EXPECT_TRUE(yuz->okunamayanCubugu()->isVisible());
    EXPECT_TRUE(test::gorunenYazilar(ekran).contains("1,234 photos could not be read"));
    u->setDil("tr");
    olaylariIsle();
    EXPECT_TRUE(test::gorunenYazilar(ekran).contains("1.234 kare okunamadı"));

    // "Done" is the window's default button.
    p->activateWindow();
    // The window must be active for the Return key to reach its default button.
    ASSERT_TRUE(QTest::qWaitForWindowActive(p.get(), test::kStateLimitMs));
    // Return presses the default button, "Done", which closes the window.
    QTest::keyClick(p.get(), Qt::Key_Return);
    EXPECT_FALSE(p->isVisible());
}

// The sheet shows while `sorunlarAcik` holds, lists the unreadable photos only, and every
// way of closing it clears the flag.
TEST_F(TaramaEkraniTesti, OkunamayanlarSayfasi) {
    // Three problems, two marked "hata": the sheet lists only those two, and its title counts 2.
    K::tarama(*u, TaramaDurumu::bitti());
    K::sorunlular(*u, {{"a", "/Volumes/Foto/2019/very/long/folder/names/here/IMG_0001.CR3", "hata",
                        "Dosya okunamadı ya da biçim desteklenmiyor"},
                       {"b", "/Volumes/X/b.jpg", "bekliyor", "Disk bağlı değil: X"},
                       {"c", "/p/c.jpg", "hata", "Dosya bulunamadı"}});
    auto p = pencere();
    // Each pass reopens the sheet through the flag, then closes it one way; every way must clear
    // the flag and remove the sheet.
    for (const char* kapatma : {"Close", "Esc", "Try again"}) {
        SCOPED_TRACE(kapatma);
        cagrilar.clear();
        u->setSorunlarAcik(true);
        olaylariIsle();
        Okunamayanlar* sayfa = ekran->sayfa();
        ASSERT_NE(sayfa, nullptr);
        EXPECT_TRUE(sayfa->isVisible());
        // The sheet is modal to its window only, not to the whole application.
        EXPECT_EQ(sayfa->windowModality(), Qt::WindowModal);
        EXPECT_EQ(sayfa->baslik(), "2 photos could not be read");
        ASSERT_EQ(sayfa->tablo()->rowCount(), 2);
        // The second row is photo "c"; its stored Turkish reason shows in English.
        EXPECT_EQ(sayfa->tablo()->item(1, 1)->text(), "File not found");
        if (QString(kapatma) == "Esc") {
            // Escape goes to the sheet itself, which has the focus while it is open.
            QTest::keyClick(sayfa, Qt::Key_Escape);
        } else {
            QTest::mouseClick(test::dugme(sayfa, kapatma), Qt::LeftButton);
        }
        olaylariIsle();
        EXPECT_FALSE(u->sorunlarAcik());
        EXPECT_EQ(ekran->sayfa(), nullptr);
        // Only "Try again" calls an operation, preparation; the other two close without any call.
        EXPECT_EQ(cagrilar,
                  QString(kapatma) == "Try again" ? QStringList{"hazirlan"} : QStringList{});
    }
    // Cleared by the state object: the sheet goes away too.
    u->setSorunlarAcik(true);
    olaylariIsle();
    ASSERT_NE(ekran->sayfa(), nullptr);
    // Cleared by the published state, not by the sheet: the sheet must still go away.
    u->setSorunlarAcik(false);
    olaylariIsle();
    EXPECT_EQ(ekran->sayfa(), nullptr);
}

TEST_F(TaramaEkraniTesti, EkranGoruntuleri) {
    // Each face is a name for the screenshot file and the state that produces it.
    struct Yuz {
        const char* ad;
        std::function<void(Uygulama&)> durum;
    };
    // All three are marked "hata", including the disconnected disk, so all three appear on the
    // sheet.
    const auto okunamayanlar = [](Uygulama& d) {
        K::sorunlular(
            d,
            {{"a", "/Volumes/Foto/2019/very/long/folder/names/for/a/trip/to/the/coast/IMG_0001.CR3",
              "hata", "Dosya okunamadı ya da biçim desteklenmiyor"},
             {"c", "/Users/a/Pictures/c.jpg", "hata", "Dosya bulunamadı"},
             {"d", "/Volumes/Arşiv/d.jpg", "hata", "Disk bağlı değil: Arşiv"}});
    };
    // Faces in a fixed order; each is shot in every appearance.
    const Yuz yuzler[] = {
        {"hata",
         [](Uygulama& d) {
             d.setTaramaHatasi(QStringLiteral(
                 "The photo list could not be read: liste.jsonl line 12 is not a JSON object."));
         }},
        {"hazirlik", [](Uygulama&) {}},
        {"hazirlik-model",
         [](Uygulama& d) {
             K::hazirlikBeklemesi(d, HazirlikBeklemesi{HazirlikBeklemesi::Neden::model, 0, 0});
         }},
        {"hazirlik-kilit",
         [](Uygulama& d) {
             K::hazirlikBeklemesi(d, HazirlikBeklemesi{HazirlikBeklemesi::Neden::dizin, 2, 5});
         }},
        {"hata-kilit",
         [](Uygulama& d) {
             // The text is chosen by the current language, which is set before this runs, so each
             // appearance gets its own.
             d.setTaramaHatasi(
                 d.dil() == "en"
                     ? QStringLiteral("Another program is using this catalog's search index. "
                                      "Close that program, then click \"Try again\". (Dizin "
                                      "komut: database is locked)")
                     : QStringLiteral("Bu kataloğun arama dizinini başka bir program "
                                      "kullanıyor. O programı kapatıp \"Yeniden dene\"ye "
                                      "basın. (Dizin komut: database is locked)"));
         }},
        {"hazir",
         [this](Uygulama& d) {
             // 48,213 photos with a 5400-second estimate, a catalog with 1312, and two waiting
             // disks, so every box and note is filled.
             hazir(48213);
             K::tahminiSaniye(d, 5400.0);
             katalog("/Users/a/Pictures/Lightroom/Arşiv 2024.lrcat", 1312);
             K::bekleyenDiskler(d, {{"Foto Arşivi", 1200}, {"Zeta", 3}});
             // One option off, so an unticked box is in the picture too.
             d.setPildeDuraklat(false);
         }},
        {"hazir-bos", [this](Uygulama&) { hazir(0); }},
        {"suruyor",
         [this](Uygulama& d) {
             K::tarama(d, TaramaDurumu::suruyor());
             katalog("/Users/a/Pictures/Lightroom/Arşiv 2024.lrcat", 1312);
             // 18,400 of 48,213 with 12 unreadable and 3 pending, at 14.7 per second.
             K::ilerleme(d, ilerleme(18400, 48213, 12, 3, 14.7));
             K::bekleyenDiskler(d, {{"Foto Arşivi", 1200}});
         }},
        {"duraklatildi",
         [this](Uygulama& d) {
             // The reason follows the language set just before, as a stored reason keeps its
             // language.
             K::tarama(d, TaramaDurumu::duraklatildi(d.dil() == "en"
                                                         ? "On battery; resumes when plugged in"
                                                         : "Pil gücünde; prize takınca sürer"));
             katalog("/Users/a/Pictures/Lightroom/Arşiv 2024.lrcat", 1312);
             K::ilerleme(d, ilerleme(18400, 48213, 12, 3, 14.7));
         }},
        {"duraklatildi-sayisiz",
         [this](Uygulama& d) {
             // A catalog switched off before it was prepared: no count is known.
             K::tarama(d, TaramaDurumu::duraklatildi(d.dil() == "en" ? "Paused" : "Duraklatıldı"));
             katalog("/Users/a/Pictures/Lightroom/Arşiv 2024.lrcat", 1312);
         }},
        {"bitti",
         [&, this](Uygulama& d) {
             K::tarama(d, TaramaDurumu::bitti());
             katalog("/Users/a/Pictures/Lightroom/Arşiv 2024.lrcat", 1312);
             K::ilerleme(d, ilerleme(48201, 48201, 12, 0, 14.7));
             okunamayanlar(d);
             K::bekleyenDiskler(d, {{"Foto Arşivi", 1200}});
         }},
    };
    // Every appearance times every face, each with a fresh state whose language is set before its
    // state, so texts chosen by `d.dil()` match.
    for (const auto& g : test::kGorunusler) {
        for (const Yuz& y : yuzler) {
            yeniUygulama();
            u->setDil(g.dil);
            y.durum(*u);
            auto p = pencere();
            // The appearance is set after the window is built; the screenshot is taken after that.
            gorunusKur(g);
            test::ekranGoruntusu(
                p.get(), QStringLiteral("tarama-%1-%2").arg(y.ad, QString::fromStdString(g.ad())),
                QSize(760, 520));
            // The finished face also shoots the unreadable-photos sheet at 720 × 500, then clears
            // the flag so the sheet goes before the window.
            if (QString(y.ad) == "bitti") {
                u->setSorunlarAcik(true);
                olaylariIsle();
                ASSERT_NE(ekran->sayfa(), nullptr);
                test::ekranGoruntusu(ekran->sayfa(),
                                     "okunamayanlar-" + QString::fromStdString(g.ad()),
                                     QSize(720, 500));
                u->setSorunlarAcik(false);
                olaylariIsle();
            }
        }
    }
}

}  // namespace
}  // namespace sakvel
