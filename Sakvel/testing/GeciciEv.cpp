// A temporary HOME for the whole run, set before any test reads a path.

#include "Sakvel/testing/GeciciEv.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <QCoreApplication>
#include <QSettings>

namespace sakvel::test {
namespace {

// A function-local static is built on first use, so ev() does not depend on static initialization
// order; it stays empty until SetUp runs.
fs::path& evYolu() {
    static fs::path yol;
    return yol;
}

class GeciciEvOrtami : public ::testing::Environment {
public:
    void SetUp() override {
        std::string desen = (fs::temp_directory_path() / "sakvel-ev-XXXXXX").string();
        // mkdtemp replaces the XXXXXX in the buffer itself and creates the folder.
        evYolu() = ::mkdtemp(desen.data());
        ::setenv("HOME", evYolu().c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (evYolu() / ".ayarlar").c_str(), 1);
        ::unsetenv("SAKVEL_FACTS_FILE");
        QCoreApplication::setOrganizationName(QStringLiteral("Sakvel"));
        QCoreApplication::setApplicationName(QStringLiteral("Sakvel"));
    }
    void TearDown() override {
        // Removes the installed fake system before its home folder is deleted.
        platform::setSystem(nullptr);
        std::error_code ec;
        fs::remove_all(evYolu(), ec);
    }
};

// Registering during static initialization makes gtest call SetUp before the first test and
// TearDown after the last; gtest takes ownership of the object.
[[maybe_unused]] auto* const kayit = ::testing::AddGlobalTestEnvironment(new GeciciEvOrtami);

}  // namespace

const fs::path& ev() {
    return evYolu();
}

platform::FakeSystem& yeniSistem() {
    // Keeps .ayarlar, so settings written through dil() outlive a new fake system.
    for (const auto& g : fs::directory_iterator(ev()))
        if (g.path().filename() != ".ayarlar") fs::remove_all(g.path());
    auto sahte = std::make_unique<platform::FakeSystem>();
    auto* sonuc = sahte.get();
    sonuc->executable = ev() / "uygulama" / "bin";
    fs::create_directories(sonuc->executable);
    platform::setSystem(std::move(sahte));
    return *sonuc;
}

void dil(const QString& kod) {
    QSettings ayarlar;
    ayarlar.setValue(QStringLiteral("dil"), kod);
    // sync writes the setting out now rather than when the QSettings object is destroyed.
    ayarlar.sync();
}

}  // namespace sakvel::test
