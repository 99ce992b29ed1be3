// The tray item and its panel: the title, the percentage, the progress line and the rows
// for each state, what the rows do, the icon redrawn only when its label changes, and
// screenshots of the panel.
#include <gtest/gtest.h>

#include <QMenu>
#include <QSettings>
#include <QSystemTrayIcon>

#include "Sakvel/Ui/Ortak/Gorunum.hpp"
#include "Sakvel/Ui/Menu/MenuPaneli.hpp"
#include "Sakvel/Ui/Menu/MenuSimgesi.hpp"
#include "Sakvel/Ui/Ortak/Renk.hpp"
#include "Sakvel/Ui/tests/ArayuzTesti.hpp"
#include "Sakvel/testing/KayitliEtkilesim.hpp"

namespace sakvel {
namespace {

using Ilerleme = Tarayici::Ilerleme;

// Fixture on top of ArayuzTesti, which supplies the application `u`; it adds a helper that puts
// `u` into a chosen scan state and three counters that record which shell action a menu row ran.
class MenuTest : public test::ArayuzTesti {
protected:
    // Sets the setup flag, the scan state and the progress through the test gate, then processes
    // events last so that whatever the change queues (panel rows, icon label) has run before the
    // caller checks anything.
    void durum(const TaramaDurumu& d, std::optional<Ilerleme> i = std::nullopt,
               bool kurulumBitti = true) {
        u->setKurulumBitti(kurulumBitti);
        UygulamaTestKapisi::tarama(*u, d);
        UygulamaTestKapisi::ilerleme(*u, i);
        test::olaylariIsle();
    }

