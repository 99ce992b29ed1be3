// Under a real X server (the `gui` label; .ci/run starts Xvfb): the executable maps its
// 760 × 520 main window and the screen is not black; a second launch raises the first
// one's window above whatever covers it. Skipped when no display is set.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPixmap>
#include <QProcess>
#include <QScreen>
#include <QTemporaryDir>
#include <QThread>
#include <QWidget>
#include <csignal>
#include <memory>
#include <optional>

namespace {

std::unique_ptr<QApplication> uygulama;

bool ekranVar() {
    return !qEnvironmentVariableIsEmpty("DISPLAY");
}

void bekleIsle(int ms) {
    QDeadlineTimer son(ms);
    while (!son.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(10);
    }
}

QImage ekran() {
    return QGuiApplication::primaryScreen()->grabWindow(0).toImage().convertToFormat(QImage::Format_RGB32);
}

// The bounding box of the pixels that differ from `zemin`, leaving out `haric` (the tray
// host's strip, where the application's own tray icon appears too).
QRect farkliAlan(const QImage& resim, QRgb zemin, const QRect& haric = {}) {
    int x0 = resim.width(), y0 = resim.height(), x1 = -1, y1 = -1;
    for (int y = 0; y < resim.height(); ++y) {
        const auto* satir = reinterpret_cast<const QRgb*>(resim.constScanLine(y));
        for (int x = 0; x < resim.width(); ++x) {
            if ((satir[x] & 0xFFFFFF) != (zemin & 0xFFFFFF) && !haric.contains(x, y)) {
                x0 = std::min(x0, x);
                y0 = std::min(y0, y);
                x1 = std::max(x1, x);
                y1 = std::max(y1, y);
            }
        }
    }
    return x1 < 0 ? QRect() : QRect(QPoint(x0, y0), QPoint(x1, y1));
}

class GercekEkran : public ::testing::Test {
protected:
    void SetUp() override {
        if (!ekranVar()) GTEST_SKIP() << "no X display (DISPLAY is not set)";
        ASSERT_TRUE(ev.isValid());
        QDir().mkpath(ev.path() + "/run");
        QFile::setPermissions(ev.path() + "/run",
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    std::unique_ptr<QProcess> sakvel() {
        auto p = std::make_unique<QProcess>();
        QProcessEnvironment ortam = QProcessEnvironment::systemEnvironment();
        ortam.insert("HOME", ev.path());
        ortam.insert("XDG_RUNTIME_DIR", ev.path() + "/run");
        ortam.remove("XDG_CONFIG_HOME");
        ortam.insert("QT_QPA_PLATFORM", "xcb");
        p->setProcessEnvironment(ortam);
        p->setProgram(QStringLiteral(SAKVEL_BINARY_DIR "/bin/Sakvel"));
        p->setProcessChannelMode(QProcess::ForwardedChannels);
        return p;
    }
    void kaydet(const QImage& resim, const QString& ad) {
        QDir().mkpath(QStringLiteral(SAKVEL_BINARY_DIR "/ekran"));
        resim.save(QStringLiteral(SAKVEL_BINARY_DIR "/ekran/") + ad + ".png");
    }
    QTemporaryDir ev;
};

TEST_F(GercekEkran, PencereGorunurVeIkinciAcilisOneGetirir) {
    const QImage bos = ekran();
    const QRgb zemin = bos.pixel(0, 0);
    // The screen is empty but for the tray host, if one runs.
    const QRect tepsi = farkliAlan(bos, zemin);
    ASSERT_LT(tepsi.height(), 100) << "the screen is not empty before the start";

    auto ilk = sakvel();
    ilk->start();
    ASSERT_TRUE(ilk->waitForStarted(5000));
    QRect alan;
    QDeadlineTimer son(20000);
    QImage resim;
    while (!son.hasExpired()) {
        bekleIsle(200);
        resim = ekran();
        alan = farkliAlan(resim, zemin, tepsi);
        if (alan.size() == QSize(760, 520)) break;
    }
    kaydet(resim, "xvfb-ana");
    ASSERT_EQ(alan.size(), QSize(760, 520)) << "the main window is not mapped at 760 × 520";
    // Not black: the assistant's own colours are there.
    int acik = 0;
    for (int y = alan.top(); y <= alan.bottom(); y += 4) {
        for (int x = alan.left(); x <= alan.right(); x += 4) acik += qGray(resim.pixel(x, y)) > 200;
    }
    EXPECT_GT(acik, 1000) << "the window is black";

    // Cover it, then launch again: the first instance's window comes back on top.
    QWidget ortu;
    ortu.setWindowFlag(Qt::X11BypassWindowManagerHint);
    ortu.setStyleSheet("background: #ff00ff");
    ortu.setGeometry(QGuiApplication::primaryScreen()->geometry());
    ortu.show();
    bekleIsle(500);
    EXPECT_FALSE(farkliAlan(ekran(), qRgb(255, 0, 255)).isValid()) << "the cover does not cover the screen";

    auto ikinci = sakvel();
    ikinci->start();
    ASSERT_TRUE(ikinci->waitForFinished(15000));
    EXPECT_EQ(ikinci->exitCode(), 0);
    son = QDeadlineTimer(10000);
    while (!son.hasExpired()) {
        bekleIsle(200);
        resim = ekran();
        if (farkliAlan(resim, qRgb(255, 0, 255), tepsi).size() == QSize(760, 520)) break;
    }
    kaydet(resim, "xvfb-yeniden");
    EXPECT_EQ(farkliAlan(resim, qRgb(255, 0, 255), tepsi).size(), QSize(760, 520))
        << "the second launch did not raise the first one's window";

    ::kill(static_cast<pid_t>(ilk->processId()), SIGTERM);
    EXPECT_TRUE(ilk->waitForFinished(15000));
    EXPECT_EQ(ilk->exitCode(), 0);
}

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // Listing the tests needs no display; running them does.
    if (ekranVar() && !::testing::GTEST_FLAG(list_tests)) {
        qputenv("QT_QPA_PLATFORM", "xcb");
        uygulama = std::make_unique<QApplication>(argc, argv);
    }
    const int sonuc = RUN_ALL_TESTS();
    uygulama.reset();
    return sonuc;
}
