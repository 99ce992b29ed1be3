// The shell: the reopen rule, the windows that count as visible, one instance per support
// folder with real processes, the connection file left to the instance that wrote it and
// removed at a normal quit.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QWidget>
#include <csignal>
#include <memory>
#include <vector>

#include "Sakvel/Services/Sunucu.hpp"
#include "Sakvel/Shell/SakvelApp.hpp"
#include "Sakvel/Shell/Temsilci.hpp"
#include "Sakvel/Ui/AnaPencere.hpp"
#include "Sakvel/testing/TestOrtami.hpp"

namespace sakvel {
namespace {

TEST(Temsilci, YenidenAcma) {
    int acilan = 0;
    struct Satir {
        bool ayarli;
        bool gorunur;
        int beklenen;
    };
    const Satir satirlar[] = {
        {true, false, 1}, {true, true, 0}, {false, false, 0}, {false, true, 0}};
    for (const Satir& s : satirlar) {
        acilan = 0;
        Temsilci::anaPencereyiAc = s.ayarli ? std::function<void()>([&] { ++acilan; }) : nullptr;
        EXPECT_TRUE(Temsilci::yenidenAcilinca(s.gorunur));
        EXPECT_EQ(acilan, s.beklenen) << s.ayarli << s.gorunur;
    }
    Temsilci::anaPencereyiAc = nullptr;
}

// A later launch asks the running application to reopen: the main window comes back
// (shown, no longer minimised) unless a window of the user's is on the screen. The tray
// icon's own window (one the window manager leaves alone) and a popup are none.
TEST(Temsilci, YenidenAcilincaAnaPencereGeriGelir) {
    test::temizle();
    SakvelApp app;
    AnaPencere& ana = app.anaPencere();
    enum class Ana { kapali, kucuk };
    enum class Diger { yok, tepsiPenceresi, acikPopup, pencere, kucukPencere };
    struct Satir {
        const char* ad;
        Ana ana;
        Diger diger;
        bool geriGelir;
    };
    const Satir satirlar[] = {
        {"kapali", Ana::kapali, Diger::yok, true},
        {"kucultulmus", Ana::kucuk, Diger::yok, true},
        {"kapali, tepsi penceresi", Ana::kapali, Diger::tepsiPenceresi, true},
        {"kucultulmus, tepsi penceresi", Ana::kucuk, Diger::tepsiPenceresi, true},
        {"kapali, acik popup", Ana::kapali, Diger::acikPopup, true},
        {"kapali, baska pencere gorunur", Ana::kapali, Diger::pencere, false},
        {"kapali, baska pencere kucultulmus", Ana::kapali, Diger::kucukPencere, true},
    };
    for (const Satir& s : satirlar) {
        SCOPED_TRACE(s.ad);
        ana.ac();
        if (s.ana == Ana::kapali) {
            ana.close();
        } else {
            ana.showMinimized();
        }
        QWidget diger(nullptr,
                      s.diger == Diger::tepsiPenceresi
                          ? Qt::Window | Qt::X11BypassWindowManagerHint | Qt::FramelessWindowHint
                      : s.diger == Diger::acikPopup ? Qt::Popup
                                                    : Qt::Window);
        if (s.diger == Diger::kucukPencere) {
            diger.showMinimized();
        } else if (s.diger != Diger::yok) {
            diger.show();
        }
        QCoreApplication::processEvents();
        ASSERT_TRUE(!ana.isVisible() || ana.isMinimized());

        app.yenidenAc();
        QCoreApplication::processEvents();
        EXPECT_EQ(ana.isVisible() && !ana.isMinimized(), s.geriGelir);
    }
}

// A process of the real executable in the home folder `ev`, with the runtime folder
// `calisma` (none when empty).
class Surec {
public:
    Surec(const QString& ev, const QString& calisma) {
        QProcessEnvironment ortam = QProcessEnvironment::systemEnvironment();
        ortam.insert("HOME", ev);
        if (calisma.isEmpty()) {
            ortam.remove("XDG_RUNTIME_DIR");
        } else {
            QDir().mkpath(calisma);
            QFile::setPermissions(
                calisma, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
            ortam.insert("XDG_RUNTIME_DIR", calisma);
        }
        ortam.remove("XDG_CONFIG_HOME");
        ortam.insert("QT_QPA_PLATFORM", "offscreen");
        islem.setProcessEnvironment(ortam);
        islem.setProgram(QStringLiteral(SAKVEL_BINARY_DIR "/bin/Sakvel"));
        islem.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    }
    explicit Surec(const QString& ev) : Surec(ev, ev + "/run") {}
    ~Surec() {
        if (islem.state() != QProcess::NotRunning) {
            islem.kill();
            islem.waitForFinished(test::kStateLimitMs);
        }
    }
    QProcess islem;
};

class TekOrnekTesti : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(ev.isValid()); }
    static QString baglanti(const QString& ev) {
        return ev + "/Library/Application Support/Sakvel/baglanti.json";
    }
    static QByteArray oku(const QString& yol) {
        QFile f(yol);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    static qint64 baglantiPid(const QString& ev) {
        return QJsonDocument::fromJson(oku(baglanti(ev))).object().value("pid").toInteger(-1);
    }
    // Starts `s` and waits until it serves: its connection file names it.
    static bool hizmette(Surec& s, const QString& ev) {
        s.islem.start();
        if (!s.islem.waitForStarted(test::kStateLimitMs)) return false;
        return test::bekle([&] { return baglantiPid(ev) == s.islem.processId(); });
    }
    // Starts a later launch and expects it to hand over and end with 0.
    static void devreder(Surec& s) {
        s.islem.start();
        ASSERT_TRUE(s.islem.waitForFinished(test::kStateLimitMs)) << "a later launch did not end";
        EXPECT_EQ(s.islem.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(s.islem.exitCode(), 0);
    }
    QTemporaryDir ev;
};

// One instance per support folder, whatever the runtime folder of each launch: a later
// launch with the same home asks the running instance to reopen and ends with 0 without
// touching the connection file; the first keeps serving; a normal quit removes the file
// it wrote. A home so deep that no local socket fits beside the lock still works.
TEST_F(TekOrnekTesti, IkinciAcilisIlkineIletir) {
    struct Satir {
        const char* ad;
        QString altKlasor;                  // the home, below the temporary folder
        QString ilkCalisma, ikinciCalisma;  // runtime folders, below it; "" = none
    };
    const QString derin = "/" + QString(60, 'd') + "/" + QString(60, 'e');
    const Satir satirlar[] = {
        {"ayni calisma klasoru", "/a", "/run", "/run"},
        {"baska calisma klasoru", "/b", "/run", "/run2"},
        {"calisma klasoru yok", "/c", "/run", ""},
        {"ilkinin calisma klasoru yok", "/d", "", "/run"},
        {"derin ev klasoru", derin, "/run", "/run2"},
    };
    for (const Satir& s : satirlar) {
        SCOPED_TRACE(s.ad);
        const QString evYolu = ev.path() + s.altKlasor;
        const auto calisma = [&](const QString& c) { return c.isEmpty() ? c : ev.path() + c; };
        Surec ilk(evYolu, calisma(s.ilkCalisma));
        ASSERT_TRUE(hizmette(ilk, evYolu)) << "the first launch does not serve";
        const QByteArray once = oku(baglanti(evYolu));

        for (int i = 0; i < 2; ++i) {
            Surec ikinci(evYolu, calisma(s.ikinciCalisma));
            ASSERT_NO_FATAL_FAILURE(devreder(ikinci));
        }
        EXPECT_EQ(oku(baglanti(evYolu)), once)
            << "a later launch must leave the connection file alone";
        EXPECT_EQ(ilk.islem.state(), QProcess::Running);

        ::kill(static_cast<pid_t>(ilk.islem.processId()), SIGTERM);
        ASSERT_TRUE(ilk.islem.waitForFinished(test::kStateLimitMs));
        EXPECT_EQ(ilk.islem.exitCode(), 0);
        EXPECT_FALSE(QFile::exists(baglanti(evYolu)))
            << "a normal quit removes its own connection file";
    }
}

// Launches at the same moment with one home and each its own runtime folder: exactly one
// serves, every other one is handed to it (also while it is still starting) and ends with 0.
TEST_F(TekOrnekTesti, AyniAndaAcilislardanBiriHizmetEder) {
    const QString evYolu = ev.path();
    constexpr int kAdet = 4;
    std::vector<std::unique_ptr<Surec>> surecler;
    for (int i = 0; i < kAdet; ++i)
        surecler.push_back(std::make_unique<Surec>(evYolu, evYolu + "/run" + QString::number(i)));
    for (auto& s : surecler) s->islem.start();
    for (auto& s : surecler) ASSERT_TRUE(s->islem.waitForStarted(test::kStateLimitMs));

    Surec* sunan = nullptr;
    ASSERT_TRUE(test::bekle(
        [&] {
            int biten = 0;
            for (auto& s : surecler) biten += s->islem.state() == QProcess::NotRunning;
            return biten == kAdet - 1;
        },
        test::kWorkLimit))
        << "not all later launches ended";
    for (auto& s : surecler) {
        if (s->islem.state() != QProcess::NotRunning) {
            sunan = s.get();
        } else {
            EXPECT_EQ(s->islem.exitStatus(), QProcess::NormalExit);
            EXPECT_EQ(s->islem.exitCode(), 0);
        }
    }
    ASSERT_NE(sunan, nullptr);
    EXPECT_TRUE(test::bekle([&] { return baglantiPid(evYolu) == sunan->islem.processId(); }))
        << "the connection file does not name the one that runs";
    ::kill(static_cast<pid_t>(sunan->islem.processId()), SIGTERM);
    EXPECT_TRUE(sunan->islem.waitForFinished(test::kStateLimitMs));
}

// An instance killed outright leaves its lock file, its socket and its connection file
// behind; the next launch serves all the same, and a launch after that is handed to it.
TEST_F(TekOrnekTesti, OldurulenOrnekSonrakiniEngellemez) {
    const QString evYolu = ev.path();
    {
        Surec olen(evYolu, evYolu + "/run");
        ASSERT_TRUE(hizmette(olen, evYolu));
        olen.islem.kill();
        ASSERT_TRUE(olen.islem.waitForFinished(test::kStateLimitMs));
    }
    ASSERT_TRUE(QFile::exists(evYolu + "/Library/Application Support/Sakvel/Sakvel.kilit"));
    Surec sonraki(evYolu, evYolu + "/run2");
    ASSERT_TRUE(hizmette(sonraki, evYolu)) << "a dead instance's lock blocks the next launch";
    const QByteArray once = oku(baglanti(evYolu));
    Surec ucuncu(evYolu, "");
    ASSERT_NO_FATAL_FAILURE(devreder(ucuncu));
    EXPECT_EQ(oku(baglanti(evYolu)), once);
    EXPECT_EQ(sonraki.islem.state(), QProcess::Running);
    ::kill(static_cast<pid_t>(sonraki.islem.processId()), SIGTERM);
    EXPECT_TRUE(sonraki.islem.waitForFinished(test::kStateLimitMs));
}

TEST(Baglanti, YalnizKendiDosyasiniSiler) {
    test::temizle();
    const QString dosya = Sunucu::baglantiDosyasi();
    QDir().mkpath(QFileInfo(dosya).path());
    const auto yaz = [&](qint64 pid) {
        QFile f(dosya);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(Sunucu::baglantiMetni(5000, pid));
    };
    yaz(4242);
    SakvelApp::baglantiyiBirak(4243);
    EXPECT_TRUE(QFile::exists(dosya)) << "another instance's file stays";
    SakvelApp::baglantiyiBirak(4242);
    EXPECT_FALSE(QFile::exists(dosya));
    SakvelApp::baglantiyiBirak(4242);  // nothing there: nothing happens
}

}  // namespace
}  // namespace sakvel
