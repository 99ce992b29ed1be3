// Where the windows and dialogs of the executable appear on a real X server with a window
// manager (the `gui` label; .ci/run starts Xvfb with openbox): a question asked from the
// settings window opens over the settings window, not over the main window behind it; the
// main window and the settings window open inside the screen's available area, also when
// they are opened again after being moved partly off the screen; on a screen smaller than
// the windows (a second virtual screen of 600 × 400 started by the test) their top-left
// corners are inside. Keys go through the X test extension as a person types them, and
// the places are read from the window manager's frames. Skipped when no display is set.
#include <gtest/gtest.h>

#include <unistd.h>

#include <QDir>
#include <QImage>
#include <QProcess>
#include <QRect>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <thread>

#include "Platform/testing/TimeLimits.hpp"
#include "Sakvel/testing/SakvelSureci.hpp"
#include "Sakvel/testing/XEkrani.hpp"

namespace sakvel {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test::XEkrani;

std::string metin(const QRect& r) {
    return std::to_string(r.width()) + "×" + std::to_string(r.height()) + " at " +
           std::to_string(r.x()) + "," + std::to_string(r.y());
}

// Where a window of `boyut` goes centred over `ust`, moved in from every edge of `alan` it
// would cross (its top-left corner inside when it is the larger).
QPoint ortasiIcinde(const QRect& ust, QSize boyut, const QRect& alan) {
    const auto eksen = [](int ustBas, int ustBoy, int boy, int alanBas, int alanBoy) {
        int bas = ustBas + static_cast<int>(std::lround((ustBoy - boy) / 2.0));
        bas = std::min(bas, alanBas + alanBoy - boy);
        return std::max(bas, alanBas);
    };
    return {eksen(ust.x(), ust.width(), boyut.width(), alan.x(), alan.width()),
            eksen(ust.y(), ust.height(), boyut.height(), alan.y(), alan.height())};
}

// `r` moved the least that puts it inside `alan` (it fits there).
QRect icine(const QRect& r, const QRect& alan) {
    QRect sonuc = r;
    sonuc.moveLeft(std::clamp(r.x(), alan.left(), alan.right() + 1 - r.width()));
    sonuc.moveTop(std::clamp(r.y(), alan.top(), alan.bottom() + 1 - r.height()));
    return sonuc;
}

// A second virtual screen of its own size, made as scripts/sanal-ekran.sh makes the
// tests' screen (Xvfb, openbox, the tray host); it ends with this object.
class IkinciEkran {
public:
    explicit IkinciEkran(const QString& boyut) {
        QProcessEnvironment ortam = QProcessEnvironment::systemEnvironment();
        ortam.remove("DISPLAY");
        ortam.insert("SANAL_EKRAN_BOYUTU", boyut);
        kabuk_.setProcessEnvironment(ortam);
        kabuk_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // The shell keeps the screen until its input closes; its exit stops the screen.
        kabuk_.start("bash", {"-c",
                              "source \"$1\"; sanal_ekran_baslat >&2; echo \"EKRAN=${DISPLAY:-}\"; "
                              "read -r _ || true",
                              "bash", SAKVEL_SOURCE_DIR "/scripts/sanal-ekran.sh"});
        if (!kabuk_.waitForStarted(platform::testing::kStateLimitMs)) return;
        const auto son = std::chrono::steady_clock::now() + platform::testing::kStateLimit;
        while (std::chrono::steady_clock::now() < son && !kabuk_.canReadLine())
            kabuk_.waitForReadyRead(200);
        const QString satir = QString::fromUtf8(kabuk_.readLine()).trimmed();
        if (satir.startsWith("EKRAN=")) ad_ = satir.mid(6).toStdString();
    }
    ~IkinciEkran() {
        kabuk_.closeWriteChannel();
        if (!kabuk_.waitForFinished(platform::testing::kStateLimitMs)) kabuk_.kill();
    }
    IkinciEkran(const IkinciEkran&) = delete;
    IkinciEkran& operator=(const IkinciEkran&) = delete;

