// File-system failures in the application's words: every kind in both languages with the
// system's description after it, the item named in the error, and the kinds recovered from
// Qt's own text of a failed file operation, also when Qt speaks Turkish.
#include "Sakvel/Services/DosyaHatasi.hpp"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QLibraryInfo>
#include <QSettings>
#include <QTranslator>
#include <cerrno>
#include <cstring>

#include "Platform/testing/TempFolder.hpp"
#include "Sakvel/testing/TestOrtami.hpp"

namespace sakvel {
namespace {

using Tur = DosyaHatasi::Tur;

void dilSec(const char* dil) {
    QSettings().setValue(QStringLiteral("dil"), QString::fromLatin1(dil));
}

QString sistem(int kod) {
    return QString::fromLocal8Bit(std::strerror(kod));
}

class DosyaHatasiTest : public ::testing::Test {
protected:
    void SetUp() override { test::temizle(); }
    void TearDown() override { test::temizle(); }
};

TEST_F(DosyaHatasiTest, HerTurIkiDildeSistemAyrintisiyla) {
    struct Satir {
        int kod;
        Tur tur;
        const char* en;
        const char* tr;
    };
    const Satir satirlar[] = {
        {EROFS, Tur::saltOkunur, "The disk is read-only", "Disk salt okunur"},
        {EACCES, Tur::izinYok, "Sakvel does not have permission for this item",
         "Sakvel'in bu öğe için izni yok"},
        {EPERM, Tur::izinYok, "Sakvel does not have permission for this item",
         "Sakvel'in bu öğe için izni yok"},
        {ENOSPC, Tur::yerYok, "There is not enough free space on the disk",
         "Diskte yeterli boş yer yok"},
        {EDQUOT, Tur::yerYok, "There is not enough free space on the disk",
         "Diskte yeterli boş yer yok"},
        {ENOENT, Tur::bulunamadi, "The item could not be found", "Öğe bulunamadı"},
        {EBUSY, Tur::kullanimda, "The item is in use", "Öğe kullanımda"},
        {ENAMETOOLONG, Tur::adUzun, "The item's name or path is too long",
         "Öğenin adı ya da yolu çok uzun"},
        // Everything else: one general sentence, the system's words still after it.
        {EIO, Tur::genel, "The disk operation could not be completed", "Disk işlemi tamamlanamadı"},
        {EEXIST, Tur::genel, "The disk operation could not be completed",
         "Disk işlemi tamamlanamadı"},
    };
    for (const Satir& s : satirlar) {
        SCOPED_TRACE(std::strerror(s.kod));
        EXPECT_EQ(DosyaHatasi::turu(s.kod), s.tur);
        for (const char* dil : {"en", "tr"}) {
            dilSec(dil);
            const QString cumle = QString::fromUtf8(std::string(dil) == "en" ? s.en : s.tr);
            const QString beklenen = cumle + " (" + sistem(s.kod) + ").";
            EXPECT_EQ(DosyaHatasi::metin(s.kod), beklenen) << dil;
            EXPECT_EQ(DosyaHatasi::metin(std::error_code(s.kod, std::generic_category())), beklenen)
                << dil;
            // Without the system's words, the sentence alone; their own full stop goes.
            EXPECT_EQ(DosyaHatasi::metin(s.tur, QString()), cumle + ".") << dil;
            EXPECT_EQ(DosyaHatasi::metin(s.tur, QStringLiteral(" Ayrıntı. ")),
                      cumle + " (Ayrıntı).")
                << dil;
        }
    }
    // A language code that is not exactly "en" is Turkish.
    dilSec("EN");
    EXPECT_EQ(DosyaHatasi::metin(EROFS), "Disk salt okunur (" + sistem(EROFS) + ").");
}

TEST_F(DosyaHatasiTest, HataOgeyiAdlandirir) {
    dilSec("tr");
    const std::error_code ec(EROFS, std::generic_category());
    const Hata h = DosyaHatasi::hata(std::filesystem::path("/mnt/salt/modeller"), ec);
    EXPECT_EQ(h.alan(), "Dosya");
    EXPECT_EQ(h.kod(), EROFS);
    EXPECT_EQ(QString::fromStdString(h.aciklama()),
              "\u201cmodeller\u201d: Disk salt okunur (" + sistem(EROFS) + ").");
    // A whole path where the name alone would not tell where the item is.
    dilSec("en");
    const Hata yol = DosyaHatasi::hata(QStringLiteral("/a/Modules/Sakvel.lrplugin"), ENOSPC);
    EXPECT_EQ(yol.kod(), ENOSPC);
    EXPECT_EQ(QString::fromStdString(yol.aciklama()),
              "\u201c/a/Modules/Sakvel.lrplugin\u201d: There is not enough free space on the "
              "disk (" +
                  sistem(ENOSPC) + ").");
}

// Qt says a failed file operation only in words; the kind is found in them, in whatever
// language Qt's own texts are loaded, and Qt's words follow in brackets.
TEST_F(DosyaHatasiTest, QtMetnindenTurBulunur) {
    platform::testing::TempFolder dir;
    QFile yok(QString::fromStdString((dir / "yok" / "a.txt").string()));
    ASSERT_FALSE(yok.open(QIODevice::WriteOnly));
    dilSec("en");
    EXPECT_EQ(DosyaHatasi::turu(yok.errorString()), Tur::bulunamadi)
        << yok.errorString().toStdString();
    EXPECT_EQ(DosyaHatasi::metin(yok), "The item could not be found (" + yok.errorString() + ").");

    QTranslator qtCevirisi;
    if (!qtCevirisi.load(QStringLiteral("qtbase_tr"),
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        GTEST_SKIP() << "Qt's Turkish texts are not installed";
    QCoreApplication::installTranslator(&qtCevirisi);
    QFile turkce(QString::fromStdString((dir / "yok" / "b.txt").string()));
    ASSERT_FALSE(turkce.open(QIODevice::WriteOnly));
    const QString qt = turkce.errorString();
    EXPECT_NE(qt, yok.errorString()) << "Qt's text did not change language";
    dilSec("tr");
    EXPECT_EQ(DosyaHatasi::metin(turkce), "Öğe bulunamadı (" + qt + ").");
    // Qt's wording of the other kinds, as Qt gives it for a system error number.
    for (const int kod : {EROFS, EACCES, ENOSPC, EBUSY, ENAMETOOLONG})
        EXPECT_EQ(DosyaHatasi::turu(qt_error_string(kod)), DosyaHatasi::turu(kod)) << kod;
    QCoreApplication::removeTranslator(&qtCevirisi);
    // Words Qt has for no error number: the general sentence.
    EXPECT_EQ(DosyaHatasi::qtMetni(QStringLiteral("Unknown error")),
              "Disk işlemi tamamlanamadı (Unknown error).");
    EXPECT_EQ(DosyaHatasi::qtMetni(QString()), "Disk işlemi tamamlanamadı.");
}

}  // namespace
}  // namespace sakvel
