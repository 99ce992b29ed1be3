// The language code's sources and the language file the plug-in reads.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSettings>

#include "Sakvel/Services/Dil.hpp"
#include "Sakvel/testing/TestOrtami.hpp"

namespace sakvel {
namespace {

class DilTest : public ::testing::Test {
protected:
    void SetUp() override { test::temizle(); }
    void TearDown() override { Dil::tercihKaynagi({}); }
};

TEST_F(DilTest, KodAyardanYaDaSistemDillerinden) {
    struct Satir {
        std::optional<QString> ayar;  // stored "dil"
        QStringList tercihler;        // the system's preferred languages
        QString beklenen;
    };
    const Satir satirlar[] = {
        {std::nullopt, {"tr-TR", "en-US"}, "tr"},
        {std::nullopt, {"tr"}, "tr"},
        {std::nullopt, {"tr-CY"}, "tr"},
        {std::nullopt, {"de-DE", "tr-TR"}, "en"},  // only the first counts
        {std::nullopt, {"en-GB"}, "en"},
        {std::nullopt, {}, "en"},
        {"de", {"tr-TR"}, "de"},  // a stored text is returned unchanged
        {"en", {"tr-TR"}, "en"},
        {"tr", {"en-US"}, "tr"},
        {"", {"tr-TR"}, ""},
    };
    for (const Satir& s : satirlar) {
        test::temizle();
        if (s.ayar) QSettings().setValue(QStringLiteral("dil"), *s.ayar);
        const QStringList tercihler = s.tercihler;
        Dil::tercihKaynagi([tercihler] { return tercihler; });
        EXPECT_EQ(Dil::kod(), s.beklenen) << s.tercihler.join(',').toStdString();
        EXPECT_EQ(Dil::ingilizce(), s.beklenen == "en");
    }
}

TEST_F(DilTest, KodSecilmedikceSistemiIzler) {
    QStringList tercihler{"tr-TR"};
    Dil::tercihKaynagi([&tercihler] { return tercihler; });
    EXPECT_EQ(Dil::kod(), "tr");
    tercihler = {"en-US"};
    EXPECT_EQ(Dil::kod(), "en");
    EXPECT_TRUE(QSettings().allKeys().isEmpty());
}

TEST_F(DilTest, AyarDosyasiTamOnIkiBayt) {
    EXPECT_EQ(Dil::ayarDosyasi(), test::ev() + "/Library/Application Support/Sakvel/ayarlar.json");
    struct Satir {
        QString kod;
        QByteArray icerik;
    };
    const Satir satirlar[] = {
        {"tr", R"({"dil":"tr"})"},
        {"en", R"({"dil":"en"})"},
        {"de", R"({"dil":"de"})"},
    };
    for (const Satir& s : satirlar) {
        QSettings().setValue(QStringLiteral("dil"), s.kod);
        Dil::eklentiyeBildir();  // makes the missing folders, replaces an earlier file
        QFile f(Dil::ayarDosyasi());
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray okunan = f.readAll();
        EXPECT_EQ(okunan, s.icerik);
        EXPECT_EQ(okunan.size(), 12);
    }
}

TEST_F(DilTest, YazilamayanDosyaSessizceGecilir) {
    // A file where the folder should be: nothing can be written, nothing is thrown.
    QDir().mkpath(test::ev() + "/Library/Application Support");
    QFile engel(test::ev() + "/Library/Application Support/Sakvel");
    ASSERT_TRUE(engel.open(QIODevice::WriteOnly));
    engel.close();
    Dil::eklentiyeBildir();
    EXPECT_FALSE(QFile::exists(Dil::ayarDosyasi()));
    QFile::remove(engel.fileName());
}

}  // namespace
}  // namespace sakvel