    // The display's name (":3"); empty when it did not start.
    const std::string& ad() const { return ad_; }

private:
    QProcess kabuk_;
    std::string ad_;
};

class EkrandaPencereYeri : public ::testing::Test {
protected:
    void SetUp() override {
        if (std::getenv("DISPLAY") == nullptr || *std::getenv("DISPLAY") == '\0')
            GTEST_SKIP() << "no X display (the gui tests run under Xvfb from .ci/run)";
        // Short: the instance's socket lies inside it.
        ev_ = fs::temp_directory_path() / ("sakvel-yer-" + std::to_string(::getpid()));
        fs::remove_all(ev_);
    }
    void TearDown() override {
        // The application ends before its screen does.
        if (sakvel_) {
            EXPECT_EQ(sakvel_->durdur(), 0);
        }
        sakvel_.reset();
        ikinciEkran_.reset();
        std::error_code hata;
        fs::remove_all(ev_, hata);
    }

    // Starts the executable on `ekran` for a user who has finished setup, in English, and
    // waits for its main window; the main window's X window.
    std::optional<xcb_window_t> baslat(XEkrani& x, const std::string& ekran) {
        sakvel_ = std::make_unique<test::SakvelSureci>(SAKVEL_BINARY_DIR "/bin/Sakvel", ev_);
        sakvel_->kurulmusAyarla("Ana", false);
        sakvel_->ekranda(true, ekran);
        if (!sakvel_->baslat()) {
            ADD_FAILURE() << sakvel_->gunlukSonu();
            return std::nullopt;
        }
        return yerlesmis(x, "Sakvel", QSize(760, 520));
    }

    // The window of the process titled `ad` (of `boyut`, when given), once the window
    // manager has placed it: mapped and in the same place twice in a row.
    std::optional<xcb_window_t> yerlesmis(XEkrani& x, const std::string& ad,
                                          std::optional<QSize> boyut = {}) {
        std::optional<xcb_window_t> w;
        QRect once;
        const bool oldu = test::olanaKadarBekle([&] {
            w = x.pencere(sakvel_->pid(), ad, boyut);
            if (!w) return false;
            const QRect simdi = x.yer(*w);
            const bool ayni = simdi == once;
            once = simdi;
            return ayni;
        });
        if (!oldu) {
            // What the process shows instead.
            std::string gorunen;
            for (const auto& [p, a] : x.pencereler(sakvel_->pid()))
                gorunen += "\"" + a + "\" " + metin(x.yer(p)) + "; ";
            ADD_FAILURE() << "the window \"" << ad << "\" did not show (shown: " << gorunen << ")\n"
                          << sakvel_->gunlukSonu();
            return std::nullopt;
        }
        return w;
    }

    // The window the process mapped besides those of `once`, placed.
    std::optional<xcb_window_t> yeniPencere(XEkrani& x, const std::set<xcb_window_t>& once) {
        std::optional<xcb_window_t> w;
        QRect onceki;
        const bool oldu = test::olanaKadarBekle([&] {
            w.reset();
            for (const auto& [p, ad] : x.pencereler(sakvel_->pid()))
                if (!once.contains(p)) w = p;
            if (!w) return false;
            const QRect simdi = x.yer(*w);
            const bool ayni = simdi == onceki;
            onceki = simdi;
            return ayni;
        });
        return oldu ? w : std::nullopt;
    }

    std::set<xcb_window_t> pencereler(XEkrani& x) {
        std::set<xcb_window_t> sonuc;
        for (const auto& [p, ad] : x.pencereler(sakvel_->pid())) sonuc.insert(p);
        return sonuc;
    }

    // The settings window opened with Ctrl+, from the main window; titled by the page it
    // shows (the first the first time, afterwards the one last shown).
    std::optional<xcb_window_t> ayarlariAc(XEkrani& x, xcb_window_t ana,
                                           const std::string& sayfa = "General") {
        x.odakla(ana);
        x.bas(XEkrani::kVirgul, true);
        return yerlesmis(x, sayfa);
    }

