// The computer check: the five rows for a passing and a failing machine in both
// languages, the free-space walk, Info.plist reading, and the real facts of this
// machine (which is no Mac, so the check fails here).

#include "Sakvel/Services/Sistem.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <QSet>
#include <fstream>

#include "Platform/System/LinuxSystem.hpp"
#include "Sakvel/testing/GeciciEv.hpp"

namespace sakvel {
namespace {

using namespace sakvel::test;

// Places deger as the value after the top-level CFBundleShortVersionString key; a nested dict
// earlier holds the same key with another string, so a reader that takes the first match at any
// depth returns the wrong value.
std::string plist(const std::string& deger) {
    return R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0">
<dict>
	<key>CFBundleIdentifier</key>
	<string>com.adobe.LightroomClassicCC7</string>
	<key>CFBundleDocumentTypes</key>
	<array><dict><key>CFBundleShortVersionString</key><string>yanlis</string></dict></array>
	<key>CFBundleShortVersionString</key>
	)" +
           deger + R"(
</dict>
</plist>
)";
}

// A fake machine: bellek is total memory and bos is free disk, both in bytes; arm false leaves
// hw.optional.arm64 unset.
struct Makine {
    bool arm;
    std::string islemci;
    platform::OsVersion os;
    std::uint64_t bellek;
    std::uint64_t bos;
    bool lightroom;
};

// With lightroom set, writes a bundle whose Info.plist gives version 14.1 under ev() and registers
// it under the bundle identifier that plist carries.
void kur(platform::FakeSystem& s, const Makine& m) {
    s.texts["machdep.cpu.brand_string"] = m.islemci;
    if (m.arm) s.integers["hw.optional.arm64"] = 1;
    s.os = m.os;
    s.memory = m.bellek;
    s.available = m.bos;
    if (m.lightroom) {
        auto uygulama = ev() / "Uygulamalar" / "Adobe Lightroom Classic.app";
        yaz(uygulama / "Contents" / "Info.plist", plist("<string>14.1</string>"));
        s.applications["com.adobe.LightroomClassicCC7"] = uygulama;
    }
}

struct Satir {
    const char* ad;
    const char* deger;
    bool uygun;
};

// The count is asserted first so the loop never indexes past satirlar; inside this void helper
// ASSERT only returns from the helper, and ne labels every failure.
void karsilastir(const QList<Kontrol>& satirlar, const std::vector<Satir>& beklenen,
                 const char* ne) {
    ASSERT_EQ(satirlar.size(), static_cast<qsizetype>(beklenen.size())) << ne;
    for (std::size_t i = 0; i < beklenen.size(); ++i) {
        EXPECT_EQ(satirlar[i].ad.toStdString(), beklenen[i].ad) << ne << " row " << i;
        EXPECT_EQ(satirlar[i].deger.toStdString(), beklenen[i].deger) << ne << " row " << i;
        EXPECT_EQ(satirlar[i].uygun, beklenen[i].uygun) << ne << " row " << i;
    }
}

