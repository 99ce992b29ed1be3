// The screenshot harness catches what it claims to: a blank window, a wrong background,
// a child outside the window, a clipped text, a window that grew, a control whose outline
// does not stand out from its background.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QHBoxLayout>
#include <QStyle>
#include <QStyleFactory>
#include <QVBoxLayout>
#include <sstream>

#include "Sakvel/Ui/Ortak/AcKapa.hpp"
#include "Sakvel/Ui/Ortak/Renk.hpp"
#include "Sakvel/Ui/Ortak/Secici.hpp"
#include "Sakvel/Ui/Ortak/Stil.hpp"
#include "Sakvel/Ui/Ortak/Yazi.hpp"
#include "Sakvel/Ui/tests/ArayuzTesti.hpp"

namespace sakvel {
namespace {

// The failures `ekranGoruntusu` reports for `pencere`.
std::string hatalar(QWidget* pencere, std::optional<QSize> sabit = std::nullopt) {
    ::testing::TestPartResultArray sonuclar;
    {
        ::testing::ScopedFakeTestPartResultReporter yakala(
            ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &sonuclar);
        // The call sits inside the inner block so the fake reporter is removed again before the
        // results are read; while it is installed, failures raised on this thread land in sonuclar
        // instead of failing the enclosing test.
        test::ekranGoruntusu(pencere, QStringLiteral("denetim"), sabit);
    }
    std::string metin;
    // Each captured message is joined with a newline, so an empty string means the harness found
    // nothing, and callers search the joined text for expected phrases.
    for (int i = 0; i < sonuclar.size(); ++i)
        metin += sonuclar.GetTestPartResult(i).message() + std::string("\n");
    return metin;
}

// Builds a 300 by 120 light window with one line of text at the top and stretch below, which the
// first case expects to pass cleanly.
std::unique_ptr<QWidget> pencere(const QString& yazi) {
    auto p = std::make_unique<QWidget>();
    p->setPalette(Renk::palet(false));
    p->setAutoFillBackground(true);
    auto* yerlesim = new QVBoxLayout(p.get());
    yerlesim->addWidget(new Yazi(yazi, 13, QFont::Normal, Renk::murekkep));
    yerlesim->addStretch(1);
    p->resize(300, 120);
    return p;
}

TEST(EkranDenetimi, Hatalari) {
    {
        auto p = pencere(QStringLiteral("A sample text that fits"));
        EXPECT_EQ(hatalar(p.get()), "");
    }
    {
        // The long text cannot fit in 300 pixels, and the fixed size keeps the layout from
        // widening the window, so the same size is passed as the expected one.
        auto p = pencere(
            QStringLiteral("A text far too long to fit into a window only three hundred wide"));
        p->setFixedSize(300, 120);
        const std::string h = hatalar(p.get(), QSize(300, 120));
        EXPECT_NE(h.find("is clipped"), std::string::npos) << h;
        EXPECT_NE(h.find("needs a wider window"), std::string::npos) << h;
    }
    {
        auto p = pencere(QStringLiteral("Text"));
        auto* disarida =
            new Yazi(QStringLiteral("out"), 13, QFont::Normal, Renk::murekkep, p.get());
        // The child spans x 280 to 340 and y 100 to 140, past both the 300 width and the 120
        // height.
        disarida->setGeometry(280, 100, 60, 40);
        const std::string h = hatalar(p.get());
        EXPECT_NE(h.find("lies outside the window"), std::string::npos) << h;
    }
    {
        auto p = pencere(QStringLiteral("Text"));
        // The window takes the dark palette, but a light-filled child covers all 300 by 120 of it,
        // so both the colour check and the blank check are expected to fire.
        p->setPalette(Renk::palet(true));
        auto* ic = new QWidget(p.get());
        QPalette acik = Renk::palet(false);
        ic->setPalette(acik);
        ic->setAutoFillBackground(true);
        ic->setGeometry(0, 0, 300, 120);
        const std::string h = hatalar(p.get());
        EXPECT_NE(h.find("window colour"), std::string::npos) << h;
        EXPECT_NE(h.find("blank"), std::string::npos) << h;
    }
    {
        auto p = pencere(QStringLiteral("Text"));
        // The window is 320 wide while 300 by 120 is expected.
        p->resize(320, 120);
        const std::string h = hatalar(p.get(), QSize(300, 120));
        EXPECT_NE(h.find("size changed"), std::string::npos) << h;
    }
}

// Check boxes and switches in every state, and a picker, on the window colour and on a
// sand panel, drawn with `stil`.
std::unique_ptr<QWidget> kontroller(bool koyu, QStyle* stil) {
    auto p = std::make_unique<QWidget>();
    p->setPalette(Renk::palet(koyu));
    p->setAutoFillBackground(true);
    auto* yerlesim = new QVBoxLayout(p.get());
    yerlesim->setSpacing(12);
    // The sand panel copies the palette and changes only its Window colour, so every control is
    // checked on a second background.
    auto* kum = new QWidget;
    QPalette kumPaleti = Renk::palet(koyu);
    kumPaleti.setColor(QPalette::Window, Renk::kum.renk(koyu));
    kum->setPalette(kumPaleti);
    kum->setAutoFillBackground(true);
    // The first pass puts a row straight on the window, the second on the sand panel.
    for (QWidget* zemin : {p.get(), kum}) {
        auto* satir = new QHBoxLayout;
        satir->setSpacing(14);
        for (bool etkin : {true, false}) {
            // Two enabled states times two checked states add four check boxes and four switches
            // per row; only the check boxes receive `stil`.
            for (bool acik : {false, true}) {
                auto* kutu = new QCheckBox(QStringLiteral("Box"));
                kutu->setStyle(stil);
                kutu->setChecked(acik);
                kutu->setEnabled(etkin);
                satir->addWidget(kutu);
                auto* anahtar = new AcKapa;
                anahtar->setAcik(acik);
                anahtar->setEnabled(etkin);
                satir->addWidget(anahtar);
            }
        }
        auto* secici = new Secici;
        secici->setSecenekler({QStringLiteral("One"), QStringLiteral("Two")});
        secici->setSecili(0);
        satir->addWidget(secici);
        satir->addStretch(1);
        // Only the sand row gets margins and becomes the panel's layout; the window row is nested
        // directly.
        if (zemin == kum) {
            satir->setContentsMargins(10, 10, 10, 10);
            kum->setLayout(satir);
            yerlesim->addWidget(kum);
        } else {
            yerlesim->addLayout(satir);
        }
    }
    yerlesim->addStretch(1);
    p->resize(640, 200);
    return p;
}

TEST(EkranDenetimi, KontrollerArkaPlandanAyrilir) {
    // Both styles are declared before the widgets built in the loop, so each widget is destroyed
    // while the style it uses still exists.
    std::unique_ptr<QStyle> stil(sakvelStili());
    std::unique_ptr<QStyle> fusion(QStyleFactory::create(QStringLiteral("Fusion")));
    for (bool koyu : {false, true}) {
        SCOPED_TRACE(koyu ? "dark" : "light");
        // The application's check box, switch and picker stand out in every state.
        auto p = kontroller(koyu, stil.get());
        EXPECT_EQ(hatalar(p.get()), "");
        // Fusion's own box (dark: #16171A on #1C1D21) does not, checked or not.
        auto duz = kontroller(koyu, fusion.get());
        const std::string h = hatalar(duz.get());
        int kac = 0;
        std::istringstream satirlar(h);
        for (std::string satir; std::getline(satirlar, satir);) {
            if (satir.find("does not stand out from its background") == std::string::npos)
                continue;
            // `rfind` from position 0 returns 0 only when the line starts with the prefix, so
            // every flagged control must be a check box.
            EXPECT_EQ(satir.rfind("QCheckBox", 0), 0u) << satir;
            ++kac;
        }
        // Two backgrounds times two enabled states times two checked states make eight check
        // boxes, so every Fusion box must be flagged.
        EXPECT_EQ(kac, 8) << h;
        // The switch and picker never receive the style passed in, so neither may appear anywhere
        // in the report.
        EXPECT_EQ(h.find("AcKapa"), std::string::npos) << h;
        EXPECT_EQ(h.find("Secici"), std::string::npos) << h;
    }
}

}  // namespace
}  // namespace sakvel