    // Builds fresh callbacks on each call; the open, settings and quit callbacks each bump their
    // own counter on the fixture, so a test can tell which of the three a row triggered.
    MenuEylemleri eylemler() {
        return {[this] { ++acilan; }, [this] { ++ayarlar; }, [this] { ++cikis; }};
    }
    // Counters start at zero in every test because gtest builds a new fixture for each one.
    int acilan = 0;
    int ayarlar = 0;
    int cikis = 0;
};

// One row per state. The paused title is the reason given to duraklatildi, unchanged by the
// language. Whenever setup is not finished, the title is "Setup in progress" whether the scan is
// ready or preparing. A preparing scan with setup done shows just "Sakvel".
TEST_F(MenuTest, BaslikVeSatirlarDurumaGore) {
    struct Satir {
        TaramaDurumu durum;
        bool kurulumBitti;
        const char* baslikEn;
        const char* baslikTr;
        const char* ilkSatirEn;  // the first row
    } tablo[] = {
        {TaramaDurumu::suruyor(), true, "Scanning photos", "Kareler taranıyor", "Pause"},
        {TaramaDurumu::bitti(), true, "Scan finished", "Tarama bitti", "Language: English → Türkçe"},
        {TaramaDurumu::duraklatildi("Duraklatıldı"), true, "Duraklatıldı", "Duraklatıldı", "Resume"},
        {TaramaDurumu::hazir(), true, "Sakvel", "Sakvel", "Language: English → Türkçe"},
        {TaramaDurumu::hazirlaniyor(), true, "Sakvel", "Sakvel", "Language: English → Türkçe"},
        {TaramaDurumu::hazirlaniyor(), false, "Setup in progress", "Kurulum sürüyor",
         "Language: English → Türkçe"},
        {TaramaDurumu::hazir(), false, "Setup in progress", "Kurulum sürüyor",
         "Language: English → Türkçe"},
    };
    // For each row the English title and rows are checked first, then the language is switched and
    // the Turkish title and quit row are checked on the same state.
    for (const Satir& s : tablo) {
        SCOPED_TRACE(s.baslikEn);
        durum(s.durum, std::nullopt, s.kurulumBitti);
        u->setDil("en");
        EXPECT_EQ(Menu::baslik(*u), QString::fromUtf8(s.baslikEn));
        const auto satirlar = Menu::satirlar(*u, eylemler());
        EXPECT_EQ(satirlar.front().metin, QString::fromUtf8(s.ilkSatirEn));
        EXPECT_EQ(satirlar.back().metin, "Quit Sakvel");
        // Only running and paused states put a Pause or Resume row on top, giving 5 rows. The
        // other states start with the language row and have 4. Quit is always last.
        EXPECT_EQ(satirlar.size(), s.durum.tur() == TaramaDurumu::Tur::suruyor ||
                                           s.durum.tur() == TaramaDurumu::Tur::duraklatildi
                                       ? 5u
                                       : 4u);
        u->setDil("tr");
        EXPECT_EQ(Menu::baslik(*u), QString::fromUtf8(s.baslikTr));
        EXPECT_EQ(Menu::satirlar(*u, eylemler()).back().metin, "Sakvel'den çık");
    }
}

// The label is done / total × 100 cut down, not capped. 199/200 shows %99, not %100, and 250/200
// shows %125. Totals near 10^17 still give %90. A zero total, no progress, a paused scan or a
// finished scan give no label at all.
TEST_F(MenuTest, YuzdeKesilirSinirlanmaz) {
    struct Satir {
        TaramaDurumu durum;
        std::optional<Ilerleme> ilerleme;
        std::optional<QString> etiket;
    } tablo[] = {
        {TaramaDurumu::suruyor(), Ilerleme{0, 200, 0, 0, 0}, "%0"},
        {TaramaDurumu::suruyor(), Ilerleme{199, 200, 0, 0, 1.5}, "%99"},
        {TaramaDurumu::suruyor(), Ilerleme{250, 200, 0, 0, 1}, "%125"},
        {TaramaDurumu::suruyor(), Ilerleme{90'000'000'000'000'000, 100'000'000'000'000'000, 0, 0, 1},
         "%90"},
        {TaramaDurumu::suruyor(), Ilerleme{0, 0, 0, 0, 0}, std::nullopt},
        {TaramaDurumu::suruyor(), std::nullopt, std::nullopt},
        {TaramaDurumu::duraklatildi("Paused"), Ilerleme{50, 200, 0, 0, 1}, std::nullopt},
        {TaramaDurumu::bitti(), Ilerleme{200, 200, 0, 0, 1}, std::nullopt},
    };
    for (const Satir& s : tablo) {
        durum(s.durum, s.ilerleme);
        // The failure message prints the expected label, or "none" when no label is expected.
        EXPECT_EQ(Menu::etiket(*u), s.etiket) << s.etiket.value_or("none").toStdString();
    }
}

// The progress row is done / total with the language's digit grouping: a comma in English, a dot
// in Turkish. A remaining time is added only when the fifth progress field is non-zero.
TEST_F(MenuTest, IlerlemeSatiri) {
    u->setDil("en");
    durum(TaramaDurumu::suruyor(), Ilerleme{1200, 2000, 0, 0, 0});
    EXPECT_EQ(Menu::ilerlemeSatiri(*u), "1,200 / 2,000");  // no speed: no remaining time
    // A paused scan still shows the row and the time left. Here 800 photos remain with the fifth
    // field at 4. A finished scan and a zero total give no row.
    durum(TaramaDurumu::duraklatildi("Paused"), Ilerleme{1200, 2000, 0, 0, 4});
    EXPECT_EQ(Menu::ilerlemeSatiri(*u), "1,200 / 2,000 · about 3 minutes left");
    u->setDil("tr");
    EXPECT_EQ(Menu::ilerlemeSatiri(*u), "1.200 / 2.000 · yaklaşık 3 dakika kaldı");
    durum(TaramaDurumu::bitti(), Ilerleme{2000, 2000, 0, 0, 4});
    EXPECT_FALSE(Menu::ilerlemeSatiri(*u));
    durum(TaramaDurumu::suruyor(), Ilerleme{0, 0, 0, 0, 0});
    EXPECT_FALSE(Menu::ilerlemeSatiri(*u));
}

// Replaces the fixture's application with one built on a recording interaction, so the alert the
// language switch raises can be counted.
TEST_F(MenuTest, SatirlarinEylemleri) {
    auto etkilesim = std::make_shared<test::KayitliEtkilesim>();
    u = std::make_unique<Uygulama>(etkilesim);
    u->setDil("en");
    durum(TaramaDurumu::suruyor(), Ilerleme{10, 20, 0, 0, 1});
    // The panel is built once. Its row texts follow later state changes without being rebuilt, as
    // the checks after each action show.
    MenuPaneli panel(*u, eylemler());
    test::olaylariIsle();
    ASSERT_EQ(panel.satirMetinleri().first(), "Pause");
    // Pause takes the reason in the language of the moment.
    Menu::satirlar(*u, eylemler())[0].eylem();
    test::olaylariIsle();
    EXPECT_EQ(u->tarama().tur(), TaramaDurumu::Tur::duraklatildi);
    // The pause reason comes out in English because the language is "en" at the moment of pausing.
    EXPECT_EQ(u->tarama().neden(), "Paused");
    EXPECT_EQ(Menu::baslik(*u), "Paused");
    EXPECT_EQ(panel.satirMetinleri().first(), "Resume");
    // The language row switches and tells the user.
    Menu::satirlar(*u, eylemler())[1].eylem();
    test::olaylariIsle();
    EXPECT_EQ(u->dil(), "tr");
    EXPECT_EQ(etkilesim->uyarilar.size(), 1u);
    EXPECT_EQ(panel.satirMetinleri()[1], "Dil: Türkçe → English");
    // Open, settings and quit go to the shell.
    const auto satirlar = Menu::satirlar(*u, eylemler());
    satirlar[2].eylem();
    satirlar[3].eylem();
    satirlar[4].eylem();
    EXPECT_EQ(acilan, 1);
    EXPECT_EQ(ayarlar, 1);
    EXPECT_EQ(cikis, 1);
}

TEST_F(MenuTest, SimgeYalnizcaEtiketDegisinceCizilir) {
    MenuSimgesi simge(*u, eylemler());
    // The draw count at construction is the baseline; every later count is compared with it.
    const int ilk = simge.cizimSayisi();
    // With no progress there is no label, and the tooltip falls back to the application's name.
    EXPECT_FALSE(simge.etiket());
    EXPECT_EQ(simge.tepsi()->toolTip(), "Sakvel");
    durum(TaramaDurumu::suruyor(), Ilerleme{0, 200, 0, 0, 0});
    EXPECT_EQ(simge.etiket(), "%0");
    EXPECT_EQ(simge.tepsi()->toolTip(), "%0");
    const int sifir = simge.cizimSayisi();
    EXPECT_EQ(sifir, ilk + 1);
    // Progress that does not change the percentage draws nothing.
    durum(TaramaDurumu::suruyor(), Ilerleme{1, 200, 0, 0, 2});
    EXPECT_EQ(simge.cizimSayisi(), sifir);
    durum(TaramaDurumu::suruyor(), Ilerleme{2, 200, 0, 0, 2});
    EXPECT_EQ(simge.etiket(), "%1");
    EXPECT_EQ(simge.cizimSayisi(), sifir + 1);
    // The context menu's first row is the label, disabled; the rows follow.
    emit simge.menu()->aboutToShow();
    const auto eylemler = simge.menu()->actions();
    ASSERT_GE(eylemler.size(), 3);
    EXPECT_EQ(eylemler[0]->text(), "%1");
    EXPECT_FALSE(eylemler[0]->isEnabled());
    EXPECT_EQ(eylemler.last()->text(), "Quit Sakvel");
    eylemler.last()->trigger();
    EXPECT_EQ(cikis, 1);
}

// The tray keeps one panel: hidden between openings, it is laid out again for the rows
// of the moment each time it opens and whenever its rows change while it is open, so
// every row keeps its full height.
TEST_F(MenuTest, PanelHerAcilistaSatirlarinaGoreYerlesir) {
    struct Hal {
        const char* ad;
        TaramaDurumu durum;
        std::optional<Ilerleme> ilerleme;
        bool kurulumBitti;
    };
    const Hal bitti{"bitti", TaramaDurumu::bitti(), Ilerleme{650, 650, 0, 0, 3}, true};
    const Hal duraklatildi{"duraklatildi", TaramaDurumu::duraklatildi("Paused"),
                           Ilerleme{562, 650, 0, 0, 3}, true};
    const Hal suruyor{"suruyor", TaramaDurumu::suruyor(), Ilerleme{100, 650, 0, 0, 3}, true};
    const Hal kurulum{"kurulum", TaramaDurumu::hazirlaniyor(), std::nullopt, false};
    // Each pair moves between states with different rows. Running and paused have a Pause/Resume
    // row and a progress line. Finished and setup have neither, so the panel's height must change
    // in both directions.
    const std::pair<Hal, Hal> gecisler[] = {
        {bitti, duraklatildi}, {duraklatildi, bitti}, {kurulum, suruyor},
        {suruyor, kurulum},    {bitti, suruyor},      {duraklatildi, kurulum},
    };
    // Row widgets must match the row texts one for one. Each row must be at least its size hint
    // high and lie inside the panel. Each must start below the previous row's bottom; `onceki`
    // begins at -1 so the first row may start at 0.
    auto denetle = [](MenuPaneli& panel, const std::string& ne) {
        SCOPED_TRACE(ne);
        ASSERT_TRUE(panel.isVisible());
        const auto satirlar = panel.gorunenSatirlar();
        ASSERT_EQ(static_cast<qsizetype>(satirlar.size()), panel.satirMetinleri().size());
        int onceki = -1;
        for (const QWidget* s : satirlar) {
            const QRect alan(s->mapTo(&panel, QPoint(0, 0)), s->size());
            EXPECT_GE(s->height(), s->sizeHint().height()) << "a row cut";
            EXPECT_TRUE(panel.rect().contains(alan)) << "a row outside the panel";
            EXPECT_GT(alan.top(), onceki) << "rows overlap";
            // A QRect's bottom is top + height − 1, so the next row's top must be strictly
            // greater.
            onceki = alan.bottom();
        }
        // No more than the content needs either: 14 below the last row.
        EXPECT_EQ(panel.height() - 1 - onceki, 14);
    };
    u->setDil("en");
    for (const auto& [once, sonra] : gecisler) {
        const std::string ad = std::string(once.ad) + " -> " + sonra.ad;
        durum(once.durum, once.ilerleme, once.kurulumBitti);
        // A new panel for each pair, opened with an empty anchor rectangle at the origin.
        MenuPaneli panel(*u, eylemler());
        panel.ac(QRect(), QPoint(0, 0));
        test::olaylariIsle();
        denetle(panel, ad + ", first opening");
        // Closed; the state changes; opened again.
        panel.hide();
        test::olaylariIsle();
        durum(sonra.durum, sonra.ilerleme, sonra.kurulumBitti);
        panel.ac(QRect(), QPoint(0, 0));
        // Checked before any event is processed, so the layout must already be right when ac
        // returns, then checked again after events run.
        denetle(panel, ad + ", opened again at once");
        test::olaylariIsle();
        denetle(panel, ad + ", opened again");
        test::ekranGoruntusu(&panel, QStringLiteral("menu-gecis-%1-%2").arg(once.ad, sonra.ad));
        // The state changes back while the panel is open.
        durum(once.durum, once.ilerleme, once.kurulumBitti);
        test::olaylariIsle();
        denetle(panel, ad + ", changed back while open");
    }
}

TEST_F(MenuTest, PanelEkranGoruntuleri) {
    struct Hal {
        const char* ad;
        TaramaDurumu durum;
        std::optional<Ilerleme> ilerleme;
        bool kurulumBitti;
    } haller[] = {
        {"suruyor", TaramaDurumu::suruyor(), Ilerleme{4500, 10000, 0, 0, 3.5}, true},
        {"duraklatildi", TaramaDurumu::duraklatildi("On battery; resumes when plugged in"),
         Ilerleme{4500, 10000, 0, 0, 3.5}, true},
        {"bitti", TaramaDurumu::bitti(), Ilerleme{10000, 10000, 0, 0, 3.5}, true},
        {"kurulum", TaramaDurumu::hazirlaniyor(), std::nullopt, false},
    };
    // Sets the scanned count once, before every look and state is photographed.
    UygulamaTestKapisi::taranmisSayisi(*u, 10000);
    for (const test::Gorunus& g : test::kGorunusler) {
        u->setDil(QString::fromLatin1(g.dil));
        // The panel follows the system's appearance, never the setting.
        u->setGorunum(g.koyu ? "acik" : "koyu");
        // The system source returns this look's dark flag, and sistemDegisti tells watchers to
        // re-read it.
        Gorunum::sistemKaynagi([koyu = g.koyu] { return koyu; });
        Gorunum::sistemDegisti();
        for (const Hal& h : haller) {
            durum(h.durum, h.ilerleme, h.kurulumBitti);
            MenuPaneli panel(*u, eylemler());
            panel.ac(QRect(), QPoint(0, 0));
            test::ekranGoruntusu(&panel, QStringLiteral("menu-%1-%2").arg(h.ad).arg(QString::fromStdString(g.ad())));
            // The panel keeps a width of 300 in every state, language and appearance.
            EXPECT_EQ(panel.width(), 300);
            EXPECT_EQ(Renk::koyuMu(&panel), g.koyu);
        }
    }
}

}  // namespace
}  // namespace sakvel
