// Under a real X server (the `gui` label; .ci/run starts Xvfb with a window manager): the
// executable maps its 760 × 520 main window and the screen is not black; a second launch
// raises the first one's window above whatever covers it, and brings it back when it was
// closed or minimised. Skipped when no display is set.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLinearGradient>
#include <QPainter>
#include <QPixmap>
#include <QProcess>
#include <QScreen>
#include <QSettings>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <QWidget>
#include <algorithm>
#include <csignal>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Model/testing/TinyModel.hpp"
#include "Platform/testing/TimeLimits.hpp"
#include "Sakvel/testing/XEkrani.hpp"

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
    return QGuiApplication::primaryScreen()->grabWindow(0).toImage().convertToFormat(
        QImage::Format_RGB32);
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
        QFile::setPermissions(ev.path() + "/run", QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                      QFileDevice::ExeOwner);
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
    ASSERT_TRUE(ilk->waitForStarted(platform::testing::kStateLimitMs));
    QRect alan;
    QDeadlineTimer son(platform::testing::kStateLimit);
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

    // Cover it with another application's window, then launch again: the first
    // instance's window comes back on top. The tray host's strip may stay above.
    QWidget ortu;
    ortu.setStyleSheet("background: #ff00ff");
    ortu.setGeometry(QGuiApplication::primaryScreen()->geometry());
    ortu.show();
    ortu.raise();
    ortu.activateWindow();
    for (QDeadlineTimer ortuSon(platform::testing::kStateLimit);
         farkliAlan(ekran(), qRgb(255, 0, 255), tepsi).isValid() && !ortuSon.hasExpired();)
        bekleIsle(100);
    EXPECT_FALSE(farkliAlan(ekran(), qRgb(255, 0, 255), tepsi).isValid())
        << "the cover does not cover the screen";

    auto ikinci = sakvel();
    ikinci->start();
    ASSERT_TRUE(ikinci->waitForFinished(platform::testing::kStateLimitMs));
    EXPECT_EQ(ikinci->exitCode(), 0);
    son = QDeadlineTimer(platform::testing::kStateLimit);
    while (!son.hasExpired()) {
        bekleIsle(200);
        resim = ekran();
        if (farkliAlan(resim, qRgb(255, 0, 255), tepsi).size() == QSize(760, 520)) break;
    }
    kaydet(resim, "xvfb-yeniden");
    EXPECT_EQ(farkliAlan(resim, qRgb(255, 0, 255), tepsi).size(), QSize(760, 520))
        << "the second launch did not raise the first one's window";

    ::kill(static_cast<pid_t>(ilk->processId()), SIGTERM);
    EXPECT_TRUE(ilk->waitForFinished(platform::testing::kStateLimitMs));
    EXPECT_EQ(ilk->exitCode(), 0);
}

bool bekleKosul(const std::function<bool()>& kosul, int ms) {
    QDeadlineTimer son(ms);
    while (!son.hasExpired()) {
        if (kosul()) return true;
        bekleIsle(100);
    }
    return kosul();
}