    // The model-switch question asked from the settings window's Model & Disk tab (→ from
    // the first tab; "Switch to Fast…" is the page's first control after the tab strip).
    std::optional<xcb_window_t> modelSorusu(XEkrani& x, xcb_window_t ayarlar) {
        x.odakla(ayarlar);
        x.bas(XEkrani::kSag);
        if (!test::olanaKadarBekle(
                [&] { return x.pencere(sakvel_->pid(), "Model & Disk").has_value(); })) {
            ADD_FAILURE() << "the Model & Disk tab was not chosen";
            return std::nullopt;
        }
        const std::set<xcb_window_t> once = pencereler(x);
        x.bas(XEkrani::kSekme);
        x.bas(XEkrani::kBosluk);
        auto soru = yeniPencere(x, once);
        if (!soru) ADD_FAILURE() << "the switch did not ask\n" << sakvel_->gunlukSonu();
        return soru;
    }

    // Cancels the question (its second button) and waits until it is gone.
    void vazgec(XEkrani& x, xcb_window_t soru) {
        x.odakla(soru);
        x.bas(XEkrani::kSekme);
        x.bas(XEkrani::kBosluk);
        EXPECT_TRUE(test::olanaKadarBekle([&] { return !pencereler(x).contains(soru); }))
            << "the question did not close";
    }

    // Has the window manager move `w` to `yeri`, partly off the screen, as a person drags
    // it, then closes it as its close button does; where it was when closed.
    QRect tasiVeKapat(XEkrani& x, xcb_window_t w, QPoint yeri) {
        const QRect once = x.yer(w);
        x.tasi(w, yeri);
        EXPECT_TRUE(test::olanaKadarBekle([&] { return x.yer(w) != once; }))
            << "the window manager did not move the window";
        const QRect tasinmis = x.yer(w);
        EXPECT_FALSE(x.calismaAlani().contains(tasinmis))
            << "still on the screen: " << metin(tasinmis);
        x.kapat(w);
        EXPECT_TRUE(test::olanaKadarBekle([&] { return !pencereler(x).contains(w); }))
            << "it did not close";
        return tasinmis;
    }

    void kaydet(XEkrani& x, const QString& ad) {
        QDir().mkpath(SAKVEL_BINARY_DIR "/ekran");
        x.resim().save(QStringLiteral(SAKVEL_BINARY_DIR "/ekran/") + ad + ".png");
    }

