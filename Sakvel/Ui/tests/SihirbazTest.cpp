// The assistant's frame: the side panel's rows by step, the step view replaced on a
// change of step, redraws coalesced per turn, and its screenshots.
#include <gtest/gtest.h>

#include <QVBoxLayout>

#include "Sakvel/Ui/Ortak/Gorunum.hpp"
#include "Sakvel/Ui/Sihirbaz/Sihirbaz.hpp"
#include "Sakvel/Ui/Ortak/Yenileyici.hpp"
#include "Sakvel/Ui/tests/ArayuzTesti.hpp"

namespace sakvel {
namespace {

using test::olaylariIsle;

class SihirbazTesti : public test::ArayuzTesti {
protected:
    // The assistant in a fixed 760 × 520 window following the appearance setting.
    std::unique_ptr<QWidget> pencere() {
        auto p = std::make_unique<QWidget>();
        p->setFixedSize(760, 520);
        auto* yerlesim = new QVBoxLayout(p.get());
        yerlesim->setContentsMargins(0, 0, 0, 0);
        sihirbaz = new Sihirbaz(*u);
        yerlesim->addWidget(sihirbaz);
        Gorunum::izle(p.get(), *u);
        return p;
    }
    Sihirbaz* sihirbaz = nullptr;
};

using Durum = Sihirbaz::AdimDurumu;

TEST_F(SihirbazTesti, KenarSatirlari) {
    indirmeAdresiniKapat();
    auto p = pencere();
    struct Satir {
        int adim;
        std::vector<Durum> durumlar;
        std::vector<const char*> isaretler;
    };
    const Durum B = Durum::bitti, S = Durum::simdiki, G = Durum::gelecek;
    const Satir satirlar[] = {
        {0, {S, G, G, G, G, G, G}, {"1", "2", "3", "4", "5", "6", "7"}},
        {3, {B, B, B, S, G, G, G}, {"✓", "✓", "✓", "4", "5", "6", "7"}},
        {5, {B, B, B, B, B, S, G}, {"✓", "✓", "✓", "✓", "✓", "6", "7"}},  // "Scan" never current
    };
    for (const Satir& s : satirlar) {
        u->setAdim(s.adim);
        olaylariIsle();
        const auto satirlarNe = sihirbaz->satirlar();
        ASSERT_EQ(satirlarNe.size(), 7u);
        for (std::size_t i = 0; i < 7; ++i) {
            EXPECT_EQ(satirlarNe[i].durum, s.durumlar[i]) << "step " << s.adim << " row " << i;
            EXPECT_EQ(satirlarNe[i].isaret.toStdString(), s.isaretler[i])
                << "step " << s.adim << " row " << i;
        }
    }
    EXPECT_EQ(sihirbaz->satirlar()[3].ad, "Lightroom");
    u->setDil(QStringLiteral("tr"));
    olaylariIsle();
    EXPECT_EQ(sihirbaz->satirlar()[0].ad, "Hoş geldiniz");
    EXPECT_EQ(sihirbaz->satirlar()[6].ad, "Tarama");
    EXPECT_EQ(u->adim(), 5) << "switching the language stays on the step";
    indirmeyiBekle();
}

// A change of step gives a fresh step view; any other change keeps it. Many changes in one
// turn redraw once.
TEST_F(SihirbazTesti, AdimDegisinceYeniGorunum) {
    auto p = pencere();
    p->show();
    olaylariIsle();
    QWidget* ilk = sihirbaz->adimGorunumu();
    ASSERT_NE(ilk, nullptr);
    u->setDil(QStringLiteral("tr"));
    olaylariIsle();
    EXPECT_EQ(sihirbaz->adimGorunumu(), ilk);
    u->setAdim(1);
    olaylariIsle();
    EXPECT_NE(sihirbaz->adimGorunumu(), nullptr);
    EXPECT_EQ(sihirbaz->adimGorunumu()->objectName(), "adim1");

    const auto once = Yenileyici::toplam();
    for (int i = 0; i < 50; ++i) {
        u->setAdim(i % 5);
        u->setDil(i % 2 ? QStringLiteral("en") : QStringLiteral("tr"));
    }
    olaylariIsle();
    // The frame once, and the new step's view its first drawing when it is made.
    EXPECT_EQ(Yenileyici::toplam() - once, 2);
}

TEST_F(SihirbazTesti, EkranGoruntuleri) {
    for (const auto& g : test::kGorunusler) {
        for (int adim : {0, 3}) {
            auto p = pencere();
            gorunusKur(g);
            u->setAdim(adim);
            test::ekranGoruntusu(
                p.get(),
                QStringLiteral("sihirbaz-%1-%2").arg(adim).arg(QString::fromStdString(g.ad())),
                QSize(760, 520));
        }
    }
}

}  // namespace
}  // namespace sakvel
