// The main window: the assistant while the step is 5 or less, the scan window after,
// switched in place; the appear action prepares the scan on each showing once setup has
// finished, and leaves a running scan alone.
#include <gtest/gtest.h>

#include <QCoreApplication>

#include "Sakvel/Ui/AnaPencere.hpp"
#include "Sakvel/Ui/Sihirbaz/Sihirbaz.hpp"
#include "Sakvel/Ui/TaramaEkrani/TaramaEkrani.hpp"
#include "Sakvel/Ui/tests/ArayuzTesti.hpp"
#include "Sakvel/testing/TestOrtami.hpp"

namespace sakvel {
namespace {

using K = UygulamaTestKapisi;
using test::olaylariIsle;

class AnaPencereTesti : public test::ArayuzTesti {
protected:
    std::unique_ptr<AnaPencere> pencere() {
        auto p = std::make_unique<AnaPencere>(*u);
        p->setIslemler({[this] { ++hazirliklar; }, [] {}, [](const QString&) {}});
        return p;
    }
    int hazirliklar = 0;
};

TEST_F(AnaPencereTesti, IcerikAdimlaYerindeDegisir) {
    indirmeAdresiniKapat();
    u->setAdim(5);
    auto p = pencere();
    p->show();
    olaylariIsle();
    EXPECT_EQ(p->windowTitle(), "Sakvel");
    EXPECT_EQ(p->size(), QSize(760, 520));
    ASSERT_NE(p->sihirbaz(), nullptr);
    EXPECT_EQ(p->taramaEkrani(), nullptr);
    u->setAdim(6);
    olaylariIsle();
    EXPECT_TRUE(p->isVisible()) << "the same window, not reopened";
    ASSERT_NE(p->taramaEkrani(), nullptr);
    EXPECT_EQ(p->sihirbaz(), nullptr);
    EXPECT_TRUE(p->taramaEkrani()->isVisible());
    u->setAdim(4);  // "Back" from the ready summary
    olaylariIsle();
    EXPECT_NE(p->sihirbaz(), nullptr);
    EXPECT_EQ(p->size(), QSize(760, 520));
    indirmeyiBekle();
}

// `kurulumBitti` × scan state → preparations at one showing; again after closing and
// reopening; never while a scan runs; not again while the window stays open.
TEST_F(AnaPencereTesti, GorunceHazirlar) {
    indirmeAdresiniKapat();
    struct Satir {
        bool kurulumBitti;
        std::function<TaramaDurumu()> tarama;
        int beklenen;
    };
    const Satir satirlar[] = {
        {false, TaramaDurumu::hazirlaniyor, 0},
        {false, TaramaDurumu::bitti, 0},
        {true, TaramaDurumu::hazirlaniyor, 1},
        {true, TaramaDurumu::hazir, 1},
        {true, TaramaDurumu::bitti, 1},
        {true, [] { return TaramaDurumu::duraklatildi("Paused"); }, 1},
        {true, TaramaDurumu::suruyor, 0},
    };
    for (const Satir& s : satirlar) {
        SCOPED_TRACE(std::to_string(s.kurulumBitti) + " " + s.tarama().metin().toStdString());
        yeniUygulama();
        u->setKurulumBitti(s.kurulumBitti);
        if (s.kurulumBitti) u->setAdim(6);
        K::tarama(*u, s.tarama());
        hazirliklar = 0;
        auto p = pencere();
        p->show();
        olaylariIsle();
        EXPECT_EQ(hazirliklar, s.beklenen);
        // Not repeated while the window stays open, nor when the content switches.
        p->ac();
        u->setAdim(u->adim() == 6 ? 5 : 6);
        olaylariIsle();
        EXPECT_EQ(hazirliklar, s.beklenen);
        // Closed and opened again: once more.
        p->close();
        olaylariIsle();
        p->ac();
        olaylariIsle();
        EXPECT_EQ(hazirliklar, 2 * s.beklenen);
    }
    indirmeyiBekle();
}

TEST_F(AnaPencereTesti, KapatmakUygulamayiBitirmez) {
    auto p = pencere();
    p->show();
    olaylariIsle();
    p->close();
    olaylariIsle();
    EXPECT_FALSE(p->isVisible());
    EXPECT_FALSE(QCoreApplication::closingDown());
    p->ac();
    EXPECT_TRUE(p->isVisible());
}

}  // namespace
}  // namespace sakvel
