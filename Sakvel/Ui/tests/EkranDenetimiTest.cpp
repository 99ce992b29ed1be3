// The screenshot harness catches what it claims to: a blank window, a wrong background,
// a child outside the window, a clipped text, a window that grew.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <QVBoxLayout>

#include "Sakvel/Ui/Ortak/Renk.hpp"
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
        test::ekranGoruntusu(pencere, QStringLiteral("denetim"), sabit);
    }
    std::string metin;
    for (int i = 0; i < sonuclar.size(); ++i)
        metin += sonuclar.GetTestPartResult(i).message() + std::string("\n");
    return metin;
}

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
        disarida->setGeometry(280, 100, 60, 40);
        const std::string h = hatalar(p.get());
        EXPECT_NE(h.find("lies outside the window"), std::string::npos) << h;
    }
    {
        auto p = pencere(QStringLiteral("Text"));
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
        p->resize(320, 120);
        const std::string h = hatalar(p.get(), QSize(300, 120));
        EXPECT_NE(h.find("size changed"), std::string::npos) << h;
    }
}

}  // namespace
}  // namespace sakvel
