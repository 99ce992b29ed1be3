// Where windows open, on the offscreen platform (one 800 × 800 screen and no window
// manager, so a window is where the application puts it): a frame kept inside an area and
// centred over another, and the main window, the settings window and the unreadable-photos
// sheet opening inside the screen, the last two over the main window, and each window
// opened again after it was moved partly off the screen coming back inside.
#include <gtest/gtest.h>

#include <QApplication>
#include <QScreen>
#include <algorithm>
#include <functional>

#include "Sakvel/Ui/AnaPencere.hpp"
#include "Sakvel/Ui/Ayarlar/AyarlarPenceresi.hpp"
#include "Sakvel/Ui/Ortak/PencereYeri.hpp"
#include "Sakvel/Ui/TaramaEkrani/Okunamayanlar.hpp"
#include "Sakvel/Ui/tests/ArayuzTesti.hpp"

namespace sakvel {
namespace {

using test::olaylariIsle;

TEST(PencereYeri, IcindeVeOrtasinda) {
    const QRect ekran(0, 0, 1280, 800);
    const QRect paneliAltta(0, 32, 1280, 768);  // a desktop panel over the top 32 pixels
    const QRect kucuk(0, 0, 600, 400);
    const QRect ikinci(1280, 0, 1024, 768);  // a second screen right of the first
    const struct {
        const char* ad;
        QRect cerceve, alan;
        QPoint beklenen;
    } icinde[] = {
        {"inside stays", {100, 100, 620, 467}, ekran, {100, 100}},
        {"19 px below the bottom", {660, 352, 620, 467}, ekran, {660, 333}},
        {"under the panel and off the right", {900, 10, 620, 467}, paneliAltta, {660, 32}},
        {"off the left", {-300, 200, 760, 520}, ekran, {0, 200}},
        {"larger both ways: top-left inside", {100, 50, 760, 520}, kucuk, {0, 0}},
        {"larger both ways, off the top left", {-50, -20, 760, 520}, kucuk, {0, 0}},
        {"taller only", {300, 100, 620, 467}, {0, 0, 1280, 400}, {300, 0}},
        {"onto the second screen", {1000, 100, 620, 467}, ikinci, {1280, 100}},
    };
    for (const auto& s : icinde) {
        SCOPED_TRACE(s.ad);
        EXPECT_EQ(PencereYeri::icinde(s.cerceve, s.alan), s.beklenen);
    }
    const struct {
        const char* ad;
        QRect ust;
        QSize boyut;
        QRect alan;
        QPoint beklenen;
    } ortasinda[] = {
        {"a question over a window", {260, 140, 760, 520}, {238, 168}, ekran, {521, 316}},
        {"over a window partly off the right",
         {900, 300, 620, 467},
         {238, 168},
         ekran,
         {1042, 449}},
        {"over the tray's panel at the top right",
         {972, 32, 300, 250},
         {620, 467},
         paneliAltta,
         {660, 32}},
        {"a window larger than the screen", {0, 0, 620, 467}, {760, 520}, kucuk, {0, 0}},
    };
    for (const auto& s : ortasinda) {
        SCOPED_TRACE(s.ad);
        EXPECT_EQ(PencereYeri::ortasinda(s.ust, s.boyut, s.alan), s.beklenen);
    }
}

class PencereYerleri : public test::ArayuzTesti {};

// The centre of a rectangle (halves rounded down).
QPoint orta(const QRect& r) {
    return r.topLeft() + QPoint(r.width() / 2, r.height() / 2);
}

// `r` moved the least that puts it inside `alan` (it fits there).
QRect icine(const QRect& r, const QRect& alan) {
    QRect sonuc = r;
    sonuc.moveLeft(std::clamp(r.x(), alan.left(), alan.right() + 1 - r.width()));
    sonuc.moveTop(std::clamp(r.y(), alan.top(), alan.bottom() + 1 - r.height()));
    return sonuc;
}

// The main window opens centred on the screen, the settings window and the sheet centred
// over it; moved partly off the screen and closed, each opens again inside, as near as it
// can to where it was left. Places are the frames' (the offscreen platform draws a frame
// of 2 pixels, unknown before the first window shows).
TEST_F(PencereYerleri, PencerelerEkranIcindeAcilir) {
    const QRect ekran = QGuiApplication::primaryScreen()->availableGeometry();
    AnaPencere ana(*u);
    ana.ac();
    olaylariIsle();
    EXPECT_TRUE(ekran.contains(ana.frameGeometry()));
    EXPECT_LE((orta(ana.frameGeometry()) - orta(ekran)).manhattanLength(), 4);
    QApplication::setActiveWindow(&ana);

    AyarlarPenceresi* ayarlar = AyarlarPenceresi::ac(*u);
    olaylariIsle();
    EXPECT_TRUE(ekran.contains(ayarlar->frameGeometry()));
    EXPECT_LE((orta(ayarlar->frameGeometry()) - orta(ana.frameGeometry())).manhattanLength(), 1);

    Okunamayanlar sayfa(*u, TaramaIslemleri::uygulamanin(*u), &ana);
    sayfa.open();
    olaylariIsle();
    EXPECT_TRUE(ekran.contains(sayfa.frameGeometry()));
    EXPECT_LE((orta(sayfa.frameGeometry()) - orta(ana.frameGeometry())).manhattanLength(), 1);
    sayfa.reject();

    const struct {
        const char* ad;
        QWidget* pencere;
        QPoint tasinan;  // where its frame is moved, partly off the screen
        std::function<void()> ac;
    } satirlar[] = {
        {"main window, off the bottom right", &ana, ekran.bottomRight() - QPoint(500, 300),
         [&] { ana.ac(); }},
        {"settings window, off the left and bottom", ayarlar,
         ekran.bottomLeft() + QPoint(-250, -200), [&] { AyarlarPenceresi::ac(*u); }},
    };
    for (const auto& s : satirlar) {
        SCOPED_TRACE(s.ad);
        s.pencere->move(s.tasinan);
        olaylariIsle();
        const QRect tasinmis = s.pencere->frameGeometry();
        ASSERT_FALSE(ekran.contains(tasinmis));
        s.pencere->close();
        olaylariIsle();
        ASSERT_FALSE(s.pencere->isVisible());
        s.ac();
        olaylariIsle();
        EXPECT_TRUE(s.pencere->isVisible());
        EXPECT_EQ(s.pencere->frameGeometry(), icine(tasinmis, ekran));
        // Opened again without a move: it stays.
        s.pencere->close();
        s.ac();
        olaylariIsle();
        EXPECT_EQ(s.pencere->frameGeometry(), icine(tasinmis, ekran));
    }
}

}  // namespace
}  // namespace sakvel
