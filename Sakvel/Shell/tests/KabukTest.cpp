// The shell: the reopen rule, one instance per user with two real processes, the
// connection file left to the instance that wrote it and removed at a normal quit.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <csignal>

#include "Sakvel/Services/Sunucu.hpp"
#include "Sakvel/Shell/SakvelApp.hpp"
#include "Sakvel/Shell/Temsilci.hpp"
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

// A process of the real executable in its own home folder.
class Surec {
public:
    explicit Surec(const QString& ev) {
        QProcessEnvironment ortam = QProcessEnvironment::systemEnvironment();
        ortam.insert("HOME", ev);
        ortam.insert("XDG_RUNTIME_DIR", ev + "/run");
        ortam.remove("XDG_CONFIG_HOME");
        ortam.insert("QT_QPA_PLATFORM", "offscreen");
        islem.setProcessEnvironment(ortam);
        islem.setProgram(QStringLiteral(SAKVEL_BINARY_DIR "/bin/Sakvel"));
        islem.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    }
    ~Surec() {
        if (islem.state() != QProcess::NotRunning) {
            islem.kill();
            islem.waitForFinished(5000);
        }
    }
    QProcess islem;
};

class TekOrnekTesti : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(ev.isValid());
        QDir().mkpath(ev.path() + "/run");
        QFile::setPermissions(ev.path() + "/run", QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                      QFileDevice::ExeOwner);
    }
    QString baglanti() const {
        return ev.path() + "/Library/Application Support/Sakvel/baglanti.json";
    }
    QByteArray oku(const QString& yol) const {
        QFile f(yol);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    QTemporaryDir ev;
};

// The second launch finds the first, asks it to reopen and ends with 0 without touching
// the connection file; the first keeps serving; a normal quit removes the file it wrote.
TEST_F(TekOrnekTesti, IkinciAcilisIlkineIletir) {
    Surec ilk(ev.path());
    ilk.islem.start();
    ASSERT_TRUE(ilk.islem.waitForStarted(5000));
    ASSERT_TRUE(test::bekle([&] { return QFile::exists(baglanti()); }, 20000))
        << "no connection file";
    const QByteArray once = oku(baglanti());
    EXPECT_EQ(QJsonDocument::fromJson(once).object().value("pid").toInteger(),
              ilk.islem.processId());

    for (int i = 0; i < 2; ++i) {
        Surec ikinci(ev.path());
        ikinci.islem.start();
        ASSERT_TRUE(ikinci.islem.waitForFinished(15000));
        EXPECT_EQ(ikinci.islem.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(ikinci.islem.exitCode(), 0);
    }
    EXPECT_EQ(oku(baglanti()), once) << "a second launch must leave the connection file alone";
    EXPECT_EQ(ilk.islem.state(), QProcess::Running);

    ::kill(static_cast<pid_t>(ilk.islem.processId()), SIGTERM);
    ASSERT_TRUE(ilk.islem.waitForFinished(15000));
    EXPECT_EQ(ilk.islem.exitCode(), 0);
    EXPECT_FALSE(QFile::exists(baglanti())) << "a normal quit removes its own connection file";
}

// A lock left by a process that no longer runs does not keep the application from starting.
TEST_F(TekOrnekTesti, EskiKilitDevralinir) {
    QFile kilit(ev.path() + "/run/Sakvel.kilit");
    ASSERT_TRUE(kilit.open(QIODevice::WriteOnly));
    kilit.write("999999\nSakvel\n" + QSysInfo::machineHostName().toUtf8() + "\n");
    kilit.close();
    Surec ilk(ev.path());
    ilk.islem.start();
    ASSERT_TRUE(test::bekle([&] { return QFile::exists(baglanti()); }, 20000));
    ::kill(static_cast<pid_t>(ilk.islem.processId()), SIGTERM);
    EXPECT_TRUE(ilk.islem.waitForFinished(15000));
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
