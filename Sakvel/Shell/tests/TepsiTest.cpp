// Under a real X server with a tray host (the `gui` label; .ci/run starts Xvfb and
// trayer): the tray icon appears with a place on the screen, a click opens the panel near
// it and on the screen, a click outside closes it, opened again after the scan's state
// changed it has room for every row, the icon changes with the percentage,
// and the context menu's quit ends the event loop with status 0. Skipped with the reason
// when there is no display or no tray.
#include <gtest/gtest.h>

#include <QApplication>
#include <QGuiApplication>
#include <QMenu>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QTest>
#include <QTimer>

#include "Sakvel/Shell/SakvelApp.hpp"
#include "Sakvel/State/Uygulama.hpp"
#include "Sakvel/Ui/Menu/MenuPaneli.hpp"
#include "Sakvel/Ui/Menu/MenuSimgesi.hpp"
#include "Sakvel/testing/TestOrtami.hpp"
#include "Sakvel/testing/UygulamaTestKapisi.hpp"

namespace sakvel {
namespace {

// The X platform when there is a display; without one the application object is made on the
// offscreen platform so the tests can skip themselves instead of aborting.
const bool platformSecildi = [] {
    qputenv("QT_QPA_PLATFORM", qEnvironmentVariableIsEmpty("DISPLAY") ? "offscreen" : "xcb");
    return true;
}();

class Tepsi : public ::testing::Test {
protected:
    void SetUp() override {
        if (qEnvironmentVariableIsEmpty("DISPLAY") || QGuiApplication::platformName() != "xcb") {
            GTEST_SKIP() << "no X display (the gui tests run under Xvfb from .ci/run)";
        }
        if (!MenuSimgesi::tepsiVar()) GTEST_SKIP() << "the display has no tray host";
        test::temizle();
        app_ = std::make_unique<SakvelApp>();
        ASSERT_NE(app_->menuSimgesi(), nullptr);
        // The tray places the icon once it has embedded it.
        test::bekle([this] { return !tepsi()->geometry().isEmpty(); });
    }
    void TearDown() override { app_.reset(); }

    QSystemTrayIcon* tepsi() const { return app_->menuSimgesi()->tepsi(); }

    std::unique_ptr<SakvelApp> app_;
};

TEST_F(Tepsi, SimgeGorunurPanelYanindaAcilirDisariTiklamaKapatir) {
    const QRect simge = tepsi()->geometry();
    ASSERT_FALSE(simge.isEmpty());
    const QRect ekran = QGuiApplication::primaryScreen()->geometry();
    EXPECT_TRUE(ekran.intersects(simge));

    MenuPaneli* panel = app_->menuSimgesi()->panel();
    app_->menuSimgesi()->paneliAc();
    ASSERT_TRUE(test::bekle([panel] { return panel->isVisible(); }));
    test::bekle([] { return false; }, 200);
    const QRect alan = panel->frameGeometry();
    EXPECT_EQ(panel->width(), 300);
    EXPECT_TRUE(QGuiApplication::primaryScreen()->availableGeometry().contains(alan))
        << alan.x() << "," << alan.y();
    // Near the icon: its top within a few pixels under it (or above it for a bottom tray).
    EXPECT_LE(std::min(std::abs(alan.top() - simge.bottom()), std::abs(alan.bottom() - simge.top())),
              40);

    // A click outside closes it.
    QTest::mouseClick(panel, Qt::LeftButton, {}, QPoint(-30, panel->height() + 30));
    EXPECT_TRUE(test::bekle([panel] { return !panel->isVisible(); }));

    // The scan's state changes while it is closed (finished, then paused with progress and
    // one row more): opened again, every row has its full height, on the screen.
    Uygulama& u = app_->uygulama();
    UygulamaTestKapisi::tarama(u, TaramaDurumu::bitti());
    app_->menuSimgesi()->paneliAc();
    ASSERT_TRUE(test::bekle([panel] { return panel->isVisible(); }));
    QTest::mouseClick(panel, Qt::LeftButton, {}, QPoint(-30, panel->height() + 30));
    ASSERT_TRUE(test::bekle([panel] { return !panel->isVisible(); }));
    UygulamaTestKapisi::tarama(u, TaramaDurumu::duraklatildi(QStringLiteral("Paused")));
    UygulamaTestKapisi::ilerleme(u, Tarayici::Ilerleme{562, 650, 0, 0, 3});
    QCoreApplication::processEvents();
    app_->menuSimgesi()->paneliAc();
    ASSERT_TRUE(test::bekle([panel] { return panel->isVisible(); }));
    test::bekle([] { return false; }, 200);
    const auto satirlar = panel->gorunenSatirlar();
    EXPECT_EQ(satirlar.size(), 5u);
    for (const QWidget* satir : satirlar) {
        EXPECT_GE(satir->height(), satir->sizeHint().height()) << "a row cut";
        EXPECT_TRUE(panel->rect().contains(QRect(satir->mapTo(panel, QPoint(0, 0)), satir->size())));
    }
    EXPECT_TRUE(QGuiApplication::primaryScreen()->availableGeometry().contains(
        panel->frameGeometry()));
}

TEST_F(Tepsi, SimgeYuzdeyleDegisir) {
    const qint64 once = tepsi()->icon().cacheKey();
    UygulamaTestKapisi::tarama(app_->uygulama(), TaramaDurumu::suruyor());
    UygulamaTestKapisi::ilerleme(app_->uygulama(), Tarayici::Ilerleme{90, 200, 0, 0, 1});
    QCoreApplication::processEvents();
    EXPECT_NE(tepsi()->icon().cacheKey(), once);
    EXPECT_EQ(tepsi()->toolTip(), "%45");
}

TEST_F(Tepsi, BaglamMenusununCikisiUygulamayiSifirlaBitirir) {
    QMenu* menu = app_->menuSimgesi()->menu();
    emit menu->aboutToShow();
    QAction* cikis = menu->actions().last();
    ASSERT_TRUE(cikis->text().contains("Sakvel"));
    QTimer::singleShot(0, cikis, &QAction::trigger);
    EXPECT_EQ(QApplication::exec(), 0);
}

}  // namespace
}  // namespace sakvel
