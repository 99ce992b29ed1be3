// The plug-in's installation (also against symbolic links), version check and menu
// titles, and the catalog folders, each on a temporary home folder.

#include "Sakvel/Services/Lightroom.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Platform/System/LinuxSystem.hpp"
#include "Sakvel/testing/GeciciEv.hpp"
#include "SakvelCore/Hata.hpp"

namespace sakvel {
namespace {

using namespace sakvel::test;

const std::string kMenuler =
    "\t\t{ title = 'Gündelik Dille Ara…', file = 'Ara.lua' },\n"
    "\t\t{ title = 'Benzerlerini Bul', file = 'Benzer.lua' },\n"
    "\t\t{ title = 'Benzer Grupları Bul…', file = 'Gruplar.lua' },\n"
    "\t\t{ title = 'Sıralı Sonuçları Öne Getir', file = 'OneGetir.lua' },\n"
    "\t\t{ title = 'Fotoğraf Listesini Eşitle', file = 'KareListesi.lua' },\n";
const std::string kIngilizceMenuler =
    "\t\t{ title = 'Search in Everyday Language…', file = 'Ara.lua' },\n"
    "\t\t{ title = 'Find Similar', file = 'Benzer.lua' },\n"
    "\t\t{ title = 'Find Similar Groups…', file = 'Gruplar.lua' },\n"
    "\t\t{ title = 'Bring Sorted Results to Front', file = 'OneGetir.lua' },\n"
    "\t\t{ title = 'Sync Photo List', file = 'KareListesi.lua' },\n";

std::string infoLua(const std::string& surumSatiri, const std::string& menuler = kMenuler) {
    return "return {\n\tLrSdkVersion = 10.0,\n" + surumSatiri + "\n\tLrLibraryMenuItems = {\n" +
           menuler + "\t},\n}\n";
}

fs::path gonderilen() {
    return ev() / "uygulama" / "eklenti" / "Sakvel.lrplugin";
}
fs::path moduller() {
    return ev() / "Library/Application Support/Adobe/Lightroom/Modules";
}
fs::path kurulu() {
    return moduller() / "Sakvel.lrplugin";
}
fs::path disari() {
    return ev() / "disari";
}  // outside Lightroom's plug-in folder

// A shipped bundle with a script, a subfolder and an executable file.
void gonderilenYaz(const std::string& info) {
    yaz(gonderilen() / "Info.lua", info);
    yaz(gonderilen() / "Ara.lua", "-- ara\n");
    yaz(gonderilen() / "kaynak" / "simge.png", std::string("\x89PNG\0\1", 6));
    yaz(gonderilen() / "kaynak" / "calistir.sh", "#!/bin/sh\n");
    fs::permissions(gonderilen() / "kaynak" / "calistir.sh", fs::perms::owner_exec,
                    fs::perm_options::add);
}

void kuruluYaz(const std::string& info) {
    yaz(kurulu() / "Info.lua", info);
    yaz(kurulu() / "eski.lua", "-- left from the installed copy\n");
}

// Everything below a folder, as relative path -> content ("->target" for a link).
std::map<std::string, std::string> agac(const fs::path& kok) {
    std::map<std::string, std::string> sonuc;
    for (auto it = fs::recursive_directory_iterator(kok); it != fs::recursive_directory_iterator();
         ++it) {
        auto goreli = fs::relative(it->path(), kok).string();
        if (it->is_symlink())
            sonuc[goreli] = "->" + fs::read_symlink(it->path()).string();
        else if (it->is_regular_file())
            sonuc[goreli] = oku(it->path());
        else
            sonuc[goreli] = "/";
    }
    return sonuc;
}

class LightroomTest : public ::testing::Test {
protected:
    void SetUp() override {
        sistem = &yeniSistem();
        dil(QStringLiteral("tr"));
    }
    platform::FakeSystem* sistem = nullptr;
};

TEST_F(LightroomTest, FoldersLieUnderTheHomeFolder) {
    EXPECT_EQ(Lightroom::moduller().toStdString(), moduller().string());
    EXPECT_EQ(Lightroom::listeler().toStdString(),
              (ev() / "Library/Application Support/Sakvel/kataloglar").string());
}

TEST_F(LightroomTest, ShippedBundleFromResourcesElseAboveTheExecutable) {
    const fs::path kaynaklar = ev() / "kurulum" / "share" / "sakvel";
    const fs::path gercekBin = ev() / "gercek" / "a" / "bin";
    fs::create_directories(gercekBin);
    fs::create_directories(ev() / "gercek" / "eklenti" / "Sakvel.lrplugin");
    fs::create_directories(ev() / "baglar");
    fs::create_directory_symlink(gercekBin, ev() / "baglar" / "bin");
    struct Durum {
        const char* ne;
        std::function<void()> hazirla;
        fs::path bekle;
    } durumlar[] = {
        {"nothing anywhere", [] {}, "/eklenti/Sakvel.lrplugin"},
        {"in a folder above the executable", [] { fs::create_directories(gonderilen()); },
         gonderilen()},
        {"the nearest folder above wins",
         [] { fs::create_directories(ev() / "uygulama" / "bin" / "eklenti" / "Sakvel.lrplugin"); },
         ev() / "uygulama" / "bin" / "eklenti" / "Sakvel.lrplugin"},
        {"a resources folder without the bundle is passed over",
         [&] {
             fs::create_directories(kaynaklar);
             fs::create_directories(gonderilen());
             sistem->resources = kaynaklar;
         },
         gonderilen()},
        {"the resources folder wins",
         [&] {
             fs::create_directories(kaynaklar / "Sakvel.lrplugin");
             fs::create_directories(gonderilen());
             sistem->resources = kaynaklar;
         },
         kaynaklar / "Sakvel.lrplugin"},
        {"links in the executable's folder are resolved",
         [&] { sistem->executable = ev() / "baglar" / "bin"; },
         ev() / "gercek" / "eklenti" / "Sakvel.lrplugin"},
    };
    for (auto& d : durumlar) {
        fs::remove_all(ev() / "uygulama" / "eklenti");
        fs::remove_all(ev() / "uygulama" / "bin" / "eklenti");
        fs::remove_all(kaynaklar);
        sistem->resources.reset();
        sistem->executable = ev() / "uygulama" / "bin";
        d.hazirla();
        EXPECT_EQ(Lightroom::eklentiKaynagi().toStdString(), d.bekle.string()) << d.ne;
    }
}

TEST_F(LightroomTest, InstallCopiesTheWholeBundleAndSetsTheTitles) {
    gonderilenYaz(infoLua("\tVERSION = { major = 1, minor = 0, revision = 0 },"));
    kuruluYaz(infoLua("\tVERSION = { major = 0 },"));
    dil(QStringLiteral("en"));
    Lightroom::eklentiyiKur();

    auto beklenen = agac(gonderilen());
    beklenen["Info.lua"] =
        infoLua("\tVERSION = { major = 1, minor = 0, revision = 0 },", kIngilizceMenuler);
    EXPECT_EQ(agac(kurulu()), beklenen);  // the old copy's extra file is gone
    EXPECT_EQ(fs::status(kurulu() / "kaynak" / "calistir.sh").permissions() & fs::perms::owner_exec,
              fs::perms::owner_exec);
    // Nothing but the bundle is left in Lightroom's folder.
    EXPECT_EQ(std::distance(fs::directory_iterator(moduller()), fs::directory_iterator()), 1);
}

TEST_F(LightroomTest, AFailedCopyLeavesNoInstalledCopyAndReportsTheError) {
    kuruluYaz(infoLua("\tVERSION = 1,"));
    try {
        Lightroom::eklentiyiKur();  // nothing shipped
        FAIL() << "no error";
    } catch (const Hata& hata) {
        EXPECT_EQ(hata.kod(), ENOENT);
        EXPECT_NE(hata.aciklama().find("/eklenti/Sakvel.lrplugin"), std::string::npos)
            << hata.aciklama();
    }
    EXPECT_FALSE(fs::exists(fs::symlink_status(kurulu())));

    // Lightroom's folder cannot be made: a file stands in its place.
    fs::remove_all(ev() / "Library");
    yaz(moduller(), "not a folder");
    gonderilenYaz(infoLua("\tVERSION = 1,"));
    EXPECT_THROW(Lightroom::eklentiyiKur(), Hata);
}

TEST_F(LightroomTest, ACopyFailingHalfwayLeavesNoHalfCopy) {
    gonderilenYaz(infoLua("\tVERSION = 1,"));
    kuruluYaz(infoLua("\tVERSION = 0,"));
    fs::path derin = gonderilen() / "kaynak";
    for (int i = 0; i < 80; ++i) derin /= "d";  // deeper than any bundle is copied
    yaz(derin / "son.txt", "x");
    EXPECT_THROW(Lightroom::eklentiyiKur(), Hata);
    EXPECT_EQ(std::distance(fs::directory_iterator(moduller()), fs::directory_iterator()), 0);
}

TEST_F(LightroomTest, SymbolicLinksNeverLeadARemovalOrAWriteOutside) {
    struct Durum {
        const char* ne;
        std::function<void()> hazirla;
    } durumlar[] = {
        {"the install place is a link to an outside folder",
         [] { fs::create_directory_symlink(disari(), kurulu()); }},
        {"the install place is a link to an outside file",
         [] { fs::create_symlink(disari() / "Info.lua", kurulu()); }},
        {"the installed copy holds a link to an outside folder",
         [] {
             kuruluYaz(infoLua("\tVERSION = 0,"));
             fs::create_directory_symlink(disari(), kurulu() / "dis");
         }},
        {"the installed Info.lua is a link to an outside file",
         [] {
             fs::create_directories(kurulu());
             fs::create_symlink(disari() / "Info.lua", kurulu() / "Info.lua");
         }},
        {"the shipped bundle holds a link to an outside folder",
         [] { fs::create_directory_symlink(disari(), gonderilen() / "dis"); }},
        {"the shipped Info.lua is a link to an outside file",
         [] {
             fs::remove(gonderilen() / "Info.lua");
             fs::create_symlink(disari() / "Info.lua", gonderilen() / "Info.lua");
         }},
        {"a link loops back into the bundle",
         [] { fs::create_directory_symlink(gonderilen(), gonderilen() / "kaynak" / "dongu"); }},
    };
    for (auto& d : durumlar) {
        yeniSistem();
        dil(QStringLiteral("en"));
        gonderilenYaz(infoLua("\tVERSION = 1,"));
        yaz(disari() / "Info.lua", infoLua("\tVERSION = 9,"));
        yaz(disari() / "fotograf.jpg", "JPEG");
        fs::create_directories(moduller());
        d.hazirla();
        const auto oncesi = agac(disari());

        try {
            Lightroom::eklentiyiKur();
            Lightroom::eklentiyiKur();  // a second install removes the first one
        } catch (const Hata& hata) {
            ADD_FAILURE() << d.ne << ": " << hata.aciklama();
        }
        Lightroom::menuDiliniAyarla();
        EXPECT_EQ(agac(disari()), oncesi) << d.ne;
        EXPECT_FALSE(fs::is_symlink(kurulu())) << d.ne;
        EXPECT_TRUE(fs::is_directory(kurulu())) << d.ne;
        EXPECT_EQ(agac(kurulu()).count("Ara.lua"), 1u) << d.ne;
    }
}

TEST_F(LightroomTest, TitlesAreNeverWrittenThroughALinkedInstallPlace) {
    yaz(disari() / "Info.lua", infoLua("\tVERSION = 1,"));
    fs::create_directories(moduller());
    fs::create_directory_symlink(disari(), kurulu());
    dil(QStringLiteral("en"));
    Lightroom::menuDiliniAyarla();
    EXPECT_EQ(oku(disari() / "Info.lua"), infoLua("\tVERSION = 1,"));
    EXPECT_EQ(std::distance(fs::directory_iterator(disari()), fs::directory_iterator()), 1);
}

TEST_F(LightroomTest, LeftoversOfAnInterruptedInstallAreCleared) {
    gonderilenYaz(infoLua("\tVERSION = 1,"));
    yaz(moduller() / ".Sakvel.lrplugin-kesik" / "Info.lua", "half");
    yaz(moduller() / "Baska.lrplugin" / "Info.lua", "another plug-in");
    Lightroom::eklentiyiKur();
    EXPECT_FALSE(fs::exists(moduller() / ".Sakvel.lrplugin-kesik"));
    EXPECT_EQ(oku(moduller() / "Baska.lrplugin" / "Info.lua"), "another plug-in");
}

TEST_F(LightroomTest, UpdateReinstallsExactlyWhenTheVersionLinesDiffer) {
    struct Durum {
        const char* ne;
        std::optional<std::string> kurulu;  // Info.lua of the installed copy; none = not installed
        std::string gelen;                  // Info.lua of the shipped copy
        bool yenile;
    } durumlar[] = {
        {"not installed", std::nullopt, infoLua("\tVERSION = 1,"), false},
        {"same line", infoLua("\tVERSION = 1,"), infoLua("\tVERSION = 1,"), false},
        {"same line, other lines differ", infoLua("\tVERSION = 1,", ""), infoLua("\tVERSION = 1,"),
         false},
        {"installed is newer", infoLua("\tVERSION = 2,"), infoLua("\tVERSION = 1,"), true},
        {"only a carriage return differs", infoLua("\tVERSION = 1,\r"), infoLua("\tVERSION = 1,"),
         true},
        {"only leading blanks differ", infoLua("    VERSION = 1,"), infoLua("\tVERSION = 1,"),
         true},
        {"shipped has no version line", infoLua("\tVERSION = 1,"), infoLua("\tSURUM = 1,"), true},
        {"installed has no version line", infoLua("\tSURUM = 1,"), infoLua("\tVERSION = 2,"),
         false},
        {"installed is no UTF-8", "\xff\xfe VERSION = 1,", infoLua("\tVERSION = 2,"), false},
    };
    for (const auto& d : durumlar) {
        yeniSistem();
        gonderilenYaz(d.gelen);
        if (d.kurulu) kuruluYaz(*d.kurulu);
        Lightroom::eklentiyiGuncelle();
        EXPECT_EQ(fs::exists(kurulu() / "Ara.lua"), d.yenile) << d.ne;
        EXPECT_EQ(fs::exists(kurulu() / "eski.lua"), d.kurulu && !d.yenile) << d.ne;
        if (!d.kurulu) {
            EXPECT_FALSE(fs::exists(ev() / "Library")) << d.ne;
        }
    }
}

TEST(LightroomMetin, VersionLineIsTheFirstLineWithTheMarkTakenWhole) {
    struct Durum {
        const char* metin;
        std::optional<QString> satir;
    } durumlar[] = {
        {"return {\n  VERSION = { major = 2 },\n  VERSION = 3,\n}",
         QStringLiteral("  VERSION = { major = 2 },")},
        {"VERSION = 1\r\nx", QStringLiteral("VERSION = 1\r")},
        {"a = 'VERSION = inside a text'", QStringLiteral("a = 'VERSION = inside a text'")},
        {"VERSION=1\nversion = 1\n", std::nullopt},
        {"", std::nullopt},
        {"\xc3\x28 VERSION = 1", std::nullopt},  // not UTF-8
    };
    for (const auto& d : durumlar) EXPECT_EQ(Lightroom::surumSatiri(d.metin), d.satir) << d.metin;
}

TEST(LightroomMetin, MenuTitlesFollowTheLanguageInTheExactFormOnly) {
    struct Durum {
        const char* ne;
        QString once;
        bool ingilizce;
        QString sonra;
    } durumlar[] = {
        {"any old title", QStringLiteral("{ title = 'Eski başlık', file = 'Benzer.lua' }"), true,
         QStringLiteral("{ title = 'Find Similar', file = 'Benzer.lua' }")},
        {"an empty title", QStringLiteral("{ title = '', file = 'Benzer.lua' }"), true,
         QStringLiteral("{ title = 'Find Similar', file = 'Benzer.lua' }")},
        {"no blanks inside the braces", QStringLiteral("{title = 'X', file = 'Benzer.lua'}"), true,
         QStringLiteral("{title = 'X', file = 'Benzer.lua'}")},
        {"every entry of that script",
         QStringLiteral("{ title = 'a', file = 'Ara.lua' }\n{ title = 'b', file = 'Ara.lua' }"),
         false,
         QStringLiteral("{ title = 'Gündelik Dille Ara…', file = 'Ara.lua' }\n"
                        "{ title = 'Gündelik Dille Ara…', file = 'Ara.lua' }")},
        {"already in the language", QString::fromStdString(kIngilizceMenuler), true,
         QString::fromStdString(kIngilizceMenuler)},
        {"all five to English", QString::fromStdString(kMenuler), true,
         QString::fromStdString(kIngilizceMenuler)},
        {"all five to Turkish", QString::fromStdString(kIngilizceMenuler), false,
         QString::fromStdString(kMenuler)},
        {"other scripts untouched", QStringLiteral("{ title = 'Z', file = 'Baska.lua' }"), true,
         QStringLiteral("{ title = 'Z', file = 'Baska.lua' }")},
    };
    for (const auto& d : durumlar)
        EXPECT_EQ(Lightroom::menuBasliklari(d.once, d.ingilizce), d.sonra) << d.ne;
}

TEST_F(LightroomTest, MenuTitlesRewriteTheInstalledFileAlsoWhenUnchanged) {
    // Not installed: nothing is made.
    Lightroom::menuDiliniAyarla();
    EXPECT_FALSE(fs::exists(ev() / "Library"));

    dil(QStringLiteral("en"));
    kuruluYaz(infoLua("\tVERSION = 1,", kIngilizceMenuler));
    fs::permissions(kurulu() / "Info.lua", fs::perms(0640));
    struct stat once {};
    ASSERT_EQ(::stat((kurulu() / "Info.lua").c_str(), &once), 0);
    Lightroom::menuDiliniAyarla();
    struct stat sonra {};
    ASSERT_EQ(::stat((kurulu() / "Info.lua").c_str(), &sonra), 0);
    EXPECT_NE(once.st_ino, sonra.st_ino);  // a new file took the old one's place
    EXPECT_EQ(sonra.st_mode & 07777, 0640u);
    EXPECT_EQ(oku(kurulu() / "Info.lua"), infoLua("\tVERSION = 1,", kIngilizceMenuler));

    dil(QStringLiteral("de"));  // any code but "en" is Turkish
    Lightroom::menuDiliniAyarla();
    EXPECT_EQ(oku(kurulu() / "Info.lua"), infoLua("\tVERSION = 1,", kMenuler));
    EXPECT_EQ(std::distance(fs::directory_iterator(kurulu()), fs::directory_iterator()), 2);
}

TEST(LightroomMetin, SummaryDecodesStrictly) {
    struct Durum {
        const char* json;
        bool okunur;
    } durumlar[] = {
        {R"({"katalog":"/F/Ana.lrcat","toplam":12,"asil":10,"sanal":2,"video":1,"yeni":[1]})",
         true},
        {R"({"katalog":"/F/Ana.lrcat","toplam":9007199254740993,"asil":-1,"sanal":0,"video":5.0})",
         true},
        {R"({"katalog":"/F/Ana.lrcat","toplam":12,"asil":10,"sanal":2})", false},
        {R"({"katalog":"/F/Ana.lrcat","toplam":"12","asil":10,"sanal":2,"video":1})", false},
        {R"({"katalog":"/F/Ana.lrcat","toplam":1.5,"asil":10,"sanal":2,"video":1})", false},
        {R"({"katalog":"/F/Ana.lrcat","toplam":true,"asil":10,"sanal":2,"video":1})", false},
        {R"({"katalog":"/F/Ana.lrcat","toplam":null,"asil":10,"sanal":2,"video":1})", false},
        {R"({"katalog":"/F/Ana.lrcat","toplam":1e30,"asil":10,"sanal":2,"video":1})", false},
        {R"({"katalog":7,"toplam":12,"asil":10,"sanal":2,"video":1})", false},
        {R"([{"katalog":"/F/Ana.lrcat","toplam":12,"asil":10,"sanal":2,"video":1}])", false},
        {R"({"katalog":"/F/Ana.lrcat","toplam":12,"asil":10,"sanal":2,"video":1)", false},
        {"", false},
    };
    for (const auto& d : durumlar)
        EXPECT_EQ(Lightroom::ozetiCoz(d.json).has_value(), d.okunur) << d.json;
    auto ozet = Lightroom::ozetiCoz(durumlar[1].json);
    ASSERT_TRUE(ozet);
    EXPECT_EQ(ozet->katalog, QStringLiteral("/F/Ana.lrcat"));
    EXPECT_EQ(ozet->toplam, 9007199254740993);  // exact beyond 2^53
    EXPECT_EQ(ozet->asil, -1);
    EXPECT_EQ(ozet->video, 5);
}

std::string ozet(int toplam) {
    return R"({"katalog":"/Fotolar/Ana.lrcat","toplam":)" + std::to_string(toplam) +
           R"(,"asil":1,"sanal":0,"video":0})";
}

void tarihVer(const fs::path& dosya, long saniye) {
    timespec zamanlar[2] = {{saniye, 0}, {saniye, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, dosya.c_str(), zamanlar, 0), 0);
}

TEST_F(LightroomTest, CatalogFoldersListOnlyReadableSummaries) {
    const fs::path kok = ev() / "Library/Application Support/Sakvel/kataloglar";
    EXPECT_TRUE(Lightroom::tumListeler().isEmpty());  // no folder at all
    EXPECT_FALSE(Lightroom::sonListe());

    yaz(kok / "ABC" / "liste.json", ozet(1));
    yaz(kok / ".gizli" / "liste.json", ozet(2));
    yaz(kok / "videosuz" / "liste.json", R"({"katalog":"/x","toplam":1,"asil":1,"sanal":0})");
    yaz(kok / "metin" / "liste.json",
        R"({"katalog":"/x","toplam":"1","asil":1,"sanal":0,"video":0})");
    yaz(kok / "ozetsiz" / "liste.jsonl", "{}\n");
    yaz(kok / "dosya", ozet(3));
    fs::create_directories(kok / "kanal");
    ASSERT_EQ(::mkfifo((kok / "kanal" / "liste.json").c_str(), 0600), 0);  // a FIFO is never read
    tarihVer(kok / "ABC" / "liste.json", 1000);
    tarihVer(kok / ".gizli" / "liste.json", 2000);

    auto hepsi = Lightroom::tumListeler();
    QStringList kimlikler;
    for (const auto& k : hepsi) kimlikler << k.kimlik();
    kimlikler.sort();
    EXPECT_EQ(kimlikler, (QStringList{QStringLiteral(".gizli"), QStringLiteral("ABC")}));
    auto abc = Lightroom::liste(QStringLiteral("ABC"));
    ASSERT_TRUE(abc);
    EXPECT_EQ(abc->klasor.toStdString(), (kok / "ABC").string());
    EXPECT_EQ(abc->ozet.toplam, 1);
    EXPECT_EQ(abc->tarih.toSecsSinceEpoch(), 1000);
    EXPECT_FALSE(Lightroom::liste(QStringLiteral("abc")));  // letter case counts
    EXPECT_FALSE(Lightroom::liste(QStringLiteral("videosuz")));
    EXPECT_FALSE(Lightroom::liste(QStringLiteral("metin")));
    EXPECT_FALSE(Lightroom::liste(QStringLiteral("dosya")));
    EXPECT_EQ(Lightroom::sonListe()->kimlik(), QStringLiteral(".gizli"));

    // Equal dates: the one listed first wins.
    tarihVer(kok / "ABC" / "liste.json", 2000);
    EXPECT_EQ(Lightroom::sonListe()->kimlik(), Lightroom::tumListeler().first().kimlik());
}

TEST_F(LightroomTest, PluginRunsWhileItsMarkerExists) {
    EXPECT_FALSE(Lightroom::eklentiAcik());
    yaz(ev() / "Library/Application Support/Sakvel/eklenti.json", "{}");
    EXPECT_TRUE(Lightroom::eklentiAcik());
}

}  // namespace
}  // namespace sakvel

