// The shared look: palette values and their resolution, the appearance source, the mark,
// the buttons, the bottom bar's keys and actions, the note box.
#include <gtest/gtest.h>

#include <QApplication>
#include <QHBoxLayout>
#include <QImage>
#include <QPainter>
#include <QTest>
#include <QVBoxLayout>
#include <cmath>

#include "Sakvel/Ui/Ortak/Aciklama.hpp"
#include "Sakvel/Ui/Sihirbaz/AltCubuk.hpp"
#include "Sakvel/Ui/Ortak/Baslik.hpp"
#include "Sakvel/Ui/Ortak/Dugme.hpp"
#include "Sakvel/Ui/Ortak/Gorunum.hpp"
#include "Sakvel/Ui/Ortak/Logo.hpp"
#include "Sakvel/Ui/Ortak/Not.hpp"
#include "Sakvel/Ui/Sihirbaz/Onay.hpp"
#include "Sakvel/Ui/Ortak/Renk.hpp"
#include "Sakvel/Ui/Ortak/Simge.hpp"
#include "Sakvel/Ui/Ortak/Yazi.hpp"
#include "Sakvel/Ui/tests/ArayuzTesti.hpp"

namespace sakvel {
namespace {

using test::ArayuzTesti;
using test::olaylariIsle;

// QColor::name gives "#rrggbb" in lower case and without alpha; upper-casing it lets the tables be
// written as shown.
QString hex(const QColor& c) {
    return c.name().toUpper();
}

// Each pair gives a light and a dark colour. aura and dugmeYazi are the same in both appearances.
TEST(Renk, IkiGorunusunDegerleri) {
    struct Satir {
        const char* ad;
        RenkCifti renk;
        const char* acik;
        const char* koyu;
    };
    const Satir satirlar[] = {
        {"zemin", Renk::zemin, "#FFFFFF", "#1C1D21"},
        {"murekkep", Renk::murekkep, "#1A1B1F", "#ECEBE8"},
        {"aura", Renk::aura, "#F0A23A", "#F0A23A"},
        {"dugmeYazi", Renk::dugmeYazi, "#1A1B1F", "#1A1B1F"},
        {"kum", Renk::kum, "#F4F3F1", "#24252A"},
        {"uyariYazi", Renk::uyariYazi, "#5E3800", "#F2CC8F"},
        {"seciliAdim", Renk::seciliAdim, "#FFFFFF", "#34363C"},
    };
    for (const Satir& s : satirlar) {
        EXPECT_EQ(hex(s.renk.renk(false)), s.acik) << s.ad;
        EXPECT_EQ(hex(s.renk.renk(true)), s.koyu) << s.ad;
        // The hex form drops alpha, so opacity of the dark value is checked separately.
        EXPECT_EQ(s.renk.renk(true).alpha(), 255) << s.ad;
    }
}

// Renk::koyuMu reads the appearance from a widget's palette, and renk(widget) picks the pair's
// value for that appearance.
TEST(Renk, PencereninGorunusundeCozulur) {
    QWidget acik;
    acik.setPalette(Renk::palet(false));
    QWidget koyu;
    koyu.setPalette(Renk::palet(true));
    QWidget cocuk(&koyu);
    EXPECT_FALSE(Renk::koyuMu(&acik));
    EXPECT_TRUE(Renk::koyuMu(&cocuk));  // a child draws in its window's appearance
    EXPECT_EQ(hex(Renk::zemin.renk(&cocuk)), "#1C1D21");
    EXPECT_EQ(hex(Renk::murekkep.renk(&acik)), "#1A1B1F");
    // The dark palette's window text is murekkep's dark value.
    EXPECT_EQ(hex(Renk::palet(true).color(QPalette::WindowText)), "#ECEBE8");
}

class GorunumTesti : public ArayuzTesti {};

// "koyu" and "acik" force dark and light whatever the system says. "sistem" follows the source.
// "Koyu" shows the match ignores case. An empty setting with a light system gives light.
TEST_F(GorunumTesti, AyarVeSistem) {
    bool sistemKoyu = false;
    // The source captures `sistemKoyu` by reference, so each row's value is what the next query
    // sees.
    Gorunum::sistemKaynagi([&] { return sistemKoyu; });
    struct Satir {
        const char* gorunum;
        bool sistem;
        bool beklenen;
    };
    const Satir satirlar[] = {
        {"koyu", false, true},    {"acik", true, false}, {"sistem", true, true},
        {"sistem", false, false}, {"Koyu", true, true},  {"", false, false},
    };
    for (const Satir& s : satirlar) {
        sistemKoyu = s.sistem;
        u->setGorunum(QString::fromLatin1(s.gorunum));
        EXPECT_EQ(Gorunum::koyu(*u), s.beklenen) << s.gorunum << " system dark " << s.sistem;
    }
}

// A window that follows the setting recolours at once when the setting or the system's
// scheme changes, and what it paints follows.
TEST_F(GorunumTesti, AcikPencereAnindaRenkDegistirir) {
    bool sistemKoyu = false;
    Gorunum::sistemKaynagi([&] { return sistemKoyu; });
    QWidget pencere;
    auto* yerlesim = new QVBoxLayout(&pencere);
    auto* dugme = new IkincilDugme(QStringLiteral("Back"));
    yerlesim->addWidget(dugme);
    // The window is hooked to the setting after its button is in the layout; grabs below show the
    // colours it repaints with.
    Gorunum::izle(&pencere, *u);
    pencere.resize(200, 100);
    pencere.show();
    olaylariIsle();

    const auto ortaRenk = [&] {
        const QImage resim = dugme->grab().toImage();
        return hex(resim.pixelColor(resim.width() / 2, 4));  // inside, above the label
    };
    // The pixel is the button's background, which matches zemin: #FFFFFF in light, #1C1D21 in
    // dark.
    EXPECT_EQ(ortaRenk(), "#FFFFFF");

    u->setGorunum(QStringLiteral("koyu"));
    olaylariIsle();
    EXPECT_EQ(ortaRenk(), "#1C1D21");

    u->setGorunum(QStringLiteral("sistem"));
    olaylariIsle();
    EXPECT_EQ(ortaRenk(), "#FFFFFF");
    // Changing what the source returns is not enough by itself; sistemDegisti is what makes
    // watching windows recolour.
    sistemKoyu = true;
    Gorunum::sistemDegisti();
    olaylariIsle();
    EXPECT_EQ(ortaRenk(), "#1C1D21");

    // The menu panel follows the system only.
    QWidget panel;
    // The system is still dark here, so after the setting becomes light the panel stays dark while
    // the window turns light.
    Gorunum::sistemiIzle(&panel);
    u->setGorunum(QStringLiteral("acik"));
    olaylariIsle();
    EXPECT_TRUE(Renk::koyuMu(&panel));
    EXPECT_FALSE(Renk::koyuMu(&pencere));
}

// The mark at 32 and 64: the ring at angle 0 and its open upper-right quarter, the
// glass at radius 7.5, the handle to (27, 27); every length doubles at 64.
TEST(Logo, Geometri) {
    // `s` scales the 32-pixel coordinates below: 1 at 32 and 2 at 64.
    for (int boyut : {32, 64}) {
        const double s = boyut / 32.0;
        QImage resim(boyut, boyut, QImage::Format_ARGB32_Premultiplied);
        resim.fill(Qt::transparent);
        {
            QPainter p(&resim);
            // Drawn in pure blue. The ring is expected to be red-dominant and not blue, so it does
            // not take the given colour, while the glass and handle do.
            Logo::ciz(p, QRectF(0, 0, boyut, boyut), QColor(0, 0, 255));
        }
        const auto renk = [&](double x, double y) {
            return resim.pixelColor(static_cast<int>(x * s), static_cast<int>(y * s));
        };
        const QColor halka = renk(14 + 12.5, 14);  // angle 0
        EXPECT_GT(halka.red(), 200) << boyut;
        EXPECT_LT(halka.blue(), 120) << boyut;
        EXPECT_GT(renk(14, 14 + 12.5).red(), 200) << boyut;  // bottom
        EXPECT_GT(renk(14 - 12.5, 14).red(), 200) << boyut;  // left
        const double r = 12.5;
        // −45° with y pointing down is the upper right, where the ring is open and the pixel stays
        // transparent.
        const double aci = -45 * std::numbers::pi / 180;  // the open quarter
        EXPECT_EQ(renk(14 + r * std::cos(aci), 14 + r * std::sin(aci)).alpha(), 0) << boyut;
        EXPECT_GT(renk(14 + 7.5, 14).blue(), 200) << boyut;  // glass
        EXPECT_GT(renk(14, 14 - 7.5).blue(), 200) << boyut;
        EXPECT_EQ(renk(14, 14).alpha(), 0) << boyut;       // the glass is not filled
        EXPECT_GT(renk(25.5, 25.5).blue(), 200) << boyut;  // handle, over the ring
    }
}

// 36 pixels high whatever the label; padding 20 / 16 on each side; only the background
// dims while pressed; a disabled button is drawn at half opacity.
TEST(Dugme, OlcuVeBasili) {
    QWidget pencere;
    pencere.setPalette(Renk::palet(false));
    auto* yerlesim = new QHBoxLayout(&pencere);
    auto* kisa = new AnaDugme(QStringLiteral("Go"));
    auto* uzun = new AnaDugme(QStringLiteral("Start the scan of every photo in the catalog now"));
    auto* ikincil = new IkincilDugme(QStringLiteral("Back"));
    // The buttons are cast to their common base so the initializer list has one element type.
    for (Dugme* d :
         {static_cast<Dugme*>(kisa), static_cast<Dugme*>(uzun), static_cast<Dugme*>(ikincil)}) {
        yerlesim->addWidget(d);
    }
    pencere.show();
    olaylariIsle();
    EXPECT_EQ(kisa->height(), 36);
    EXPECT_EQ(uzun->height(), 36);
    const QFontMetricsF ana(YaziTipi::font(13, QFont::DemiBold));
    // Width is the label's advance, rounded up, plus padding. The main button uses 13 pt DemiBold
    // plus 40 (20 a side). The secondary button uses 13 pt Medium plus 32 (16 a side).
    EXPECT_EQ(uzun->width(), static_cast<int>(std::ceil(ana.horizontalAdvance(uzun->text()))) + 40);
    const QFontMetricsF orta(YaziTipi::font(13, QFont::Medium));
    EXPECT_EQ(ikincil->width(),
              static_cast<int>(std::ceil(orta.horizontalAdvance(QStringLiteral("Back")))) + 32);

    const auto kenar = [](Dugme* d) {
        const QImage resim = d->grab().toImage();
        return resim.pixelColor(5, resim.height() / 2);  // background, left of the label
    };
    // An idle main button's background is aura amber on the light palette.
    EXPECT_EQ(hex(kenar(kisa)), "#F0A23A");
    kisa->setDown(true);
    const QColor basili = kenar(kisa);  // amber at 80 % over white
    // Expected red is 0.8 × 240 + 0.2 × 255 = 243; the tolerance of 2 allows for rounding in the
    // blend.
    EXPECT_NEAR(basili.red(), 0.8 * 0xF0 + 0.2 * 0xFF, 2);
    EXPECT_NEAR(basili.blue(), 0.8 * 0x3A + 0.2 * 0xFF, 2);
    kisa->setDown(false);
    EXPECT_EQ(hex(kenar(kisa)), "#F0A23A");
    ikincil->setDown(true);
    EXPECT_EQ(hex(kenar(ikincil)), "#FFFFFF");  // white at 70 % over white
    ikincil->setDown(false);

    kisa->setEnabled(false);
    const QColor soluk = kenar(kisa);
    // Half opacity over white: blue 0.5 × 58 + 0.5 × 255 ≈ 156.
    EXPECT_NEAR(soluk.blue(), 0.5 * 0x3A + 0.5 * 0xFF, 2) << "a disabled button must look dimmed";
}

class AltCubukTesti : public ArayuzTesti {};

// Return presses Next only while it is enabled; Back lowers the step; Next advances, or
// runs the step's own action and nothing else.
TEST_F(AltCubukTesti, DugmelerVeReturn) {
    QWidget pencere;
    auto* yerlesim = new QVBoxLayout(&pencere);
    auto* cubuk = new AltCubuk(*u);
    yerlesim->addWidget(cubuk);
    pencere.resize(560, 80);
    pencere.show();
    pencere.activateWindow();
    // Key clicks reach the bar only through an active window, so the test stops unless the window
    // becomes active within the limit.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&pencere, test::kStateLimitMs));

    u->setAdim(4);
    // Arguments: note, Next's label, whether Next is enabled, whether Back shows, and an optional
    // action of the step's own.
    cubuk->ayarla(std::nullopt, QStringLiteral("Next"), false, true);
    olaylariIsle();
    QTest::keyClick(&pencere, Qt::Key_Return);
    EXPECT_EQ(u->adim(), 4) << "a disabled Next must ignore Return";
    cubuk->ileriDugmesi()->click();
    EXPECT_EQ(u->adim(), 4);

    cubuk->ayarla(std::nullopt, QStringLiteral("Next"), true, true);
    QTest::keyClick(&pencere, Qt::Key_Return);
    // An enabled Next raises the step from 4 to 5 on Return, and Back lowers it again.
    EXPECT_EQ(u->adim(), 5);
    cubuk->geriDugmesi()->click();
    EXPECT_EQ(u->adim(), 4);

    int eylem = 0;
    // With its own action, keypad Enter runs the action once and leaves the step at 4.
    cubuk->ayarla(std::nullopt, QStringLiteral("Continue"), true, true, [&] { ++eylem; });
    QTest::keyClick(&pencere, Qt::Key_Enter);
    EXPECT_EQ(eylem, 1);
    EXPECT_EQ(u->adim(), 4);
}

// The note sits right after Back, or at the left edge without Back; Next at the right
// edge; Back takes the language.
TEST_F(AltCubukTesti, Yerlesim) {
    QWidget pencere;
    auto* yerlesim = new QVBoxLayout(&pencere);
    // Zero margins let the edges be compared directly with 0 and the bar's width − 1.
    yerlesim->setContentsMargins(0, 0, 0, 0);
    auto* cubuk = new AltCubuk(*u);
    yerlesim->addWidget(cubuk);
    pencere.resize(560, 80);
    pencere.show();

    cubuk->ayarla(QStringLiteral("2 of 3 done"), QStringLiteral("Next"), true, true);
    olaylariIsle();
    EXPECT_EQ(cubuk->geriDugmesi()->text(), "Back");
    // The note starts right of Back and ends before x 200, so it is not pushed towards Next.
    EXPECT_LT(cubuk->geriDugmesi()->geometry().right(), cubuk->notYazisi()->geometry().left());
    EXPECT_LT(cubuk->notYazisi()->geometry().right(), 200);
    EXPECT_EQ(cubuk->ileriDugmesi()->geometry().right(), cubuk->width() - 1);

    u->setDil(QStringLiteral("tr"));
    // Back is hidden, so the note moves to x 0. Back's text still follows the language ("Geri").
    cubuk->ayarla(QStringLiteral("not"), QStringLiteral("İleri"), true, false);
    olaylariIsle();
    EXPECT_FALSE(cubuk->geriDugmesi()->isVisible());
    EXPECT_EQ(cubuk->geriDugmesi()->text(), "Geri");
    EXPECT_EQ(cubuk->notYazisi()->geometry().left(), 0);
    EXPECT_EQ(cubuk->ileriDugmesi()->geometry().right(), cubuk->width() - 1);
}

// A long note wraps and makes the box taller; it is never cut.
TEST(Not, UzunMetinKayar) {
    QWidget pencere;
    pencere.setPalette(Renk::palet(false));
    auto* yerlesim = new QVBoxLayout(&pencere);
    auto* kisa = new Not(QStringLiteral("Short."), false);
    auto* uzun =
        new Not(QString(QStringLiteral("A long warning that goes on. ")).repeated(12), true);
    yerlesim->addWidget(kisa);
    yerlesim->addWidget(uzun);
    yerlesim->addStretch(1);
    pencere.resize(480, 400);
    pencere.show();
    olaylariIsle();
    EXPECT_GT(uzun->height(), kisa->height() * 2);
    // Every text inside either box must report that it fits, so none is cut.
    for (Yazi* y : pencere.findChildren<Yazi*>())
        EXPECT_TRUE(y->sigiyor()) << y->metin().toStdString();
}

// Every piece of the shared look on one sheet, for a person to look at.
TEST_F(GorunumTesti, ParcalarEkranGoruntusu) {
    for (const auto& g : test::kGorunusler) {
        // Each look from kGorunusler is set up before its sheet is built.
        gorunusKur(g);
        QWidget pencere;
        pencere.setFixedSize(560, 420);
        Gorunum::izle(&pencere, *u);
        auto* yerlesim = new QVBoxLayout(&pencere);
        yerlesim->setContentsMargins(28, 20, 28, 20);
        yerlesim->setSpacing(10);
        yerlesim->addWidget(new Baslik(QStringLiteral("Başlık — title")));
        yerlesim->addWidget(new Aciklama(QStringLiteral(
            "Açıklama: a description that wraps onto as many lines as it needs, with three "
            "pixels between its lines, ğüşıöç İĞÜŞÖÇ.")));
        yerlesim->addWidget(new Not(QStringLiteral("Bilgi notu: an information note."), false));
        yerlesim->addWidget(new Not(QStringLiteral("Uyarı notu: a warning note."), true));
        auto* simgeler = new QHBoxLayout;
        simgeler->setSpacing(12);
        simgeler->addWidget(new Logo(44, Renk::murekkep));
        // Every icon kind is drawn at 22 pixels in ink colour, next to the 44-pixel mark.
        for (auto tur : {Simge::Tur::onayDolu, Simge::Tur::carpiDolu, Simge::Tur::uyari,
                         Simge::Tur::bilgi, Simge::Tur::tik, Simge::Tur::disk, Simge::Tur::buyutec,
                         Simge::Tur::cark, Simge::Tur::izgara, Simge::Tur::anahtar}) {
            simgeler->addWidget(new Simge(tur, 22, Renk::murekkep));
        }
        // Both states of the check mark.
        simgeler->addWidget(new Onay(true));
        simgeler->addWidget(new Onay(false));
        simgeler->addStretch(1);
        yerlesim->addLayout(simgeler);
        auto* dugmeler = new QHBoxLayout;
        dugmeler->addWidget(new IkincilDugme(QStringLiteral("Geri")));
        auto* kapali = new AnaDugme(QStringLiteral("Disabled"));
        // A disabled main button, to show the half-opacity look on the sheet.
        kapali->setEnabled(false);
        dugmeler->addWidget(kapali);
        dugmeler->addStretch(1);
        dugmeler->addWidget(new AnaDugme(QStringLiteral("Taramayı başlat")));
        yerlesim->addLayout(dugmeler);
        yerlesim->addStretch(1);
        test::ekranGoruntusu(&pencere, QStringLiteral("ortak-") + QString::fromStdString(g.ad()),
                             QSize(560, 420));
    }
}

}  // namespace
}  // namespace sakvel