TEST(Sistem, RowsOfAPassingAndAFailingMachineInBothLanguages) {
    // 1 << 34 bytes is 16 GiB, shown as "16 GB"; 3,200,000,000 free bytes shows "3 GB" and passes,
    // while zayif's 3,100,000,000 also shows "3 GB" but fails, and its 8 GiB still passes with the
    // fast-model note.
    const Makine iyi{true, "Apple M2 Pro", {14, 0, 0}, std::uint64_t{1} << 34, 3'200'000'000, true};
    const Makine zayif{false,         "Intel(R) Core(TM) i7-8700",
                       {13, 6, 1},    std::uint64_t{1} << 33,
                       3'100'000'000, false};
    struct Durum {
        const char* ne;
        Makine makine;
        const char* dil;
        std::vector<Satir> satirlar;
    } durumlar[] = {
        {"passing, English",
         iyi,
         "en",
         {{"Processor", "Apple M2 Pro", true},
          {"macOS", "macOS 14.0", true},
          {"Bellek", "16 GB (enough for the best model)", true},
          {"Free disk", "3 GB (about 3.2 GB needed; can also go on an external disk)", true},
          {"Lightroom Classic", "Installed, version 14.1", true}}},
        {"passing, Turkish",
         iyi,
         "tr",
         {{"İşlemci", "Apple M2 Pro", true},
          {"macOS", "macOS 14.0", true},
          {"Bellek", "16 GB (en iyi model için yeterli)", true},
          {"Boş disk", "3 GB (gereken yaklaşık 3.2 GB; harici diske de kurulabilir)", true},
          {"Lightroom Classic", "Kurulu, sürüm 14.1", true}}},
        {"failing, English",
         zayif,
         "en",
         {{"Processor", "Intel(R) Core(TM) i7-8700: Sakvel only runs on Macs with Apple silicon",
           false},
          {"macOS", "macOS 13.6", false},
          {"Bellek", "8 GB (fast model recommended)", true},
          {"Free disk", "3 GB (about 3.2 GB needed; can also go on an external disk)", false},
          {"Lightroom Classic", "Not found: please install Lightroom Classic first", false}}},
        {"failing, Turkish",
         zayif,
         "tr",
         {{"İşlemci", "Intel(R) Core(TM) i7-8700: Sakvel yalnız Apple çipli Mac'lerde çalışır",
           false},
          {"macOS", "macOS 13.6", false},
          {"Bellek", "8 GB (hızlı model önerilir)", true},
          {"Boş disk", "3 GB (gereken yaklaşık 3.2 GB; harici diske de kurulabilir)", false},
          {"Lightroom Classic", "Bulunamadı: önce Lightroom Classic'i kurun", false}}},
    };
    // A fresh fake system per case keeps the arm64 key of an earlier case from leaking into zayif,
    // whose kur never sets it.
    for (const auto& d : durumlar) {
        auto& sistem = yeniSistem();
        kur(sistem, d.makine);
        // The language is switched before kontroller, so the row texts are built in it; the memory
        // row keeps the label "Bellek" in both languages.
        dil(QString::fromLatin1(d.dil));
        karsilastir(Sistem::kontroller(QString::fromStdString((ev() / "depo").string())),
                    d.satirlar, d.ne);
    }
}

// 15ull << 30 is 16,106,127,360 bytes; arm64 values 2 and 0 both fail, so only 1 passes here, and
// 13.99 fails where 14.0 and 26.1 pass.
TEST(Sistem, BoundaryValuesOfTheThresholds) {
    struct Durum {
        std::uint64_t bellek;
        platform::OsVersion os;
        std::int64_t arm;
        const char* bellekDeger;
        bool osUygun, armUygun;
    } durumlar[] = {
        // 15.0 GB is enough; a byte less rounds to 15 GB but is not.
        {15ull << 30, {14, 0, 0}, 1, "15 GB (enough for the best model)", true, true},
        {(15ull << 30) - 1, {13, 99, 0}, 2, "15 GB (fast model recommended)", false, false},
        {(1ull << 29) * 5, {26, 1, 0}, 0, "2 GB (fast model recommended)", true, false},  // 2.5 ->
                                                                                          // 2
    };
    dil(QStringLiteral("en"));
    for (const auto& d : durumlar) {
        auto& sistem = yeniSistem();
        sistem.memory = d.bellek;
        sistem.os = d.os;
        sistem.integers["hw.optional.arm64"] = d.arm;
        // Rows are read by position: 0 processor, 1 macOS, 2 memory.
        auto satirlar = Sistem::kontroller(QStringLiteral("/"));
        EXPECT_EQ(satirlar[2].deger.toStdString(), d.bellekDeger);
        EXPECT_EQ(satirlar[1].uygun, d.osUygun) << d.os.major << "." << d.os.minor;
        EXPECT_EQ(satirlar[0].uygun, d.armUygun) << d.arm;
    }
}

// Two calls of five rows each; 10 distinct ids means no id repeats within a call or across calls.
TEST(Sistem, EveryCallGivesNewRowIdentities) {
    yeniSistem();
    auto bir = Sistem::kontroller(QStringLiteral("/"));
    auto iki = Sistem::kontroller(QStringLiteral("/"));
    QSet<QUuid> hepsi;
    for (const auto& k : bir + iki) hepsi.insert(k.id);
    EXPECT_EQ(hepsi.size(), 10);
}

// 7,250,000,000 bytes comes back as 7.25, so the result is in units of 10^9 bytes; missing
// trailing parts, with or without a trailing separator, are walked up to the nearest existing
// parent, which is asked exactly once.
TEST(Sistem, FreeSpaceOnTheNearestExistingParent) {
    auto& sistem = yeniSistem();
    fs::create_directories(ev() / "var");
    sistem.available = 7'250'000'000;
    struct Durum {
        fs::path yol;
        fs::path sorulan;
    } durumlar[] = {
        {ev() / "var", ev() / "var"},
        {ev() / "var" / "yok" / "daha", ev() / "var"},
        {ev() / "var" / "yok" / "", ev() / "var"},
        {"/yok-boyle-bir-yer/a", "/"},
    };
    for (const auto& d : durumlar) {
        sistem.availableAsked.clear();
        EXPECT_DOUBLE_EQ(Sistem::bosAlanGB(QString::fromStdString(d.yol.string())), 7.25) << d.yol;
        ASSERT_EQ(sistem.availableAsked.size(), 1u);
        EXPECT_EQ(sistem.availableAsked[0], d.sorulan) << d.yol;
    }
    // With free space unreadable the result is 0.0.
    sistem.available.reset();  // cannot be read
    EXPECT_EQ(Sistem::bosAlanGB(QString::fromStdString(ev().string())), 0.0);
}

// With no application registered, lrcUygulamasi falls back to a fixed path under /Applications and
// no version is found.
TEST(Sistem, LightroomVersionFromItsBundle) {
    auto& sistem = yeniSistem();
    EXPECT_EQ(Sistem::lrcUygulamasi(),
              QStringLiteral("/Applications/Adobe Lightroom Classic/Adobe Lightroom Classic.app"));
    EXPECT_FALSE(Sistem::lrcSurumu());
    auto uygulama = ev() / "LR.app";
    sistem.applications["com.adobe.LightroomClassicCC7"] = uygulama;
    EXPECT_EQ(Sistem::lrcUygulamasi().toStdString(), uygulama.string());
    // Registration alone changes the path, but the version needs Info.plist inside the bundle.
    EXPECT_FALSE(Sistem::lrcSurumu());  // no bundle there
    yaz(uygulama / "Contents" / "Info.plist", plist("<string>13.5.1</string>"));
    EXPECT_EQ(Sistem::lrcSurumu(), QStringLiteral("13.5.1"));

    // Entities are decoded; a non-string value, a dict value, broken XML, a missing key, a missing
    // plist root and binary-form input all give no value.
    struct Durum {
        std::string plist;
        std::optional<QString> surum;
    } durumlar[] = {
        {plist("<string>14.1 &amp; later</string>"), QStringLiteral("14.1 & later")},
        {plist("<integer>14</integer>"), std::nullopt},
        {plist("<dict><key>a</key><string>b</string></dict>"), std::nullopt},
        {plist("<string>14.1"), std::nullopt},  // broken XML
        {"<plist><dict><key>CFBundleVersion</key><string>1</string></dict></plist>", std::nullopt},
        {"<dict><key>CFBundleShortVersionString</key><string>1</string></dict>", std::nullopt},
        {"bplist00\x01\x02", std::nullopt},
    };
    for (const auto& d : durumlar)
        EXPECT_EQ(Sistem::plistMetni(QByteArray::fromStdString(d.plist),
                                     QStringLiteral("CFBundleShortVersionString")),
                  d.surum)
            << d.plist;
}

TEST(Sistem, ThisLinuxMachineIsNoMac) {
    yeniSistem();
    // The real system replaces the fake; the processor row is only checked for being non-empty
    // because its text differs between machines.
    platform::setSystem(std::make_unique<platform::LinuxSystem>());
    dil(QStringLiteral("en"));
    auto satirlar = Sistem::kontroller(QString::fromStdString(ev().string()));
    ASSERT_EQ(satirlar.size(), 5);
    EXPECT_FALSE(satirlar[0].deger.isEmpty());
    EXPECT_TRUE(satirlar[1].deger.startsWith(QStringLiteral("macOS ")));
    // Free space is checked through bosAlanGB because its row text depends on the machine.
    EXPECT_GT(Sistem::bosAlanGB(QString::fromStdString(ev().string())), 0.0);
    EXPECT_FALSE(satirlar[4].uygun);  // no Lightroom Classic here
    EXPECT_EQ(satirlar[4].deger,
              QStringLiteral("Not found: please install Lightroom Classic first"));
}

// The facts file holds key = value lines; 17179869184 bytes is 2^34 and shows as "16 GB",
// 5,000,000,000 shows as "5 GB", and the application line maps a bundle identifier to a path.
TEST(Sistem, FactsFileMakesThisMachineAPassingMac) {
    yeniSistem();
    auto uygulama = ev() / "LR Classic.app";
    yaz(uygulama / "Contents" / "Info.plist", plist("<string>14.2</string>"));
    auto dosya = ev() / "makine.txt";
    yaz(dosya,
        "processor = Apple M3\narm64 = 1\nos = 14.4\nmemory = 17179869184\navailable = 5000000000\n"
        "application com.adobe.LightroomClassicCC7 = " +
            uygulama.string() + "\n");
    ::setenv("SAKVEL_FACTS_FILE", dosya.c_str(), 1);
    // The variable is set only around makeDefaultSystem, which reads the file here, and is unset
    // afterwards so later tests get the default system.
    platform::setSystem(platform::makeDefaultSystem());
    ::unsetenv("SAKVEL_FACTS_FILE");
    dil(QStringLiteral("en"));
    karsilastir(Sistem::kontroller(QString::fromStdString(ev().string())),
                {{"Processor", "Apple M3", true},
                 {"macOS", "macOS 14.4", true},
                 {"Bellek", "16 GB (enough for the best model)", true},
                 {"Free disk", "5 GB (about 3.2 GB needed; can also go on an external disk)", true},
                 {"Lightroom Classic", "Installed, version 14.2", true}},
                "facts file");
}

}  // namespace
}  // namespace sakvel