// A second launch while the main window is closed, or minimised, under another
// application's window: the main window is shown again as a normal window, above that
// window, active, and on the screen at its size.
TEST_F(GercekEkran, IkinciAcilisKapaliYaDaKucukPencereyiGeriGetirir) {
    sakvel::test::XEkrani wm;
    if (!wm.pencereYoneticisiVar()) GTEST_SKIP() << "the display has no window manager";
    // The process's managed window titled "Sakvel", 0 when there is none.
    const auto bul = [&wm](qint64 pid) {
        return wm.yonetilen(static_cast<pid_t>(pid), "Sakvel").value_or(xcb_window_t{0});
    };
    const QRect tepsi = farkliAlan(ekran(), ekran().pixel(0, 0));

    auto ilk = sakvel();
    ilk->start();
    ASSERT_TRUE(ilk->waitForStarted(platform::testing::kStateLimitMs));
    xcb_window_t ana = 0;
    ASSERT_TRUE(bekleKosul(
        [&] { return (ana = bul(ilk->processId())) != 0 && wm.normal(ana); },
        platform::testing::kStateLimitMs))
        << "the main window is not shown";

    // Another application's window over the whole screen, the active one.
    QWidget ortu;
    ortu.setWindowTitle("ortu");
    ortu.setStyleSheet("background: #ff00ff");
    ortu.setGeometry(QGuiApplication::primaryScreen()->geometry());
    ortu.show();
    ortu.raise();
    ortu.activateWindow();
    const auto ortuX = static_cast<xcb_window_t>(ortu.winId());
    ASSERT_TRUE(bekleKosul([&] { return wm.etkin(ortuX) && wm.ustunde(ortuX, ana); },
                           platform::testing::kStateLimitMs));

    enum class Hal { kapali, kucuk };
    const struct {
        const char* ad;
        Hal hal;
    } satirlar[] = {{"kapali", Hal::kapali}, {"kucultulmus", Hal::kucuk}};
    for (const auto& s : satirlar) {
        SCOPED_TRACE(s.ad);
        ortu.raise();
        ortu.activateWindow();
        if (s.hal == Hal::kapali) {
            wm.kapat(ana);
            ASSERT_TRUE(bekleKosul(
                [&] { return bul(ilk->processId()) == 0 && !wm.eslenmis(ana); },
                platform::testing::kStateLimitMs))
                << "the main window did not close";
        } else {
            wm.kucult(ana);
            ASSERT_TRUE(bekleKosul([&] { return wm.kucuk(ana); }, platform::testing::kStateLimitMs))
                << "the main window was not minimised";
        }
        ASSERT_TRUE(bekleKosul([&] { return wm.etkin(ortuX); }, platform::testing::kStateLimitMs));

        // This process keeps answering the window manager meanwhile, as a desktop
        // application does.
        auto ikinci = sakvel();
        ikinci->start();
        ASSERT_TRUE(bekleKosul([&] { return ikinci->state() == QProcess::NotRunning; },
                               platform::testing::kStateLimitMs));
        EXPECT_EQ(ikinci->exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(ikinci->exitCode(), 0);

        const bool geldi = bekleKosul(
            [&] {
                const xcb_window_t w = bul(ilk->processId());
                return w != 0 && wm.normal(w) && wm.etkin(w) && wm.ustunde(w, ortuX);
            },
            platform::testing::kStateLimitMs);
        ASSERT_TRUE(geldi) << "the main window is not back as the active window on top";
        ana = bul(ilk->processId());
        // On the screen: the cover repainted around it, the window itself at its size.
        QImage resim;
        bekleKosul(
            [&] {
                resim = ekran();
                return farkliAlan(resim, qRgb(255, 0, 255), tepsi).size() == QSize(760, 520);
            },
            platform::testing::kStateLimitMs);
        kaydet(resim, QStringLiteral("xvfb-geri-") + s.ad);
        EXPECT_EQ(farkliAlan(resim, qRgb(255, 0, 255), tepsi).size(), QSize(760, 520))
            << "the main window is not on the screen";
    }

    ::kill(static_cast<pid_t>(ilk->processId()), SIGTERM);
    EXPECT_TRUE(ilk->waitForFinished(platform::testing::kStateLimitMs));
    EXPECT_EQ(ilk->exitCode(), 0);
}

// One request to the running application, as the plug-in sends it.
QJsonObject iste(quint16 kapi, const QByteArray& yol, const QJsonObject& govde) {
    QTcpSocket soket;
    soket.connectToHost(QStringLiteral("127.0.0.1"), kapi);
    if (!soket.waitForConnected(platform::testing::kStateLimitMs)) return {};
    const QByteArray icerik = QJsonDocument(govde).toJson(QJsonDocument::Compact);
    soket.write("POST " + yol +
                " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n" +
                "Content-Length: " + QByteArray::number(icerik.size()) + "\r\n\r\n" + icerik);
    QByteArray yanit;
    QDeadlineTimer son(platform::testing::kStateLimit);
    while (soket.state() == QAbstractSocket::ConnectedState && !son.hasExpired()) {
        if (soket.waitForReadyRead(200)) yanit += soket.readAll();
    }
    yanit += soket.readAll();
    const qsizetype govdeBasi = yanit.indexOf("\r\n\r\n");
    if (!yanit.startsWith("HTTP/1.1 200 OK") || govdeBasi < 0) return {};
    return QJsonDocument::fromJson(yanit.mid(govdeBasi + 4)).object();
}

// Setup finished and a scan that should run, the tiny model installed, a catalog of real
// JPEGs: the executable shows the scan window, scans to the finished face, and answers
// the plug-in's searches.
TEST_F(GercekEkran, UctanUcaTaramaVeArama) {
    const QString destek = ev.path() + "/Library/Application Support/Sakvel";
    platform::testing::writeTinyModelFolder((destek + "/modeller/so400m").toStdString());
    const QString katalog = destek + "/kataloglar/E2E";
    QDir().mkpath(katalog);
    QDir().mkpath(ev.path() + "/foto");
    QByteArray liste;
    constexpr int kFoto = 24;
    for (int i = 0; i < kFoto; ++i) {
        QImage resim(640, 480, QImage::Format_RGB32);
        QPainter p(&resim);
        QLinearGradient g(0, 0, 640, 480);
        g.setColorAt(0, QColor::fromHsv((i * 47) % 360, 200, 230));
        g.setColorAt(1, QColor::fromHsv((i * 13) % 360, 90, 40));
        p.fillRect(resim.rect(), g);
        p.end();
        const QString yol = ev.path() + "/foto/" + QString::number(i) + ".jpg";
        ASSERT_TRUE(resim.save(yol, "JPG", 90));
        liste += QJsonDocument(QJsonObject{{"uuid", "e" + QString::number(i)},
                                           {"yol", yol},
                                           {"bicim", "JPG"},
                                           {"sanal", false},
                                           {"yerel", i + 1}})
                     .toJson(QJsonDocument::Compact) +
                 "\n";
    }
    QFile listeDosyasi(katalog + "/liste.jsonl");
    ASSERT_TRUE(listeDosyasi.open(QIODevice::WriteOnly));
    listeDosyasi.write(liste);
    listeDosyasi.close();
    QFile ozet(katalog + "/liste.json");
    ASSERT_TRUE(ozet.open(QIODevice::WriteOnly));
    ozet.write(R"({"katalog":"/Users/f/E2E.lrcat","toplam":24,"asil":24,"sanal":0,"video":0})");
    ozet.close();
    {
        QSettings ayarlar(ev.path() + "/.config/Sakvel/Sakvel.conf", QSettings::IniFormat);
        ayarlar.setValue("kurulumBitti", true);
        ayarlar.setValue("taramaSuruyordu", true);
        ayarlar.setValue("aktifKatalog", "E2E");
        ayarlar.setValue("dil", "en");
    }

    const QImage bos = ekran();
    auto sakvelSureci = sakvel();
    sakvelSureci->start();
    ASSERT_TRUE(sakvelSureci->waitForStarted(platform::testing::kStateLimitMs));
    // The finished face: its green check (the palette's green) at the window's top left
    // (the window found as what differs from the empty screen, the tray host left out).
    const QRgb zemin = bos.pixel(0, 0);
    const QRect tepsi = farkliAlan(bos, zemin);
    const QColor yesil(0x2E, 0x7D, 0x4F);
    const auto bittiMi = [&](const QImage& resim) {
        const QPoint pencere = farkliAlan(resim, zemin, tepsi).topLeft();
        for (int y = pencere.y() + 20; y < pencere.y() + 110 && y < resim.height(); ++y) {
            for (int x = pencere.x() + 30; x < pencere.x() + 100 && x < resim.width(); ++x) {
                if (QColor(resim.pixel(x, y)) == yesil) return true;
            }
        }
        return false;
    };
    QImage resim;
    QDeadlineTimer son(platform::testing::kWorkLimit);
    while (!son.hasExpired()) {
        bekleIsle(300);
        resim = ekran();
        if (bittiMi(resim)) break;
    }
    kaydet(resim, "xvfb-bitti");
    ASSERT_TRUE(bittiMi(resim)) << "the scan window did not reach its finished face";

    QFile baglanti(destek + "/baglanti.json");
    ASSERT_TRUE(baglanti.open(QIODevice::ReadOnly));
    const auto kapi = static_cast<quint16>(
        QJsonDocument::fromJson(baglanti.readAll()).object().value("kapi").toInt());
    ASSERT_NE(kapi, 0);

    const QJsonObject ara =
        iste(kapi, "/ara", {{"katalog", "E2E"}, {"metin", "a colourful photo"}});
    EXPECT_FALSE(ara.contains("hata")) << QJsonDocument(ara).toJson().toStdString();
    const QJsonArray bulunan = ara.value("sonuc").toArray();
    EXPECT_FALSE(bulunan.isEmpty()) << QJsonDocument(ara).toJson().toStdString();

    const QJsonObject benzer = iste(kapi, "/benzer", {{"katalog", "E2E"}, {"uuid", "e3"}});
    EXPECT_FALSE(benzer.contains("hata")) << QJsonDocument(benzer).toJson().toStdString();
    const QJsonArray benzerler = benzer.value("sonuc").toArray();
    EXPECT_FALSE(benzerler.isEmpty());
    EXPECT_FALSE(benzerler.contains(QJsonValue("e3"))) << "the chosen photo is left out";

    const QJsonObject gruplar = iste(kapi, "/gruplar", {{"katalog", "E2E"}});
    EXPECT_FALSE(gruplar.contains("hata")) << QJsonDocument(gruplar).toJson().toStdString();
    EXPECT_TRUE(gruplar.value("gruplar").isArray())
        << QJsonDocument(gruplar).toJson().toStdString();

    ::kill(static_cast<pid_t>(sakvelSureci->processId()), SIGTERM);
    EXPECT_TRUE(sakvelSureci->waitForFinished(platform::testing::kStateLimitMs));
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