    fs::path ev_;
    std::unique_ptr<IkinciEkran> ikinciEkran_;
    std::unique_ptr<test::SakvelSureci> sakvel_;
};

// On the 1280 × 800 screen: the model-switch question over the settings window; both
// windows inside the available area when first opened and when opened again after being
// moved partly off the screen.
TEST_F(EkrandaPencereYeri, SoruSoranPencereninUstundeVePencerelerEkranda) {
    XEkrani x;
    if (!x.hazir()) GTEST_SKIP() << "the X server has no test extension";
    if (!x.pencereYoneticisiVar()) GTEST_SKIP() << "the display has no window manager";
    const QRect alan = x.calismaAlani();
    const auto ana = baslat(x, {});
    ASSERT_TRUE(ana);
    EXPECT_TRUE(alan.contains(x.yer(*ana))) << metin(x.yer(*ana)) << " in " << metin(alan);

    auto ayarlar = ayarlariAc(x, *ana);
    ASSERT_TRUE(ayarlar);
    const QRect ilkAyarYeri = x.yer(*ayarlar);
    EXPECT_TRUE(alan.contains(ilkAyarYeri)) << metin(ilkAyarYeri) << " in " << metin(alan);

    // Dragged to the lower right, so the two windows' centres are apart and the question's
    // place tells which one it is over.
    const QRect anaYeri = x.yer(*ana);
    x.tasi(*ayarlar, alan.bottomRight() + QPoint(1, 1) -
                         QPoint(ilkAyarYeri.width() + 20, ilkAyarYeri.height() + 20));
    ASSERT_TRUE(test::olanaKadarBekle([&] { return x.yer(*ayarlar) != ilkAyarYeri; }));
    const QRect ayarYeri = x.yer(*ayarlar);
    ASSERT_GT((ayarYeri.center() - anaYeri.center()).manhattanLength(), 100)
        << metin(ayarYeri) << " and " << metin(anaYeri);

    const auto soru = modelSorusu(x, *ayarlar);
    ASSERT_TRUE(soru);
    kaydet(x, "xvfb-pencere-yeri-soru");
    const QRect soruYeri = x.yer(*soru);
    const QPoint beklenen = ortasiIcinde(ayarYeri, soruYeri.size(), alan);
    EXPECT_LE((soruYeri.topLeft() - beklenen).manhattanLength(), 2)
        << "the question " << metin(soruYeri) << " is not centred over the settings window "
        << metin(ayarYeri) << " (the main window: " << metin(anaYeri) << ")";
    EXPECT_TRUE(alan.contains(soruYeri)) << metin(soruYeri);
    vazgec(x, *soru);

    // Moved partly off the screen, closed, opened again: back inside, where it was left
    // moved in by the edges it crossed. The main window first, opened again by a second
    // launch (which shows it only while no other window of the application is open).
    x.kapat(*ayarlar);
    ASSERT_TRUE(test::olanaKadarBekle([&] { return !pencereler(x).contains(*ayarlar); }));
    const QRect anaTasinmis = tasiVeKapat(x, *ana, QPoint(alan.left() - 300, alan.bottom() - 120));
    ASSERT_EQ(sakvel_->yenidenAc(), 0);
    const auto anaYeniden = yerlesmis(x, "Sakvel", QSize(760, 520));
    ASSERT_TRUE(anaYeniden);
    kaydet(x, "xvfb-pencere-yeri-yeniden-ana");
    EXPECT_EQ(x.yer(*anaYeniden), icine(anaTasinmis, alan))
        << metin(x.yer(*anaYeniden)) << " left at " << metin(anaTasinmis);

    ayarlar = ayarlariAc(x, *anaYeniden, "Model & Disk");
    ASSERT_TRUE(ayarlar);
    const QRect ayarTasinmis =
        tasiVeKapat(x, *ayarlar, QPoint(alan.left() - 250, alan.top() + 120));
    const auto ayarYeniden = ayarlariAc(x, *anaYeniden, "Model & Disk");
    ASSERT_TRUE(ayarYeniden);
    kaydet(x, "xvfb-pencere-yeri-yeniden-ayarlar");
    EXPECT_EQ(x.yer(*ayarYeniden), icine(ayarTasinmis, alan))
        << metin(x.yer(*ayarYeniden)) << " left at " << metin(ayarTasinmis);
}

// On a screen smaller than both windows (600 × 400): their top-left corners inside the
// available area, and the question over the settings window, inside.
TEST_F(EkrandaPencereYeri, KucukEkrandaSolUstKoseIcerde) {
    ikinciEkran_ = std::make_unique<IkinciEkran>("600x400");
    const std::string ekran = ikinciEkran_->ad();
    if (ekran.empty()) GTEST_SKIP() << "a second virtual screen could not be started";
    XEkrani x(ekran);
    ASSERT_TRUE(x.hazir());
    if (!x.pencereYoneticisiVar()) GTEST_SKIP() << "the second screen has no window manager";
    ASSERT_EQ(x.ekranBoyutu(), QSize(600, 400));
    const QRect alan = x.calismaAlani();
    const auto ana = baslat(x, ekran);
    ASSERT_TRUE(ana);
    EXPECT_TRUE(alan.contains(x.yer(*ana).topLeft())) << metin(x.yer(*ana));

    const auto ayarlar = ayarlariAc(x, *ana);
    ASSERT_TRUE(ayarlar);
    const QRect ayarYeri = x.yer(*ayarlar);
    EXPECT_TRUE(alan.contains(ayarYeri.topLeft())) << metin(ayarYeri);

    const auto soru = modelSorusu(x, *ayarlar);
    ASSERT_TRUE(soru);
    kaydet(x, "xvfb-pencere-yeri-kucuk-ekran");
    const QRect soruYeri = x.yer(*soru);
    EXPECT_TRUE(alan.contains(soruYeri)) << metin(soruYeri);
    EXPECT_LE(
        (soruYeri.topLeft() - ortasiIcinde(ayarYeri, soruYeri.size(), alan)).manhattanLength(), 2)
        << metin(soruYeri) << " over " << metin(ayarYeri);
    vazgec(x, *soru);
}

}  // namespace
}  // namespace sakvel
