// Under a real X server (the `gui` label; .ci/run starts Xvfb with a window manager): the
// executable maps its 760 × 520 main window and the screen is not black; a second launch
// raises the first one's window above whatever covers it, and brings it back when it was
// closed or minimised. Skipped when no display is set.
#include <gtest/gtest.h>
#include <xcb/xcb.h>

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
#include <array>
#include <csignal>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Model/testing/TinyModel.hpp"
#include "Platform/testing/TimeLimits.hpp"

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

// The display as the window manager sees it, through a connection of its own.
class PencereYoneticisi {
public:
    PencereYoneticisi() : c_(xcb_connect(nullptr, nullptr)) {
        if (xcb_connection_has_error(c_)) return;
        kok_ = xcb_setup_roots_iterator(xcb_get_setup(c_)).data->root;
    }
    ~PencereYoneticisi() { xcb_disconnect(c_); }
    PencereYoneticisi(const PencereYoneticisi&) = delete;
    PencereYoneticisi& operator=(const PencereYoneticisi&) = delete;

    // Whether a window manager runs on the display.
    bool var() { return kok_ != 0 && !pencereler("_NET_SUPPORTING_WM_CHECK").empty(); }

    // The windows of a window property of the root (a list of the window manager's).
    std::vector<xcb_window_t> pencereler(const char* ozellik) { return deger(kok_, ozellik); }

    // The managed window of process `pid` titled `baslik`, 0 when there is none (a closed
    // window is not managed).
    xcb_window_t bul(qint64 pid, const QByteArray& baslik) {
        for (xcb_window_t w : pencereler("_NET_CLIENT_LIST")) {
            const std::vector<uint32_t> p = deger(w, "_NET_WM_PID");
            if (!p.empty() && p[0] == pid && metin(w, "_NET_WM_NAME") == baslik) return w;
        }
        return 0;
    }
    bool eslenmis(xcb_window_t w) {
        xcb_get_window_attributes_reply_t* r =
            xcb_get_window_attributes_reply(c_, xcb_get_window_attributes(c_, w), nullptr);
        const bool sonuc = r && r->map_state == XCB_MAP_STATE_VIEWABLE;
        free(r);
        return sonuc;
    }
    // Shown as a normal window: mapped, in the normal state, not hidden.
    bool normal(xcb_window_t w) {
        const std::vector<uint32_t> durum = deger(w, "WM_STATE");
        const std::vector<uint32_t> net = deger(w, "_NET_WM_STATE");
        const xcb_atom_t gizli = atom("_NET_WM_STATE_HIDDEN");
        return eslenmis(w) && !durum.empty() && durum[0] == 1 &&
               std::find(net.begin(), net.end(), gizli) == net.end();
    }
    bool kucuk(xcb_window_t w) {
        const std::vector<uint32_t> durum = deger(w, "WM_STATE");
        return !eslenmis(w) && !durum.empty() && durum[0] == 3;
    }
    bool etkin(xcb_window_t w) {
        const std::vector<xcb_window_t> e = pencereler("_NET_ACTIVE_WINDOW");
        return !e.empty() && e[0] == w;
    }
    // Whether `ust` lies above `alt` in the window manager's stacking order.
    bool ustunde(xcb_window_t ust, xcb_window_t alt) {
        const std::vector<xcb_window_t> sira = pencereler("_NET_CLIENT_LIST_STACKING");
        const auto u = std::find(sira.begin(), sira.end(), ust);
        const auto a = std::find(sira.begin(), sira.end(), alt);
        return u != sira.end() && a != sira.end() && u > a;
    }
    // As a user does through the window's buttons.
    void kucult(xcb_window_t w) { istek(w, "WM_CHANGE_STATE", {3, 0, 0, 0, 0}); }
    void kapat(xcb_window_t w) { istek(w, "_NET_CLOSE_WINDOW", {XCB_CURRENT_TIME, 2, 0, 0, 0}); }

private:
    xcb_atom_t atom(const char* ad) {
        xcb_intern_atom_reply_t* r = xcb_intern_atom_reply(
            c_, xcb_intern_atom(c_, 0, static_cast<uint16_t>(strlen(ad)), ad), nullptr);
        const xcb_atom_t a = r ? r->atom : xcb_atom_t{XCB_ATOM_NONE};
        free(r);
        return a;
    }
    xcb_get_property_reply_t* ozellik(xcb_window_t w, const char* ad) {
        return xcb_get_property_reply(
            c_, xcb_get_property(c_, 0, w, atom(ad), XCB_GET_PROPERTY_TYPE_ANY, 0, 1024), nullptr);
    }
    std::vector<uint32_t> deger(xcb_window_t w, const char* ad) {
        std::vector<uint32_t> sonuc;
        xcb_get_property_reply_t* r = ozellik(w, ad);
        if (r && r->format == 32) {
            const auto* v = static_cast<const uint32_t*>(xcb_get_property_value(r));
            sonuc.assign(v, v + xcb_get_property_value_length(r) / 4);
        }
        free(r);
        return sonuc;
    }
    QByteArray metin(xcb_window_t w, const char* ad) {
        xcb_get_property_reply_t* r = ozellik(w, ad);
        QByteArray sonuc;
        if (r && r->format == 8)
            sonuc = QByteArray(static_cast<const char*>(xcb_get_property_value(r)),
                               xcb_get_property_value_length(r));
        free(r);
        return sonuc;
    }
    void istek(xcb_window_t w, const char* tur, std::array<uint32_t, 5> veri) {
        xcb_client_message_event_t olay{};
        olay.response_type = XCB_CLIENT_MESSAGE;
        olay.format = 32;
        olay.window = w;
        olay.type = atom(tur);
        std::copy(veri.begin(), veri.end(), olay.data.data32);
        xcb_send_event(c_, 0, kok_,
                       XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                       reinterpret_cast<const char*>(&olay));
        xcb_flush(c_);
    }

    xcb_connection_t* c_;
    xcb_window_t kok_ = 0;
};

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
    PencereYoneticisi wm;
    if (!wm.var()) GTEST_SKIP() << "the display has no window manager";
    const QRect tepsi = farkliAlan(ekran(), ekran().pixel(0, 0));

    auto ilk = sakvel();
    ilk->start();
    ASSERT_TRUE(ilk->waitForStarted(platform::testing::kStateLimitMs));
    xcb_window_t ana = 0;
    ASSERT_TRUE(bekleKosul(
        [&] { return (ana = wm.bul(ilk->processId(), "Sakvel")) != 0 && wm.normal(ana); },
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
                [&] { return wm.bul(ilk->processId(), "Sakvel") == 0 && !wm.eslenmis(ana); },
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
                const xcb_window_t w = wm.bul(ilk->processId(), "Sakvel");
                return w != 0 && wm.normal(w) && wm.etkin(w) && wm.ustunde(w, ortuX);
            },
            platform::testing::kStateLimitMs);
        ASSERT_TRUE(geldi) << "the main window is not back as the active window on top";
        ana = wm.bul(ilk->processId(), "Sakvel");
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
