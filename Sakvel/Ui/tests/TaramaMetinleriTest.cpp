// The scan window's computed texts, in both languages: remaining time, speed, the
// waiting-disk order and total, and the unreadable sheet's reason and advice.
#include <gtest/gtest.h>

#include <QLocale>

#include "Sakvel/Services/Dil.hpp"
#include "Sakvel/Ui/TaramaEkrani/Okunamayanlar.hpp"
#include "Sakvel/Ui/TaramaEkrani/TaramaMetinleri.hpp"
#include "Sakvel/Ui/tests/ArayuzTesti.hpp"
#include "Sakvel/testing/TestOrtami.hpp"

namespace sakvel {
namespace {

namespace TM = TaramaMetinleri;

class TaramaMetinleriTesti : public ::testing::Test {
protected:
    void SetUp() override {
        test::temizle();
        TM::saatKaynagi([] { return QDateTime(QDate(2026, 3, 1), QTime(14, 12, 0)); });
        // The C locale's short time form carries seconds ("HH:mm:ss").
        TM::yerelKaynagi([] { return QLocale::c(); });
    }
    void TearDown() override {
        TM::saatKaynagi({});
        TM::yerelKaynagi({});
    }
    void dil(const char* kod) { QSettings().setValue("dil", QString::fromLatin1(kod)); }
};

Tarayici::Ilerleme ilerleme(std::int64_t biten, std::int64_t toplam, double hiz,
                            std::int64_t bekleyen = 0) {
    Tarayici::Ilerleme p;
    p.biten = biten;
    p.toplam = toplam;
    p.hiz = hiz;
    p.bekleyen = bekleyen;
    return p;
}

TEST_F(TaramaMetinleriTesti, KalanMetni) {
    struct Satir {
        const char* dil;
        std::optional<Tarayici::Ilerleme> p;
        QString beklenen;
    };
    const Satir satirlar[] = {
        {"en", ilerleme(400, 1000, 0.5), "About 20 minutes left, finishes around 14:32"},
        {"tr", ilerleme(400, 1000, 0.5), "Yaklaşık 20 dakika kaldı, 14:32 civarı biter"},
        // 30 seconds on: hours and minutes only.
        {"en", ilerleme(970, 1000, 1.0), "Less than a minute left, finishes around 14:12"},
        {"tr", ilerleme(970, 1000, 1.0), "1 dakikadan az kaldı, 14:12 civarı biter"},
        {"en", ilerleme(0, 7200, 1.0), "About 2 h 0 min left, finishes around 16:12"},
        {"en", ilerleme(400, 1000, 0.0), "Calculating time…"},
        {"tr", ilerleme(400, 1000, -1.0), "Süre hesaplanıyor…"},
        {"en", std::nullopt, "Calculating time…"},
    };
    for (const Satir& s : satirlar) {
        dil(s.dil);
        EXPECT_EQ(TM::kalanMetni(s.p), s.beklenen) << s.dil;
    }
}

// The clock time in the short form of the system's locale, whatever the application's
// language, in hours and minutes even where that form has seconds.
TEST_F(TaramaMetinleriTesti, BitisSaatiYerelKisaBicimde) {
    struct Satir {
        QLocale yer;
        QString beklenen;
    };
    const Satir satirlar[] = {
        {QLocale::c(), "14:32"},
        {QLocale(QLocale::Turkish, QLocale::Turkey), "14:32"},
        {QLocale(QLocale::German, QLocale::Germany), "14:32"},
        {QLocale(QLocale::English, QLocale::UnitedStates), "2:32 PM"},
        {QLocale(QLocale::Finnish, QLocale::Finland), "14.32"},
        {QLocale(QLocale::French, QLocale::Canada), "14 h 32"},
    };
    for (const Satir& s : satirlar) {
        EXPECT_EQ(TM::kisaSaat(QTime(14, 32, 48, 250), s.yer), s.beklenen)
            << s.yer.name().toStdString() << ' '
            << s.yer.timeFormat(QLocale::ShortFormat).toStdString();
    }
    // The system's locale, not the application's language: an American English locale
    // writes the Turkish text's clock time in its own form.
    TM::yerelKaynagi([] { return QLocale(QLocale::English, QLocale::UnitedStates); });
    dil("tr");
    EXPECT_EQ(TM::kalanMetni(ilerleme(400, 1000, 0.5)),
              "Yaklaşık 20 dakika kaldı, 2:32 PM civarı biter");
}

TEST_F(TaramaMetinleriTesti, HizBirOndalikVeNokta) {
    for (const char* kod : {"en", "tr"}) {
        dil(kod);
        EXPECT_EQ(TM::hizMetni(0.5), "0.5");
        EXPECT_EQ(TM::hizMetni(0), "0.0");
        EXPECT_EQ(TM::hizMetni(12.349), "12.3");
        EXPECT_EQ(TM::hizMetni(1234.56), "1234.6") << "no grouping";
    }
}

// Plain order of scalar values after canonical composition: upper case before lower case,
// a decomposed "Å" (A + ring) sorts where the composed letter does, after "B".
TEST_F(TaramaMetinleriTesti, BekleyenSirasi) {
    const QString ayrik = QStringLiteral("A\u030Arhus");
    DiskSayilari diskler{{"Zeta", 1}, {"Arşiv", 1200}, {"arşiv", 3}, {"B", 2}, {ayrik, 5}};
    std::vector<QString> adlar;
    for (const auto& [ad, n] : TM::bekleyenSirasi(diskler)) adlar.push_back(ad);
    const std::vector<QString> beklenen{"Arşiv", "B", "Zeta", "arşiv", ayrik};
    // Composed Å (U+00C5) comes after every ASCII letter.
    EXPECT_EQ(adlar, beklenen);
    EXPECT_TRUE(TM::bekleyenSirasi({}).empty());
}

// Each waiting photo counted once: the disk counts, plus what this run found waiting
// beyond the photos the store already records as waiting.
TEST_F(TaramaMetinleriTesti, BekleyenToplami) {
    const DiskSayilari diskler{{"X", 2}, {"Y", 5}};
    SorunluListesi sorunlular{{"a", "/Volumes/X/a.jpg", "bekliyor", "Disk bağlı değil: X"},
                              {"b", "/Volumes/X/b.jpg", "bekliyor", "Disk bağlı değil: X"},
                              {"c", "/p/c.jpg", "hata", "Dosya bulunamadı"}};
    EXPECT_EQ(bekleyenToplami(diskler, sorunlular, std::nullopt), 7);
    EXPECT_EQ(bekleyenToplami(diskler, sorunlular, ilerleme(0, 10, 1, 2)), 7)
        << "the resumed run meets them again";
    EXPECT_EQ(bekleyenToplami(diskler, sorunlular, ilerleme(0, 10, 1, 5)), 10);
    EXPECT_EQ(bekleyenToplami({}, {}, ilerleme(0, 10, 1, 3)), 3);
}

TEST_F(TaramaMetinleriTesti, NedenVeOneri) {
    const QString bulunamadi = "Dosya bulunamadı";
    const QString okunamadi = "Dosya okunamadı ya da biçim desteklenmiyor";
    const QString disk = "Disk bağlı değil: Foto";
    struct Satir {
        const char* dil;
        QString neden;
        QString nedenMetni;
        QString oneri;
    };
    const QString bulEn =
        "The file may have moved. Locate it in Lightroom with \"Find Missing Photo\".";
    const QString bagEn = "Connect the disk; Sakvel scans it automatically.";
    const QString acEn =
        "Try opening the file in Lightroom; if it does not open, restore it from a backup.";
    const Satir satirlar[] = {
        {"en", bulunamadi, "File not found", bulEn},
        {"en", okunamadi, "File could not be read or format not supported", acEn},
        {"en", disk, "Disk not connected: Foto", bagEn},
        {"en", "Disk bağlı değil: Eski bulunamadı", "File not found", bulEn},  // test 1 wins
        {"en", "I/O error on Disk 2", "File could not be read or format not supported", bagEn},
        {"en", "Disk bağlı değil", "Disk not connected: Disk bağlı değil", bagEn},
        {"en", "disk bağlı değil: x", "File could not be read or format not supported",
         acEn},  // case
        {"tr", disk, disk, "Diski bağlayın; Sakvel kendiliğinden tarar."},
        {"tr", bulunamadi, bulunamadi,
         "Dosya taşınmış olabilir. Lightroom'da \"Eksik fotoğrafı bul\" ile yerini gösterin."},
        {"tr", okunamadi, okunamadi,
         "Dosyayı Lightroom'da açmayı deneyin; açılmıyorsa yedekten geri alın."},
    };
    for (const Satir& s : satirlar) {
        dil(s.dil);
        EXPECT_EQ(Okunamayanlar::nedenMetni(s.neden), s.nedenMetni) << s.neden.toStdString();
        EXPECT_EQ(Okunamayanlar::oneri(s.neden), s.oneri) << s.neden.toStdString();
    }
}

TEST_F(TaramaMetinleriTesti, KatalogAdi) {
    Lightroom::Katalog k;
    k.ozet.katalog = "/Users/a/Pictures/Lightroom/Arşiv 2024.lrcat";
    EXPECT_EQ(TM::katalogAdi(k), "Arşiv 2024.lrcat");
    EXPECT_EQ(TM::katalogAdi(std::nullopt), "");
}

}  // namespace
}  // namespace sakvel
