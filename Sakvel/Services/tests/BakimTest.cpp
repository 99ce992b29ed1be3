// Maintenance: the report's text and its problem summary, the mail address, the report
// file, version comparison and the update file, the update check against a real
// loopback server, and the removal into a Trash inside the temporary home.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QUrl>
#include <QUrlQuery>
#include <chrono>
#include <filesystem>
#include <fstream>

#include "Platform/System/FakeSystem.hpp"
#include "Platform/System/LinuxSystem.hpp"
#include "Sakvel/Services/Bakim.hpp"
#include "Sakvel/Services/Destek.hpp"
#include "Sakvel/Services/Dil.hpp"
#include "Sakvel/Services/Lightroom.hpp"
#include "Sakvel/testing/KayitliEtkilesim.hpp"
#include "Sakvel/testing/TestOrtami.hpp"
#include "Sakvel/testing/YanitSunucusu.hpp"

namespace sakvel {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Stores the language code under the "dil" key of the application's settings; the tests call it
// before each text whose wording depends on the language, and the tests read the chosen language
// from there.
void dilSec(const QString& kod) {
    QSettings().setValue(QStringLiteral("dil"), kod);
}

// A fake machine for the length of one test.
class SahteSistem {
public:
    // Installs a fresh FakeSystem as the process-wide system and keeps the one it replaced, so a
    // test that declares one sees only its own recorded reveals, opens and moves.
    SahteSistem() {
        auto sahte = std::make_unique<platform::FakeSystem>();
        // The raw pointer is taken before ownership moves into setSystem; it stays usable only
        // while this fake is the installed system, that is, until the destructor puts the previous
        // one back.
        sistem = sahte.get();
        onceki_ = platform::setSystem(std::move(sahte));
    }
    // Puts the previous system back on scope exit, so a test that stops at a failed ASSERT still
    // leaves the next test with the system it had.
    ~SahteSistem() { platform::setSystem(std::move(onceki_)); }
    platform::FakeSystem* sistem;

private:
    std::unique_ptr<platform::System> onceki_;
};

class BakimTest : public ::testing::Test {
protected:
    // Every test starts from test::temizle(), so values such as "dil" or "modelAdresi" set by one
    // test do not carry into the next.
    void SetUp() override { test::temizle(); }
};

// --- The report's text ------------------------------------------------------------

Dizin::Sorunlu sorun(const char* durum, const char* neden) {
    // Only the status and the reason vary; every problem shares the same id and path, so the
    // summary can only group them by status and by reason.
    return {"id", "/yol/foto.jpg", durum, neden};
}

// The problems of the example: three unreadable photos, one waiting for the disk Foto.
std::vector<Dizin::Sorunlu> ornekSorunlar() {
    // Worked through the summary: the two "hata: Dosya bulunamadı" give ×2, the waiting photo is
    // keyed by the text before its colon only, and the groups come out sorted with "bekliyor"
    // first.
    return {sorun("hata", "Dosya bulunamadı"), sorun("bekliyor", "Disk bağlı değil: Foto"),
            sorun("hata", "Dosya okunamadı ya da biçim desteklenmiyor"),
            sorun("hata", "Dosya bulunamadı")};
}

// A report with every optional value filled, so each of the 21 lines appears; the other report
// tests start from it and clear or change single fields.
Bakim::Rapor tamRapor() {
    Bakim::Rapor r;
    // Whole seconds since the epoch, so the stamp line carries no fraction.
    r.zaman = QDateTime::fromSecsSinceEpoch(1718000000, Qt::UTC);
    r.surum = QStringLiteral("1.2.0");
    r.sistem = {6, 1, 12};
    r.islemci = QStringLiteral("Intel(R) Core(TM) i7-8565U CPU @ 1.80GHz");
    // 17179869184 bytes is 16 × 2^30, printed as "Bellek: 16 GB": the memory line is expected in
    // units of 2^30 bytes.
    r.bellek = 17179869184ull;
    r.lightroom = QStringLiteral("13.3");
    r.eklentiAcik = true;
    r.dil = QStringLiteral("en");
    r.model = QStringLiteral("hizli");
    // Five model files, all present, so each is printed with the check mark; the conditional-lines
    // test flips the second one to get "EKSİK".
    for (const char* ad : {"goruntu.mlpackage", "metin.mlpackage", "tokenizer.json",
                           "tokenizer_config.json", "special_tokens_map.json"})
        r.modelDosyalari.emplace_back(QString::fromLatin1(ad), true);
    r.kayitYeriAdi = QStringLiteral("Bu Mac");
    r.bosGB = 512.4;
    r.kurulumBitti = true;
    r.ilkTaramaBitti = true;
    r.tarama = QStringLiteral("suruyor");
    // 3.25 is exact in binary and lies halfway between 3.2 and 3.3; the expected "3.2 kare/sn"
    // shows one-decimal rounding to the even neighbour.
    r.hiz = 3.25;
    r.katalogSayisi = 2;
    // The total 12000 is given alongside its parts 10000 + 1500 + 500, and the expected line
    // prints all four just as given.
    r.katalog = Lightroom::Ozet{QStringLiteral("/Fotolar/Ana.lrcat"), 12000, 10000, 1500, 500};
    r.taranmis = 9990;
    r.bekleyenDisk = 7;
    r.sorunlular = ornekSorunlar();
    r.sonHata = QStringLiteral("Disk dolu");
    return r;
}

TEST_F(BakimTest, RaporunButunSatirlari) {
    const QString beklenen = QStringLiteral(
        "Sakvel tanı raporu / diagnostic report\n"
        "Tarih: 2024-06-10T06:13:20Z\n"
        "Bu dosyayı destek@sakvel.app adresine gönderin. / Please send this file to "
        "destek@sakvel.app.\n"
        "\n"
        "Sakvel: 1.2.0\n"
        "macOS: 6.1.12\n"
        "İşlemci: Intel(R) Core(TM) i7-8565U CPU @ 1.80GHz\n"
        "Bellek: 16 GB\n"
        "Lightroom Classic: 13.3\n"
        "Eklenti açık: evet\n"
        "Dil: en\n"
        "Model: hizli; model dosyaları: goruntu.mlpackage ✓, metin.mlpackage ✓, tokenizer.json ✓, "
        "tokenizer_config.json ✓, special_tokens_map.json ✓\n"
        "Kayıt yeri: Bu Mac, boş 512 GB\n"
        "Kurulum bitti: true, ilk tarama bitti: true\n"
        "Tarama durumu: suruyor\n"
        "Son tarama hızı: 3.2 kare/sn\n"
        "Taranmış katalog sayısı: 2\n"
        "Açık katalogda: 12000 kare (10000 asıl, 1500 sanal, 500 video)\n"
        "Taranmış: 9990, bekleyen disk: 7\n"
        "Sorunlu kareler: bekliyor: Disk bağlı değil ×1; hata: Dosya bulunamadı ×2; hata: Dosya "
        "okunamadı ya da biçim desteklenmiyor ×1\n"
        "Son hata: Disk dolu");
    // Both languages must give the identical text: the report's wording is fixed, not taken from
    // the chosen language.
    for (const char* kod : {"en", "tr"}) {
        dilSec(QString::fromLatin1(kod));
        // Compared as std::string so that gtest prints both texts readably on a mismatch, with the
        // language code after them.
        EXPECT_EQ(Bakim::raporMetni(tamRapor()).toStdString(), beklenen.toStdString()) << kod;
    }
    // The marks are the single characters U+2713 and U+00D7, the capital dotted I U+0130.
    const QString metin = Bakim::raporMetni(tamRapor());
    EXPECT_TRUE(metin.contains(QChar(0x2713)));
    EXPECT_TRUE(metin.contains(QStringLiteral(" ") + QChar(0x00D7) + QStringLiteral("2")));
}

TEST_F(BakimTest, KosulluSatirlarVeGeriDonusDegerleri) {
    // Starts from the full report and clears or changes the fields whose lines are conditional or
    // have a fallback wording.
    Bakim::Rapor r = tamRapor();
    // Without a version the line stays and reads "geliştirme", as entry 4 shows; a missing
    // Lightroom likewise gives "bulunamadı" rather than dropping its line.
    r.surum.reset();
    r.lightroom.reset();
    r.eklentiAcik = false;
    r.kurulumBitti = false;
    r.modelDosyalari[1].second = false;  // metin.mlpackage missing
    // A state text with quotes and non-ASCII letters is expected verbatim on its line, without
    // escaping.
    r.tarama = QStringLiteral("duraklatildi(\"Duraklatıldı\")");
    r.hiz.reset();
    r.katalog.reset();
    r.sonHata.reset();
    r.sorunlular.clear();
    // A zero catalog count still prints its line ("0" at entry 15), unlike the cleared optional
    // fields, whose lines are left out.
    r.katalogSayisi = 0;
    // Entries after the three omissions: 4 version, 8 Lightroom, 9 plug-in, 11 model, 13 setup, 14
    // scan state, 15 catalog count, 16 scanned counts, 17 problems.
    const QStringList satirlar = Bakim::raporMetni(r).split(QLatin1Char('\n'));
    ASSERT_EQ(satirlar.size(), 18);  // lines 16, 18 and 21 left out
    EXPECT_EQ(satirlar[4], "Sakvel: geliştirme");
    EXPECT_EQ(satirlar[8], "Lightroom Classic: bulunamadı");
    EXPECT_EQ(satirlar[9], "Eklenti açık: hayır");
    EXPECT_EQ(satirlar[11],
              "Model: hizli; model dosyaları: goruntu.mlpackage ✓, metin.mlpackage EKSİK, "
              "tokenizer.json ✓, tokenizer_config.json ✓, special_tokens_map.json ✓");
    EXPECT_EQ(satirlar[13], "Kurulum bitti: false, ilk tarama bitti: true");
    EXPECT_EQ(satirlar[14], "Tarama durumu: duraklatildi(\"Duraklatıldı\")");
    EXPECT_EQ(satirlar[15], "Taranmış katalog sayısı: 0");
    EXPECT_EQ(satirlar[16], "Taranmış: 9990, bekleyen disk: 7");
    // An empty problem list is spelt "yok" rather than leaving the line out.
    EXPECT_EQ(satirlar[17], "Sorunlu kareler: yok");
    // The last line carries no newline, so splitting gives exactly 18 parts rather than 19 with an
    // empty tail.
    EXPECT_FALSE(Bakim::raporMetni(r).endsWith(QLatin1Char('\n')));

    // Counts the scan window does not know (a catalog switched off before it was prepared)
    // are said to be unknown, never 0.
    r.taranmis.reset();
    r.bekleyenDisk.reset();
    // Only entry 16 changes: each unknown count reads "bilinmiyor" while the rest of the line
    // keeps its form.
    EXPECT_EQ(Bakim::raporMetni(r).split(QLatin1Char('\n'))[16],
              "Taranmış: bilinmiyor, bekleyen disk: bilinmiyor");
}

// Each row changes memory, free space and speed of the full report and reads back entries 7, 12
// and 15 of the split text, the memory, storage and speed lines.
TEST_F(BakimTest, OndalikSayilarNoktaylaVeYuvarlanarak) {
    struct Satir {
        std::uint64_t bellek;
        double bos;
        double hiz;
        const char* bellekSatiri;
        const char* yerSatiri;
        const char* hizSatiri;
    };
    // Worked rows: 12.6 gives 13 and 7.96 gives 8.0; 8053063680 is 7.5 × 2^30 and gives 8, 12.4
    // gives 12, 0.05 gives 0.1; 0 bytes gives 0, 0.4 gives 0 and 12345.678 gives 12345.7.
    const Satir satirlar[] = {
        {17179869184ull, 12.6, 7.96, "Bellek: 16 GB", "Kayıt yeri: Bu Mac, boş 13 GB",
         "Son tarama hızı: 8.0 kare/sn"},
        {8053063680ull, 12.4, 0.05, "Bellek: 8 GB", "Kayıt yeri: Bu Mac, boş 12 GB",
         "Son tarama hızı: 0.1 kare/sn"},
        // 6.5 GiB and 2.5 GB lie exactly halfway: printf rounds them to the even neighbour.
        {6979321856ull, 2.5, 0, "Bellek: 6 GB", "Kayıt yeri: Bu Mac, boş 2 GB",
         "Son tarama hızı: 0.0 kare/sn"},
        {0, 0.4, 12345.678, "Bellek: 0 GB", "Kayıt yeri: Bu Mac, boş 0 GB",
         "Son tarama hızı: 12345.7 kare/sn"},
    };
    // Starting from the full report for every row keeps all other lines in place, so the same
    // entry indices hold for each row.
    for (const auto& s : satirlar) {
        Bakim::Rapor r = tamRapor();
        r.bellek = s.bellek;
        r.bosGB = s.bos;
        r.hiz = s.hiz;
        // Split once per row; the three entries read back are the only ones this row changed.
        const QStringList metin = Bakim::raporMetni(r).split(QLatin1Char('\n'));
        EXPECT_EQ(metin[7], s.bellekSatiri);
        EXPECT_EQ(metin[12], s.yerSatiri);
        EXPECT_EQ(metin[15], s.hizSatiri);
    }
}

// Each row gives a problem list and the exact summary expected; the row's name is printed when its
// comparison fails.
TEST_F(BakimTest, SorunOzeti) {
    // U+FF01 (fullwidth "!") comes before U+1F4F7 (camera) by code point, after it by
    // UTF-16 unit.
    const std::string genis = "\xEF\xBC\x81";
    const std::string kamera = "\xF0\x9F\x93\xB7";
    struct Satir {
        const char* ad;
        std::vector<Dizin::Sorunlu> satirlar;
        std::string beklenen;
    };
    // Worked row: "Disk bağlı değil: A: B" and "Disk bağlı değil: C" are both cut at their first
    // colon to "Disk bağlı değil", one key counted twice; an empty reason keeps the format's colon
    // and space, hence two spaces before "×1".
    const Satir satirlar[] = {
        {"none", {}, ""},
        {"example", ornekSorunlar(),
         "bekliyor: Disk bağlı değil ×1; hata: Dosya bulunamadı ×2; hata: Dosya okunamadı ya "
         "da biçim desteklenmiyor ×1"},
        {"only the part before the first colon; two disks are one key",
         {sorun("bekliyor", "Disk bağlı değil: A: B"), sorun("bekliyor", "Disk bağlı değil: C")},
         "bekliyor: Disk bağlı değil ×2"},
        {"empty reason", {sorun("hata", "")}, "hata:  ×1"},
        // "ğ" as one character and as "g" with a combining breve.
        {"composed and decomposed forms count as one",
         {sorun("bekliyor", "Disk bağlı değil: A"),
          sorun("bekliyor", "Disk bag\xCC\x86l\xC4\xB1 de\xC4\x9Fil: B")},
         "bekliyor: Disk bağlı değil ×2"},
        {"code point order",
         {sorun("hata", kamera.c_str()), sorun("hata", genis.c_str())},
         "hata: " + genis + " ×1; hata: " + kamera + " ×1"},
    };
    // Compared as std::string, so the code point order row shows the exact bytes when it fails.
    for (const auto& s : satirlar) {
        EXPECT_EQ(Bakim::sorunOzeti(s.satirlar).toStdString(), s.beklenen) << s.ad;
    }
}

// --- Mail, report file, folders -------------------------------------------------

// The values of a "mailto:" address's query, decoded.
QMap<QString, QString> sorguDegerleri(const QString& adres) {
    // Decodes a query by hand, independently of the code under test, so the round trip is checked
    // against a second reading.
    QMap<QString, QString> degerler;
    // When the address has no "?", indexOf gives -1 and mid(0) parses the whole string.
    const qsizetype soru = adres.indexOf(QLatin1Char('?'));
    // Splits at "&" only, so an "&" left raw inside a value would split it; the test expects every
    // "&" of the report to arrive escaped.
    for (const QString& parca : adres.mid(soru + 1).split(QLatin1Char('&'))) {
        const qsizetype esit = parca.indexOf(QLatin1Char('='));
        degerler.insert(
            QString::fromUtf8(QByteArray::fromPercentEncoding(parca.left(esit).toLatin1())),
            QString::fromUtf8(QByteArray::fromPercentEncoding(parca.mid(esit + 1).toLatin1())));
    }
    return degerler;
}

TEST_F(BakimTest, PostaAdresiRaporuBozmadanTasir) {
    // The added line holds each character with a role in a query ("&", "=", "+", "#", "%", "?"), a
    // non-ASCII letter, a character outside the Basic Multilingual Plane, a tab and separators, so
    // a faithful round trip shows all were escaped.
    const QString rapor = Bakim::raporMetni(tamRapor()) +
                          QStringLiteral("\nSon hata: a&b=c+d #1 50% ?x\u00e7\U0001F4F7\t;/");
    for (const char* kod : {"en", "tr"}) {
        dilSec(QString::fromLatin1(kod));
        const QString adres = Bakim::postaAdresi(rapor);
        ASSERT_TRUE(adres.startsWith("mailto:destek@sakvel.app?subject=")) << adres.toStdString();
        // Only unreserved characters and escapes after the "?": no "+", "#" or raw byte.
        const QString sorgu = adres.mid(adres.indexOf(QLatin1Char('?')) + 1);
        // Iterates UTF-16 units: a surrogate of the camera character, left raw, would fail both
        // checks.
        for (QChar c : sorgu) {
            EXPECT_TRUE(c.isLetterOrNumber() || QStringLiteral("-._~%&=").contains(c))
                << QString(c).toStdString();
            EXPECT_LT(c.unicode(), 0x80);
        }
        const auto degerler = sorguDegerleri(adres);
        // QMap keeps its keys sorted, so this asks for exactly these two parameters, "body" before
        // "subject", and no other.
        ASSERT_EQ(degerler.keys(), (QStringList{"body", "subject"}));
        const bool en = std::string(kod) == "en";
        EXPECT_EQ(degerler["subject"], en ? "Sakvel diagnostic report" : "Sakvel tanı raporu");
        // The body is the language's prompt, three newlines, then the report unchanged.
        EXPECT_EQ(degerler["body"], (en ? QStringLiteral("Briefly describe the problem:")
                                        : QStringLiteral("Sorunu kısaca anlatın:")) +
                                        QStringLiteral("\n\n\n") + rapor);
        // A URL parser reads the same texts back.
        const QUrlQuery sorguQt(QUrl(adres).query(QUrl::FullyEncoded));
        EXPECT_EQ(sorguQt.queryItemValue("body", QUrl::FullyDecoded), degerler["body"]);
        EXPECT_EQ(QUrl(adres).scheme(), "mailto");
    }
}

TEST_F(BakimTest, RaporMasaustuneYazilirGosterilirVePostalanir) {
    SahteSistem sahte;
    const QString ev = test::ev();
    // No XDG folders named: home + "/Desktop", created when missing.
    QFile::remove(ev + "/.config/user-dirs.dirs");
    QDir(ev + "/Desktop").removeRecursively();
    // The added 999 ms are dropped: the expected file name uses whole seconds, 1718000000.
    const QDateTime zaman = QDateTime::fromSecsSinceEpoch(1718000000, Qt::UTC).addMSecs(999);
    EXPECT_EQ(Bakim::raporDosyasi(zaman), ev + "/Desktop/Sakvel-tani-1718000000.txt");
    const QString rapor = QStringLiteral("Sakvel tanı raporu\nİkinci satır ✓");
    Bakim::raporuGonder(rapor, Bakim::raporDosyasi(zaman));
    QFile yazilan(ev + "/Desktop/Sakvel-tani-1718000000.txt");
    ASSERT_TRUE(yazilan.open(QIODevice::ReadOnly));
    EXPECT_EQ(yazilan.readAll(), rapor.toUtf8());
    // The fake recorded one reveal, of the written file, and one open, of the mailto address built
    // from the same text.
    ASSERT_EQ(sahte.sistem->revealed.size(), 1u);
    EXPECT_EQ(QString::fromStdString(sahte.sistem->revealed[0].string()), yazilan.fileName());
    ASSERT_EQ(sahte.sistem->opened.size(), 1u);
    EXPECT_EQ(QString::fromStdString(sahte.sistem->opened[0]), Bakim::postaAdresi(rapor));

    // The XDG desktop folder when the user's folders name one.
    QDir().mkpath(ev + "/.config");
    {
        QFile dirs(ev + "/.config/user-dirs.dirs");
        ASSERT_TRUE(dirs.open(QIODevice::WriteOnly));
        // The $HOME in the value must be expanded to the test's home for the expected path.
        dirs.write("XDG_DESKTOP_DIR=\"$HOME/Masaüstü\"\n");
    }
    EXPECT_EQ(Bakim::masaustu(), ev + "/Masaüstü");
    QFile::remove(ev + "/.config/user-dirs.dirs");

    // A folder that cannot be written: nothing is written, the rest still happens.
    Bakim::raporuGonder(rapor, ev + "/Desktop/Sakvel-tani-1718000000.txt/icinde.txt");
    EXPECT_EQ(sahte.sistem->revealed.size(), 2u);
    EXPECT_EQ(sahte.sistem->opened.size(), 2u);
}

// Where no mail program takes the message (most Linux desktops), the report is shown in
// the file manager; where no file manager answers either, the message says where the
// report was saved. Each outcome is told once, after both attempts.
TEST_F(BakimTest, PostaAcilmayincaRaporunYeriSoylenir) {
    SahteSistem sahte;
    const QString ev = test::ev();
    QDir(ev + "/Desktop").removeRecursively();
    const QString dosya = ev + "/Desktop/Sakvel-tani-1718000000.txt";
    // A report whose folder is a file cannot be written.
    const QString yazilamaz = dosya + "/icinde.txt";
    // Each row sets whether the file manager shows the file, whether a mail program takes the
    // message and whether the file can be written, and gives the expected message with %1 standing
    // for the target path.
    struct Satir {
        bool yonetici;  // a file manager shows the file
        bool posta;     // a mail program takes the message
        bool yazilir;
        const char* dil;
        const char* beklenen;  // nullptr: nothing to tell
    } tablo[] = {
        {true, true, true, "en", nullptr},
        {false, true, true, "tr", nullptr},
        {true, false, true, "en",
         "No mail program opened the message. The report is shown in your file manager: %1. "
         "Please send it to destek@sakvel.app."},
        {true, false, true, "tr",
         "E-posta programı iletiyi açmadı. Rapor dosya yöneticisinde gösterildi: %1. Lütfen "
         "destek@sakvel.app adresine gönderin."},
        {false, false, true, "en",
         "No mail program or file manager could be opened. The report is saved as %1. Please "
         "send it to destek@sakvel.app."},
        {false, false, true, "tr",
         "E-posta programı da dosya yöneticisi de açılamadı. Rapor şuraya kaydedildi: %1. "
         "Lütfen destek@sakvel.app adresine gönderin."},
        // Why it could not be saved, in the application's words with the system's.
        {true, true, false, "en",
         "The report could not be saved as %1. The disk operation could not be completed (Not "
         "a directory). The message in your mail program holds it."},
        {false, false, false, "en",
         "The report could not be saved as %1. The disk operation could not be completed (Not "
         "a directory). No mail program opened the message either. Check that your Desktop "
         "folder can be written to, then try again."},
        {true, true, false, "tr",
         "Rapor %1 olarak kaydedilemedi. Disk işlemi tamamlanamadı (Not a directory). E-posta "
         "programınızdaki ileti raporu içeriyor."},
        {true, false, false, "tr",
         "Rapor %1 olarak kaydedilemedi. Disk işlemi tamamlanamadı (Not a directory). E-posta "
         "programı da iletiyi açmadı. Masaüstü klasörünüze yazılabildiğini denetleyip yeniden "
         "deneyin."},
    };
    for (const Satir& s : tablo) {
        SCOPED_TRACE(std::string(s.dil) + (s.yonetici ? " file manager" : " no file manager") +
                     (s.posta ? ", mail" : ", no mail") + (s.yazilir ? "" : ", not written"));
        dilSec(QString::fromLatin1(s.dil));
        // The fake's answers for the two attempts are set per row, and its recorded lists cleared,
        // so each row counts only its own calls.
        sahte.sistem->fileManagerShows = s.yonetici;
        sahte.sistem->urlsOpen = s.posta;
        sahte.sistem->revealed.clear();
        sahte.sistem->opened.clear();
        const QString hedef = s.yazilir ? dosya : yazilamaz;
        std::vector<Bakim::RaporSonucu> sonuclar;
        // Results are collected in a vector rather than one value, so a second report of the
        // outcome would show as size 2.
        Bakim::raporuGonder(QStringLiteral("rapor"), hedef,
                            [&](const Bakim::RaporSonucu& r) { sonuclar.push_back(r); });
        ASSERT_EQ(sonuclar.size(), 1u);
        const Bakim::RaporSonucu& r = sonuclar[0];
        EXPECT_EQ(r.dosya, hedef);
        EXPECT_EQ(r.yazildi, s.yazilir);
        EXPECT_EQ(r.gosterildi, s.yonetici);
        EXPECT_EQ(r.postaAcildi, s.posta);
        // Both are always tried: the file manager first, then the mail program.
        EXPECT_EQ(sahte.sistem->revealed.size(), 1u);
        EXPECT_EQ(sahte.sistem->opened.size(), 1u);
        const auto mesaj = Bakim::raporMesaji(r);
        if (s.beklenen == nullptr) {
            // The streamed *mesaj is evaluated only when the expectation fails, that is, only when
            // mesaj holds a value.
            EXPECT_FALSE(mesaj) << mesaj->toStdString();
        } else {
            ASSERT_TRUE(mesaj);
            EXPECT_EQ(mesaj->toStdString(), QString::fromUtf8(s.beklenen).arg(hedef).toStdString());
        }
    }
}

TEST_F(BakimTest, GirdiSayisiGizlileriVeBagiDaSayar) {
    // A folder of its own under the test home, emptied first so earlier runs leave no entries in
    // it.
    const fs::path klasor = fs::path(test::ev().toStdString()) / "sayim";
    fs::remove_all(klasor);
    fs::create_directories(klasor / "A");
    // A hidden file and a dangling link both count: the folder holds "A", ".gizli" and "kirik", so
    // 3.
    std::ofstream(klasor / ".gizli") << "x";
    fs::create_symlink(klasor / "yok", klasor / "kirik");
    EXPECT_EQ(Bakim::girdiSayisi(QString::fromStdString(klasor.string())), 3);
    // An empty folder, a missing path and a plain file all give 0.
    EXPECT_EQ(Bakim::girdiSayisi(QString::fromStdString((klasor / "A").string())), 0);
    EXPECT_EQ(Bakim::girdiSayisi(QString::fromStdString((klasor / "yok").string())), 0);
    EXPECT_EQ(Bakim::girdiSayisi(QString::fromStdString((klasor / ".gizli").string())), 0);
    fs::remove_all(klasor);
}

// --- Versions and the update file -----------------------------------------------------

TEST(BakimSurum, Karsilastirma) {
    struct Satir {
        const char* a;
        const char* b;
        int beklenen;
    };
    // Worked rows: "1.10" is above "1.9" since 10 > 9 per segment, not as text; "1.01" equals
    // "1.1", so leading zeros vanish; "1.2.0" is above "1.2"; "1.0b" is above "1.0a" and "1.0"
    // below "1.0b"; "" is below "0"; "v2" is below "v10".
    const Satir satirlar[] = {
        {"1.10", "1.9", 1},
        {"2.0", "1.12", 1},
        {"1.2.0", "1.2.0", 0},
        {"1.2.0", "1.2", 1},
        {"1.4", "0", 1},
        {"0", "0", 0},
        {"1.01", "1.1", 0},
        {"1.0b", "1.0a", 1},
        {"1.0", "1.0b", -1},
        {"10", "9", 1},
        // Longer than any machine integer.
        {"1.100000000000000000000000000001", "1.99999999999999999999999999999", 1},
        {"", "0", -1},
        {"v2", "v10", -1},
    };
    for (const auto& s : satirlar) {
        // Only the sign is compared: isaret maps any return value to -1, 0 or 1.
        auto isaret = [](int n) { return (n > 0) - (n < 0); };
        EXPECT_EQ(isaret(Bakim::surumKarsilastir(s.a, s.b)), s.beklenen) << s.a << " ? " << s.b;
        // Swapping the arguments must flip the sign on every row, equal pairs staying 0.
        EXPECT_EQ(isaret(Bakim::surumKarsilastir(s.b, s.a)), -s.beklenen) << s.b << " ? " << s.a;
    }
}

TEST(BakimSurum, SurumDosyasi) {
    struct Satir {
        const char* ad;
        QByteArray govde;
        const char* surum;  // nullptr: not usable
        const char* baglanti;
    };
    // Rows show the rules: empty lines before the version are skipped, but a first line of only
    // spaces and tabs makes the file unusable; values are trimmed; CR LF and U+2028 end lines; a
    // blank second line gives no link; lines after the link are ignored.
    const Satir satirlar[] = {
        {"one line", "1.4", "1.4", nullptr},
        {"line end", "1.4\n", "1.4", nullptr},
        {"link", "2.0.1\nhttps://sakvel.app/indir\n", "2.0.1", "https://sakvel.app/indir"},
        {"blank lines, CR LF, trimming", "\n\r\n \t2.0.1\t \r\n\r\n  https://x.y/z \r\nfazla\n",
         "2.0.1", "https://x.y/z"},
        {"line separator U+2028", "3.0\xE2\x80\xA8https://a.b", "3.0", "https://a.b"},
        {"blank second line", "3.0\n \t\n", "3.0", nullptr},
        {"empty", "", nullptr, nullptr},
        {"blank lines only", "\n\r\n\n", nullptr, nullptr},
        {"first line blank after trimming", "  \t\n1.0\n", nullptr, nullptr},
        {"invalid UTF-8", "1.\xFF\n", nullptr, nullptr},
    };
    for (const auto& s : satirlar) {
        // Each row's body is parsed on its own; no settings or server are involved.
        const auto bilgi = Bakim::surumDosyasi(s.govde);
        if (s.surum == nullptr) {
            EXPECT_FALSE(bilgi) << s.ad;
            continue;
        }
        ASSERT_TRUE(bilgi) << s.ad;
        EXPECT_EQ(bilgi->surum, s.surum) << s.ad;
        // The link is checked for presence and, when expected, for its exact value.
        EXPECT_EQ(bilgi->baglanti.has_value(), s.baglanti != nullptr) << s.ad;
        if (s.baglanti) {
            EXPECT_EQ(bilgi->baglanti.value_or(""), s.baglanti) << s.ad;
        }
    }
}

// --- The update check against a server -----------------------------------------------

class GuncellemeTest : public BakimTest {
protected:
    // Runs one check owned by a local QObject and waits for its single answer; the wait is the
    // request limit plus test::kStateLimit, so a check that ends at its own limit still answers in
    // time, and "<no answer>" marks one that never called back.
    QString denetle(const QString& taban, std::chrono::milliseconds sure = test::kStateLimit) {
        std::optional<QString> sonuc;
        QObject baglam;
        Bakim::guncellemeDenetle(
            taban, &baglam, [&](const QString& m) { sonuc = m; }, sure);
        // The answer is due by the request's limit; beyond it, a bound on a hang.
        EXPECT_TRUE(test::bekle([&] { return sonuc.has_value(); }, sure + test::kStateLimit));
        return sonuc.value_or(QStringLiteral("<no answer>"));
    }

