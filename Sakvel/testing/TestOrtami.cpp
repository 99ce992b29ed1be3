// Test environment: offscreen QApplication, temporary HOME and settings.
#include "Sakvel/testing/TestOrtami.hpp"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <cstdlib>
#include <memory>

#include "Sakvel/Services/Destek.hpp"

namespace sakvel::test {
namespace {

// Shared by the environment and ev(). It exists only between SetUp and TearDown, and ev()
// dereferences it unchecked.
std::unique_ptr<QTemporaryDir> evKlasoru;

class Ortam : public ::testing::Environment {
public:
    void SetUp() override {
        evKlasoru = std::make_unique<QTemporaryDir>();
        ASSERT_TRUE(evKlasoru->isValid());
        qputenv("HOME", evKlasoru->path().toUtf8());
        // Without XDG_CONFIG_HOME, configuration paths resolve under the new HOME.
        qunsetenv("XDG_CONFIG_HOME");
        const QString calisma = evKlasoru->path() + QStringLiteral("/run");
        // The runtime folder is made owner-only, the mode Qt expects of XDG_RUNTIME_DIR.
        QDir().mkpath(calisma);
        QFile::setPermissions(
            calisma, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        qputenv("XDG_RUNTIME_DIR", calisma.toUtf8());
        // A platform the caller already chose, such as a real display for window tests, is kept.
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        const QString ayarlar = evKlasoru->path() + QStringLiteral("/.config");
        // The settings paths must be set before any QSettings is created, including those made by
        // the assertion below.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, ayarlar);
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, ayarlar);
        // These are static because QApplication keeps argc and argv for its whole lifetime.
        static int argc = 1;
        static char ad[] = "sakvel-test";
        static char* argv[] = {ad, nullptr};
        uygulama_ = std::make_unique<QApplication>(argc, argv);
        QApplication::setOrganizationName(QStringLiteral("Sakvel"));
        QApplication::setApplicationName(QStringLiteral("SakvelTest"));
        QApplication::setQuitOnLastWindowClosed(false);
        // The settings file really is the temporary one.
        ASSERT_TRUE(QSettings().fileName().startsWith(evKlasoru->path()))
            << QSettings().fileName().toStdString();
    }

    void TearDown() override {
        // The application goes first, while the folder it may still write to exists.
        uygulama_.reset();
        evKlasoru.reset();
    }

private:
    std::unique_ptr<QApplication> uygulama_;
};

// Registered during static initialization, before RUN_ALL_TESTS; googletest owns the environment.
const auto* kayit = ::testing::AddGlobalTestEnvironment(new Ortam);

}  // namespace

QString ev() {
    return evKlasoru->path();
}

void temizle() {
    QSettings ayarlar;
    ayarlar.clear();
    // sync writes the cleared settings out before the support folder is removed.
    ayarlar.sync();
    QDir(destekKlasoru()).removeRecursively();
}

bool bekle(const std::function<bool()>& bitti, int ms) {
    return bekle(bitti, std::chrono::milliseconds(ms));
}

// The condition is tested before the deadline, so a condition already true returns true even with
// a zero duration. Each pass handles events for up to 10 ms and then sleeps 1 ms.
bool bekle(const std::function<bool()>& bitti, std::chrono::milliseconds sure) {
    QDeadlineTimer son(sure);
    while (!bitti()) {
        if (son.hasExpired()) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(1);
    }
    return true;
}

}  // namespace sakvel::test