namespace sakvel {
namespace {

using namespace sakvel::test;

TEST(LightroomGonderilen, ShippedDescriptionHasTheVersionLineAndTheFiveEntries) {
    const auto metin =
        oku(fs::path(SAKVEL_SOURCE_DIR) / "eklenti" / "Sakvel.lrplugin" / "Info.lua");
    ASSERT_TRUE(Lightroom::surumSatiri(QByteArray::fromStdString(metin)));
    for (bool ingilizce : {true, false}) {
        const QString yeni = Lightroom::menuBasliklari(QString::fromStdString(metin), ingilizce);
        const std::string beklenen = ingilizce ? kIngilizceMenuler : kMenuler;
        for (const QString& satir :
             QString::fromStdString(beklenen).split(QLatin1Char('\n'), Qt::SkipEmptyParts))
            EXPECT_EQ(yeni.count(satir.trimmed()), 1) << satir.toStdString();
    }
}

TEST(LightroomGonderilen, FoundInTheResourcesOfAnInstalledLayout) {
    yeniSistem();
    const fs::path onek = ev() / "kurulum";
    fs::create_directories(onek / "bin");
    fs::create_directories(onek / "share/sakvel");
    fs::copy(fs::path(SAKVEL_SOURCE_DIR) / "eklenti" / "Sakvel.lrplugin",
             onek / "share/sakvel/Sakvel.lrplugin", fs::copy_options::recursive);
    platform::LinuxSystem::Paths yollar;
    yollar.executableFolder = onek / "bin";
    platform::setSystem(std::make_unique<platform::LinuxSystem>(yollar));
    EXPECT_EQ(Lightroom::eklentiKaynagi().toStdString(),
              (onek / "share/sakvel/Sakvel.lrplugin").string());
    Lightroom::eklentiyiKur();
    EXPECT_TRUE(fs::exists(kurulu() / "Info.lua"));
}

TEST(LightroomGonderilen, FoundFromTheBuildTreeAndInstalled) {
    yeniSistem();
    platform::setSystem(std::make_unique<platform::LinuxSystem>());
    const fs::path kaynak = Lightroom::eklentiKaynagi().toStdString();
    EXPECT_EQ(kaynak.parent_path().filename(), "eklenti");
    EXPECT_EQ(oku(kaynak / "Info.lua"),
              oku(fs::path(SAKVEL_SOURCE_DIR) / "eklenti/Sakvel.lrplugin/Info.lua"));

    dil(QStringLiteral("en"));
    Lightroom::eklentiyiKur();
    const auto kurulan = oku(kurulu() / "Info.lua");
    EXPECT_EQ(kurulan, oku(kaynak / "Info.lua"));  // shipped with the English titles
    // Installed at the shipped version: nothing to update.
    fs::last_write_time(kurulu() / "Info.lua", fs::file_time_type{});
    Lightroom::eklentiyiGuncelle();
    EXPECT_EQ(fs::last_write_time(kurulu() / "Info.lua"), fs::file_time_type{});
}

}  // namespace
}  // namespace sakvel