    SahteSistem sahte;
    // A loopback server from the test helpers; tamam serves a 200 answer with the given body,
    // yanit a whole raw answer.
    test::YanitSunucusu sunucu;
};

TEST_F(GuncellemeTest, SunucununCevaplari) {
    const QString yok = "Version information is not available right now; please try again later.";
    struct Satir {
        const char* ad;
        std::optional<std::string> kurulu;
        QByteArray yanit;  // a whole answer when it starts with "HTTP/", else a 200 body
        QString beklenen;
    };
    // Worked rows: 1.10 is newer than 1.9; with no installed version any published one is offered;
    // a link on the second line replaces the default location in the message; a 404 or 500 gives
    // the unavailable message even with a version in its body.
    const Satir satirlar[] = {
        {"newer", "1.9", "1.10\n", "Sakvel 1.10 is available: sakvel.app"},
        {"equal", "1.2.0", "1.2.0\n", "Sakvel is up to date."},
        {"older", "2.0", "1.12", "Sakvel is up to date."},
        {"no installed version", std::nullopt, "1.2.0", "Sakvel 1.2.0 is available: sakvel.app"},
        {"link on the second line", "1.0", "\n 1.1 \nhttps://sakvel.app/indir\n",
         "Sakvel 1.1 is available: https://sakvel.app/indir"},
        {"blank lines", "1.0", "\n \n\t\n", yok},
        {"404", "1.0",
         "HTTP/1.1 404 Not Found\r\nContent-Length: 3\r\nConnection: close\r\n\r\n1.9", yok},
        {"500 with a version", "1.0",
         "HTTP/1.1 500 Internal Server Error\r\nContent-Length: 3\r\nConnection: close\r\n\r\n9.9",
         yok},
        {"invalid UTF-8", "1.0", "2.\xC3\x28\n", yok},
    };
    dilSec("en");
    for (const auto& s : satirlar) {
        // The fake's installed version; std::nullopt makes it report none.
        sahte.sistem->version = s.kurulu;
        if (s.yanit.startsWith("HTTP/"))
            sunucu.yanit(s.yanit);
        else
            sunucu.tamam(s.yanit);
        // Each row's reply replaces the previous one before its check runs.
        EXPECT_EQ(denetle(sunucu.adres()).toStdString(), s.beklenen.toStdString()) << s.ad;
    }
    // Every request asked for the update file under the base URL.
    for (const QString& yol : sunucu.istekler) EXPECT_EQ(yol, "/surum.txt");

    // The base URL's own path is kept, with or without its closing slash.
    sunucu.tamam("1.0");
    sahte.sistem->version = "1.0";
    // The base's own path, with or without its trailing slash, gets "/surum.txt" as one more
    // segment, so both calls ask for "/dosyalar/v1/surum.txt".
    denetle(sunucu.adres() + "/dosyalar/v1");
    denetle(sunucu.adres() + "/dosyalar/v1/");
    // Only the last two recorded requests belong to these two calls.
    EXPECT_EQ(sunucu.istekler.mid(sunucu.istekler.size() - 2),
              (QStringList{"/dosyalar/v1/surum.txt", "/dosyalar/v1/surum.txt"}));
}

TEST_F(GuncellemeTest, TurkceCevaplar) {
    dilSec("tr");
    sahte.sistem->version = "1.9";
    sunucu.tamam("1.10");
    EXPECT_EQ(denetle(sunucu.adres()), "Sakvel 1.10 çıktı: sakvel.app");
    sunucu.tamam("1.9");
    EXPECT_EQ(denetle(sunucu.adres()), "Sakvel güncel.");
    // An empty 404 gives the Turkish form of the unavailable message.
    sunucu.yanit("HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
    EXPECT_EQ(denetle(sunucu.adres()),
              "Sürüm bilgisi şu an alınamadı; daha sonra yeniden deneyin.");
}

TEST_F(GuncellemeTest, BaglantiYokVeCevapsizSunucu) {
    dilSec("en");
    const QString baglantiYok = "Could not check; please check your internet connection.";
    QString kapaliAdres;
    {
        // A server made and destroyed inside this block leaves an address on which nothing
        // listens, so the check to it must fail with the connection message.
        test::YanitSunucusu kapali;
        kapaliAdres = kapali.adres();
    }
    EXPECT_EQ(denetle(kapaliAdres), baglantiYok);

    // A server that never answers: the time limit ends the request.
    sunucu.sessiz();
    const auto once = std::chrono::steady_clock::now();
    // test::kStallCutOff is passed as the request's own limit, so the silent server's request ends
    // by it.
    EXPECT_EQ(denetle(sunucu.adres(), test::kStallCutOff), baglantiYok);
    EXPECT_LT(std::chrono::steady_clock::now() - once, 10s);  // not the default 15 s

    // The language is the one of the moment the answer arrives.
    std::optional<QString> sonuc;
    QObject baglam;
    // Called directly rather than through denetle, so the language can be changed while the
    // request is still waiting.
    Bakim::guncellemeDenetle(
        sunucu.adres(), &baglam, [&](const QString& m) { sonuc = m; }, test::kStallCutOff);
    dilSec("tr");
    ASSERT_TRUE(test::bekle([&] { return sonuc.has_value(); }));
    EXPECT_EQ(*sonuc, "Denetlenemedi; internet bağlantınızı kontrol edin.");
}

TEST_F(GuncellemeTest, AdresOlmayanTabanVeGidenBaglam) {
    dilSec("en");
    // An empty base, text that is no address, a scheme without host, a bare path and another
    // scheme all give the connection message.
    for (const char* taban : {"", "bu bir adres değil", "http://", "/yalniz/yol", "mailto:a@b"})
        EXPECT_EQ(denetle(QString::fromUtf8(taban)),
                  "Could not check; please check your internet connection.")
            << taban;

    // The owner is gone before the answer: nothing is called.
    bool cagrildi = false;
    sunucu.tamam("1.0");
    {
        // baglam ends with this block while the request is still out; its callback must then never
        // run.
        QObject baglam;
        Bakim::guncellemeDenetle(sunucu.adres(), &baglam, [&](const QString&) { cagrildi = true; });
    }
    // The first request must have reached the server before the second check is asked.
    ASSERT_TRUE(test::bekle([&] { return !sunucu.istekler.isEmpty(); }));
    // A second check, asked after it and answered: by then the first has had its answer.
    denetle(sunucu.adres());
    // A predicate that never holds turns bekle into a plain 200 ms wait for any late callback of
    // the first check.
    test::bekle([] { return false; }, 200);
    EXPECT_FALSE(cagrildi);
}

TEST_F(BakimTest, SunucuAdresiAyardanYaDaYerlesik) {
    const QString yerlesik = "https://sakvel.app/modeller";
    EXPECT_EQ(Bakim::sunucuAdresi(yerlesik), yerlesik);
    // A set "modelAdresi" is returned as it stands, trailing slash included.
    QSettings().setValue("modelAdresi", "http://127.0.0.1:9/deneme/");
    EXPECT_EQ(Bakim::sunucuAdresi(yerlesik), "http://127.0.0.1:9/deneme/");
    // Present but empty: it still overrides (and names no server).
    QSettings().setValue("modelAdresi", "");
    EXPECT_EQ(Bakim::sunucuAdresi(yerlesik), "");
    QSettings().remove("modelAdresi");
    EXPECT_EQ(Bakim::sunucuAdresi(yerlesik), yerlesik);
}

// --- Removal -------------------------------------------------------------------------

class KaldirmaTest : public BakimTest {
protected:
    // Each removal test starts with no Trash, storage folders or Library under the test home, so
    // listings and the Trash hold only what the test writes.
    void SetUp() override {
        BakimTest::SetUp();
        ev_ = fs::path(test::ev().toStdString());
        // The Trash of this home, whatever the environment says.
        qputenv("XDG_DATA_HOME", QByteArray::fromStdString((ev_ / ".local/share").string()));
        fs::remove_all(ev_ / ".local/share/Trash");
        fs::remove_all(ev_ / "Harici");
        fs::remove_all(ev_ / "Disarida");
        fs::remove_all(ev_ / "Library");
    }

    // Creates the parent folders and writes the file in binary mode, so the content is kept byte
    // for byte.
    static void yaz(const fs::path& dosya, const std::string& icerik = "x") {
        fs::create_directories(dosya.parent_path());
        std::ofstream(dosya, std::ios::binary) << icerik;
    }
    static QString q(const fs::path& p) { return QString::fromStdString(p.string()); }

    fs::path ev_;
    test::KayitliEtkilesim etkilesim_;
    std::vector<std::string> olaylar_;
    // These record their calls in olaylar_, so a test can check that pausing and quitting happened
    // and in which order.
    std::function<void()> duraklat_ = [this] { olaylar_.push_back("duraklat"); };
    std::function<void()> cik_ = [this] { olaylar_.push_back("cik"); };
};

TEST_F(KaldirmaTest, UyariMetinleri) {
    const QStringList ogeler = {"/a/modeller", "/b/Sakvel"};
    dilSec("en");
    // The alert is a warning (ikaz) whose text lists one bullet per item, then the settings and
    // closing sentences.
    Uyari en = Bakim::kaldirmaUyarisi(ogeler);
    EXPECT_EQ(en.mesaj, "Remove Sakvel");
    EXPECT_TRUE(en.ikaz);
    EXPECT_EQ(en.dugmeler, (QStringList{"Remove", "Cancel"}));
    EXPECT_EQ(en.bilgi.toStdString(),
              "The following will be moved to the Trash (you can restore them if needed):\n"
              "• /a/modeller\n• /b/Sakvel\nSakvel's settings will also be deleted.\n\n"
              "Your photos and catalog are not touched. You can delete the \"Sakvel\" collections "
              "in Lightroom if you like. Finally, drag the Sakvel app from Applications to the "
              "Trash.");
    dilSec("tr");
    Uyari tr = Bakim::kaldirmaUyarisi({});
    EXPECT_EQ(tr.mesaj, "Sakvel'i kaldır");
    EXPECT_EQ(tr.dugmeler, (QStringList{"Kaldır", "Vazgeç"}));
    // No item: an empty line between the first sentence and the settings sentence.
    EXPECT_EQ(tr.bilgi.toStdString(),
              "Şunlar Çöp Sepeti'ne taşınacak (gerekirse geri alabilirsiniz):\n\n"
              "Ayrıca Sakvel'in ayarları silinecek.\n\n"
              "Fotoğraflarınıza ve kataloğunuza dokunulmaz. Lightroom'daki \"Sakvel\" "
              "koleksiyonlarını isterseniz Lightroom'dan silebilirsiniz. Son olarak Sakvel "
              "uygulamasını Uygulamalar klasöründen Çöp Sepeti'ne sürükleyin.");
}

TEST_F(KaldirmaTest, ListeVarOlanlarSirayla) {
    const fs::path destek = ev_ / "Library/Application Support/Sakvel";
    // Default storage folder: the first two lie inside the third and are still listed.
    yaz(destek / "modeller/base/x");
    yaz(destek / "kataloglar/K/liste.jsonl");
    // Items inside the support folder are listed before it: models, catalogs, then the support
    // folder itself.
    EXPECT_EQ(Bakim::kaldirilacaklar(q(destek)),
              (QStringList{q(destek / "modeller"), q(destek / "kataloglar"), q(destek)}));
    // A storage folder on another disk, every candidate present, a trailing slash.
    const fs::path harici = ev_ / "Harici/Arsiv";
    yaz(harici / "modeller/so400m/x");
    yaz(harici / "kataloglar/K/dizin.sqlite");
    yaz(ev_ / "Library/Application Support/Adobe/Lightroom/Modules/Sakvel.lrplugin/Info.lua");
    // The trailing slash is dropped from the storage folder, and the plug-in, when present, comes
    // last.
    EXPECT_EQ(Bakim::kaldirilacaklar(q(harici) + "/"),
              (QStringList{q(harici / "modeller"), q(harici / "kataloglar"), q(destek),
                           Lightroom::moduller() + "/Sakvel.lrplugin"}));
    // Nothing present; a storage folder that is not absolute names nothing.
    fs::remove_all(ev_ / "Library");
    // With Library gone, the support folder and plug-in leave the list, while the storage folder's
    // two entries stay listed.
    EXPECT_EQ(Bakim::kaldirilacaklar(q(harici)),
              (QStringList{q(harici / "modeller"), q(harici / "kataloglar")}));
    EXPECT_TRUE(Bakim::kaldirilacaklar("").isEmpty());
    EXPECT_TRUE(Bakim::kaldirilacaklar("Harici/Arsiv").isEmpty());
}

TEST_F(KaldirmaTest, VazgecmekHicbirSeyiDegistirmez) {
    SahteSistem sahte;
    yaz(ev_ / "Library/Application Support/Sakvel/baglanti.json");
    QSettings().setValue("model", "hizli");
    // Answer 1 picks the second button, "Cancel" in the button list checked above, and -1 picks
    // none; neither may pause, quit, move anything or touch the settings.
    for (int cevap : {1, -1}) {
        etkilesim_.dugmeler = {cevap};
        Bakim::herSeyiKaldir(etkilesim_, q(ev_ / "Library/Application Support/Sakvel"), duraklat_,
                             cik_);
    }
    // The recorded interaction shows the same events for each attempt and nothing after them.
    EXPECT_EQ(etkilesim_.olaylar, (std::vector<std::string>{"one", "uyari", "one", "uyari"}));
    EXPECT_TRUE(olaylar_.empty());
    EXPECT_TRUE(sahte.sistem->trashed.empty());
    EXPECT_EQ(QSettings().value("model").toString(), "hizli");
}

TEST_F(KaldirmaTest, OnaylaninceYalnizListelenenlerCopeGider) {
    // A real LinuxSystem, so items really move into the Trash under the data home set in SetUp;
    // the previous system is put back at the end.
    auto onceki = platform::setSystem(std::make_unique<platform::LinuxSystem>());
    const fs::path harici = ev_ / "Harici/Arsiv";
    const fs::path destek = ev_ / "Library/Application Support/Sakvel";
    const fs::path moduller = ev_ / "Library/Application Support/Adobe/Lightroom/Modules";
    yaz(harici / "modeller/so400m/goruntu.mlpackage/manifest.json");
    yaz(harici / "kataloglar/K/dizin.sqlite");
    yaz(harici / "baska.txt");  // the user's own file beside them stays
    // A link inside the storage folder to a folder outside it: removed as a link.
    yaz(ev_ / "Disarida/onemli.jpg", "foto");
    fs::create_symlink(ev_ / "Disarida", harici / "kataloglar/disari");
    yaz(destek / "baglanti.json");
    yaz(moduller / "Sakvel.lrplugin/Info.lua");
    yaz(moduller / "Baska.lrplugin/Info.lua");
    QSettings().setValue("model", "hizli");
    // kayitYeri names the storage folder; sync writes the settings file so that its removal can be
    // checked afterwards.
    QSettings().setValue("kayitYeri", q(harici));
    QSettings().sync();
    const QString ayarDosyasi = QSettings().fileName();
    ASSERT_TRUE(QFile::exists(ayarDosyasi));

    const fs::path cop = ev_ / ".local/share/Trash/files";
    // Replaced so that quitting itself checks the plug-in is already in the Trash: quitting must
    // come after every move.
    cik_ = [&] {
        // Quitting comes after every move.
        EXPECT_TRUE(fs::exists(cop / "Sakvel.lrplugin"));
        olaylar_.push_back("cik");
    };
    Bakim::herSeyiKaldir(etkilesim_, q(harici), duraklat_, cik_);

    // Only the confirmation alert: a failed move would have added a second one.
    ASSERT_EQ(etkilesim_.uyarilar.size(), 1u);  // no failure alert
    EXPECT_EQ(etkilesim_.olaylar, (std::vector<std::string>{"one", "uyari"}));
    // The alert lists the four items in this order, each on its own bullet line.
    EXPECT_TRUE(etkilesim_.uyarilar[0].bilgi.contains(
        "\n• " + q(harici / "modeller") + "\n• " + q(harici / "kataloglar") + "\n• " + q(destek) +
        "\n• " + q(moduller / "Sakvel.lrplugin") + "\n"));
    EXPECT_EQ(olaylar_, (std::vector<std::string>{"duraklat", "cik"}));
    for (const char* ad : {"modeller", "kataloglar", "Sakvel", "Sakvel.lrplugin"}) {
        EXPECT_TRUE(fs::exists(cop / ad)) << ad;
        EXPECT_TRUE(fs::exists(ev_ / ".local/share/Trash/info" / (std::string(ad) + ".trashinfo")))
            << ad;
    }
    EXPECT_FALSE(fs::exists(harici / "modeller"));
    EXPECT_FALSE(fs::exists(harici / "kataloglar"));
    EXPECT_FALSE(fs::exists(destek));
    EXPECT_FALSE(fs::exists(moduller / "Sakvel.lrplugin"));
    EXPECT_TRUE(fs::exists(harici / "baska.txt"));
    EXPECT_TRUE(fs::exists(moduller / "Baska.lrplugin/Info.lua"));
    // The link inside the catalogs folder moves with it as a link, still pointing at the same
    // target, whose file stays in place.
    EXPECT_TRUE(fs::is_symlink(cop / "kataloglar/disari"));
    EXPECT_EQ(fs::read_symlink(cop / "kataloglar/disari"), ev_ / "Disarida");
    EXPECT_TRUE(fs::exists(ev_ / "Disarida/onemli.jpg"));
    EXPECT_TRUE(fs::exists(cop / "modeller/so400m/goruntu.mlpackage/manifest.json"));
    // The settings are gone, with their file.
    EXPECT_TRUE(QSettings().allKeys().isEmpty());
    EXPECT_FALSE(QFile::exists(ayarDosyasi));

    platform::setSystem(std::move(onceki));
}

// A listed item that is itself a link (the models folder pointing elsewhere) goes to the
// Trash as the link; what it points to stays untouched.
TEST_F(KaldirmaTest, BagOlanOgeBagOlarakGider) {
    auto onceki = platform::setSystem(std::make_unique<platform::LinuxSystem>());
    const fs::path harici = ev_ / "Harici/Arsiv";
    yaz(ev_ / "Disarida/modeller/so400m/goruntu.mlpackage/manifest.json");
    fs::create_directories(harici);
    // The models entry is a link to a folder outside the storage folder.
    fs::create_symlink(ev_ / "Disarida/modeller", harici / "modeller");
    // A dangling link is listed too (it exists as an entry).
    fs::create_symlink(ev_ / "yok", harici / "kataloglar");
    // Both links are listed, the dangling one too, in the usual models-then-catalogs order.
    ASSERT_EQ(Bakim::kaldirilacaklar(q(harici)),
              (QStringList{q(harici / "modeller"), q(harici / "kataloglar")}));
    Bakim::herSeyiKaldir(etkilesim_, q(harici), duraklat_, cik_);
    const fs::path cop = ev_ / ".local/share/Trash/files";
    EXPECT_TRUE(fs::is_symlink(cop / "modeller"));
    EXPECT_FALSE(fs::exists(harici / "modeller"));
    EXPECT_TRUE(fs::exists(ev_ / "Disarida/modeller/so400m/goruntu.mlpackage/manifest.json"));
    // The Trash takes no dangling link: it stays, is named in the alert with why, and the
    // removal still ends.
    EXPECT_TRUE(fs::is_symlink(harici / "kataloglar"));
    ASSERT_EQ(etkilesim_.uyarilar.size(), 2u);
    const QString bilgi = etkilesim_.uyarilar[1].bilgi;
    // The failure line names the dangling link with the application's reason and the system's
    // detail in parentheses; the models link, which moved, must not be named.
    const QString satir = "\n• " + q(harici / "kataloglar") + ": The item could not be found (";
    EXPECT_TRUE(bilgi.contains(satir) && bilgi.endsWith(").") &&
                !bilgi.contains("\n• " + q(harici / "modeller")))
        << bilgi.toStdString();
    EXPECT_EQ(olaylar_, (std::vector<std::string>{"duraklat", "cik"}));
    platform::setSystem(std::move(onceki));
}

TEST_F(KaldirmaTest, TasinamayanUyaridaAdlanirKalanlarYineGider) {
    SahteSistem sahte;
    // Every action of the fake now fails, so each move to the Trash fails with the permission
    // reason expected below.
    sahte.sistem->actionsSucceed = false;
    const fs::path destek = ev_ / "Library/Application Support/Sakvel";
    yaz(destek / "modeller/base/x");
    yaz(destek / "baglanti.json");
    QSettings().setValue("model", "hizli");
    dilSec("en");
    Bakim::herSeyiKaldir(etkilesim_, q(destek), duraklat_, cik_);
    // Every listed item was tried, in order.
    ASSERT_EQ(sahte.sistem->trashed.size(), 2u);
    EXPECT_EQ(sahte.sistem->trashed[0], destek / "modeller");
    EXPECT_EQ(sahte.sistem->trashed[1], destek);
    ASSERT_EQ(etkilesim_.uyarilar.size(), 2u);
    EXPECT_EQ(etkilesim_.uyarilar[1].mesaj, "Some items could not be moved to the Trash");
    // Each with why, in the application's words with the system's after them.
    const QString neden = ": Sakvel does not have permission for this item (Permission denied).";
    EXPECT_EQ(etkilesim_.uyarilar[1].bilgi, "You can delete them yourself:\n• " +
                                                q(destek / "modeller") + neden + "\n• " +
                                                q(destek) + neden);
    // Pausing and quitting still happen after the failures, and the settings are still deleted.
    EXPECT_EQ(olaylar_, (std::vector<std::string>{"duraklat", "cik"}));
    EXPECT_TRUE(QSettings().allKeys().isEmpty());
}

}  // namespace
}  // namespace sakvel
