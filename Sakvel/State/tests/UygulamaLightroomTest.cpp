// The state object's Lightroom step and Mac check: installing refreshes the plug-in
// error, the running flag and the catalog also when the copy fails; the check passes
// only with rows that all pass.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <filesystem>
#include <fstream>

#include "Sakvel/testing/TestOrtami.hpp"
#include "Platform/System/FakeSystem.hpp"
#include "Sakvel/Services/Lightroom.hpp"
#include "Sakvel/Services/Sistem.hpp"
#include "Sakvel/State/Uygulama.hpp"

namespace sakvel {
namespace {

namespace fs = std::filesystem;

// Converts the folder that test::ev() returns into a filesystem path; every fixture file and the
// fake executable go under it.
fs::path evYolu() {
    return fs::path(test::ev().toStdString());
}

// Makes any missing parent folders first, so one call can write a deep path such as
// Library/Application Support/Sakvel/…; the content is written byte for byte in binary mode.
void yaz(const fs::path& dosya, const std::string& icerik) {
    fs::create_directories(dosya.parent_path());
    std::ofstream(dosya, std::ios::binary) << icerik;
}

class UygulamaLightroom : public ::testing::Test {
protected:
    void SetUp() override {
        test::temizle();
        // Removes the plug-in source and the catalog lists an earlier test left, so each test sees
        // only what it writes.
        for (const char* klasor : {"Library", "uygulama"}) fs::remove_all(evYolu() / klasor);
        auto sahte = std::make_unique<platform::FakeSystem>();
        // The raw pointer is taken before ownership moves into setSystem, so tests can still
        // change the fake's fields afterwards.
        sistem = sahte.get();
        // The tests put the shipped plug-in at uygulama/eklenti, which is one level above this bin
        // folder.
        sistem->executable = evYolu() / "uygulama" / "bin";
        fs::create_directories(sistem->executable);
        platform::setSystem(std::move(sahte));
    }
    // Uninstalls the fake so it does not outlive the fixture.
    void TearDown() override { platform::setSystem(nullptr); }

    platform::FakeSystem* sistem = nullptr;
};

TEST_F(UygulamaLightroom, PreparingInstallsAndRefreshesThePublishedState) {
    yaz(evYolu() / "uygulama/eklenti/Sakvel.lrplugin/Info.lua",
        "return {\n\tVERSION = 1,\n\t{ title = '', file = 'Benzer.lua' },\n}\n");
    yaz(evYolu() / "Library/Application Support/Sakvel/kataloglar/K1/liste.json",
        R"({"katalog":"/F/Ana.lrcat","toplam":3,"asil":3,"sanal":0,"video":0})");
    yaz(evYolu() / "Library/Application Support/Sakvel/eklenti.json", "{}");

    Uygulama u;
    u.setDil(QStringLiteral("en"));
    // The spy is created before the call, so the single catalog refresh is counted.
    QSignalSpy degisti(&u, &Uygulama::katalogDegisti);
    u.lightroomHazirla();
    EXPECT_FALSE(u.eklentiHatasi());
    EXPECT_TRUE(u.eklentiAcik());
    ASSERT_TRUE(u.katalog());
    EXPECT_EQ(u.katalog()->kimlik(), QStringLiteral("K1"));
    EXPECT_EQ(degisti.count(), 1);
    QFile kurulu(Lightroom::moduller() + QStringLiteral("/Sakvel.lrplugin/Info.lua"));
    ASSERT_TRUE(kurulu.open(QIODevice::ReadOnly));
    EXPECT_TRUE(kurulu.readAll().contains("{ title = 'Find Similar', file = 'Benzer.lua' }"));
}

TEST_F(UygulamaLightroom, AFailedInstallSetsTheErrorAndStillRefreshes) {
    // Nothing shipped above the executable.
    yaz(evYolu() / "Library/Application Support/Sakvel/kataloglar/K2/liste.json",
        R"({"katalog":"/F/Ana.lrcat","toplam":3,"asil":3,"sanal":0,"video":0})");
    struct Durum {
        const char* dil;
        const char* onEk;
    } durumlar[] = {{"en", "Could not install the plug-in: "}, {"tr", "Eklenti kurulamadı: "}};
    for (const auto& d : durumlar) {
        Uygulama u;
        u.setDil(QString::fromLatin1(d.dil));
        // Turned on first, so the test shows that a failed install switches the running flag off.
        u.setEklentiAcik(true);
        u.lightroomHazirla();
        ASSERT_TRUE(u.eklentiHatasi()) << d.dil;
        EXPECT_TRUE(u.eklentiHatasi()->startsWith(QString::fromUtf8(d.onEk)))
            << u.eklentiHatasi()->toStdString();
        EXPECT_TRUE(u.eklentiHatasi()->contains(QStringLiteral("/eklenti/Sakvel.lrplugin")));
        EXPECT_FALSE(u.eklentiAcik());
        ASSERT_TRUE(u.katalog());
        EXPECT_EQ(u.katalog()->kimlik(), QStringLiteral("K2"));
    }

    // A later success clears the error.
    yaz(evYolu() / "uygulama/eklenti/Sakvel.lrplugin/Info.lua", "return { VERSION = 1 }\n");
    Uygulama u;
    // A fresh object with the plug-in now present: installing succeeds and leaves no error.
    u.lightroomHazirla();
    EXPECT_FALSE(u.eklentiHatasi());
}

TEST_F(UygulamaLightroom, MacFitsOnlyWithRowsThatAllPass) {
    Uygulama u;
    // With no rows set, the check fails rather than passing on an empty list.
    EXPECT_FALSE(u.macUygun());  // before the rows were ever built

    sistem->texts["machdep.cpu.brand_string"] = "Apple M1";
    sistem->integers["hw.optional.arm64"] = 1;
    sistem->os = {14, 2, 0};
    // Eight GiB, written as 8 shifted left by 30.
    sistem->memory = 8ull << 30;  // the memory row passes either way
    sistem->available = 100'000'000'000;
    yaz(evYolu() / "LR.app/Contents/Info.plist",
        "<plist><dict><key>CFBundleShortVersionString</key><string>14.1</string></dict></plist>");
    sistem->applications["com.adobe.LightroomClassicCC7"] = evYolu() / "LR.app";
    u.setKontroller(Sistem::kontroller(u.kayitYeriYolu()));
    EXPECT_TRUE(u.macUygun());

    // Only the system version changes, to 13.6; that alone makes the check fail.
    sistem->os = {13, 6, 0};
    u.setKontroller(Sistem::kontroller(u.kayitYeriYolu()));
    EXPECT_FALSE(u.macUygun());
    // An empty list of rows fails the check again.
    u.setKontroller({});
    EXPECT_FALSE(u.macUygun());
}

}  // namespace
}  // namespace sakvel
