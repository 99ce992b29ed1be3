// Maintenance on the state object: the report read from a prepared object and a fake
// machine, byte for byte; the scan state's escaped text form; the update check stored in
// `guncelleme`; the removal's pause and quit.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSettings>
#include <filesystem>
#include <fstream>

#include "Platform/System/FakeSystem.hpp"
#include "Sakvel/Services/Destek.hpp"
#include "Sakvel/Services/Dil.hpp"
#include "Sakvel/State/UygulamaBakim.hpp"
#include "Sakvel/testing/KayitliEtkilesim.hpp"
#include "Sakvel/testing/TestOrtami.hpp"
#include "Sakvel/testing/UygulamaTestKapisi.hpp"
#include "Sakvel/testing/YanitSunucusu.hpp"

namespace sakvel {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Creates any missing parent folders first. The default content "x" serves files whose presence is
// all that matters.
void yaz(const fs::path& dosya, const std::string& icerik = "x") {
    fs::create_directories(dosya.parent_path());
    std::ofstream(dosya, std::ios::binary) << icerik;
}

class UygulamaBakimTest : public ::testing::Test {
protected:
    void SetUp() override {
        test::temizle();
        ev_ = fs::path(test::ev().toStdString());
        // Cleared at each start so that a storage folder, application bundle or plug-in setting
        // left by an earlier test cannot change the report.
        fs::remove_all(ev_ / "Depo");
        fs::remove_all(ev_ / "Lightroom.app");
        fs::remove_all(ev_ / "Library/Application Support/Adobe");
        auto sahte = std::make_unique<platform::FakeSystem>();
        sistem_ = sahte.get();
        // setSystem hands back the system it replaced, which TearDown puts back.
        onceki_ = platform::setSystem(std::move(sahte));
        // A fixed clock: the report's date line and the desktop file's name both come from it. The
        // file name carries the same seconds, 1718000000.
        Bakim::saatKaynagi([] { return QDateTime::fromSecsSinceEpoch(1718000000, Qt::UTC); });
        etkilesim_ = std::make_shared<test::KayitliEtkilesim>();
        u_ = std::make_unique<Uygulama>(etkilesim_);
    }
    void TearDown() override {
        // The state object goes first, while the fake system and fixed clock it was made with are
        // still in place.
        u_.reset();
        Bakim::saatKaynagi({});
        platform::setSystem(std::move(onceki_));
    }

    fs::path ev_;
    platform::FakeSystem* sistem_ = nullptr;
    std::unique_ptr<platform::System> onceki_;
    std::shared_ptr<test::KayitliEtkilesim> etkilesim_;
    std::unique_ptr<Uygulama> u_;
};

TEST_F(UygulamaBakimTest, RaporHazirDurumdanBaytBayt) {
    // The machine.
    sistem_->version = "1.4.2";
    // Printed as "macOS: 6.1.0".
    sistem_->os = {6, 1, 0};
    sistem_->texts["machdep.cpu.brand_string"] = "AMD Ryzen 7 5800X 8-Core Processor";
    // 34359738368 is 32 × 2^30 bytes and prints as "Bellek: 32 GB". Memory is therefore divided by
    // 2^30.
    sistem_->memory = 34359738368ull;  // 32 GiB
    // Free space prints as "boş 124 GB", not 115. It is divided by 10^9 and rounded: 123.6 becomes
    // 124.
    sistem_->available = 123'600'000'000ull;
    const fs::path lr = ev_ / "Lightroom.app";
    // The report's application version line, 13.5.1, is read from this Info.plist, found through
    // the bundle id mapped below.
    yaz(lr / "Contents/Info.plist",
        "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>CFBundleShortVersionString</key>"
        "<string>13.5.1</string></dict></plist>");
    sistem_->applications["com.adobe.LightroomClassicCC7"] = lr;
    // The file only has to exist for the report to say "Eklenti açık: evet".
    yaz(fs::path(destekKlasoru().toStdString()) / "eklenti.json", "{}");

    // The state: a storage folder elsewhere with four of the five model files and three
    // entries in "kataloglar".
    const fs::path depo = ev_ / "Depo";
    u_->setKayitYeriYolu(QString::fromStdString(depo.string()));
    u_->setModel("hizli");
    u_->setKurulumBitti(true);
    // Five files are checked and only four are written. metin.mlpackage is reported as EKSİK.
    // goruntu.mlpackage counts as present because its manifest exists.
    for (const char* parca : {"goruntu.mlpackage/manifest.json", "tokenizer.json",
                              "tokenizer_config.json", "special_tokens_map.json"})
        yaz(depo / "modeller/base" / parca);
    yaz(depo / "kataloglar/A/dizin-base.sqlite");
    yaz(depo / "kataloglar/B/dizin-base.sqlite");
    // Every entry in "kataloglar" is counted, so the two folders and this hidden file give
    // "Taranmış katalog sayısı: 3".
    yaz(depo / "kataloglar/.DS_Store");
    // The quotes and the newline in the reason come out escaped on the "Tarama durumu" line.
    UygulamaTestKapisi::tarama(*u_, TaramaDurumu::duraklatildi("On \"battery\"\n"));
    // The speed 4.56 prints with one decimal as "4.6 kare/sn". The done count 10 becomes
    // "Taranmış: 10".
    UygulamaTestKapisi::ilerleme(*u_, Tarayici::Ilerleme{10, 20, 1, 2, 4.56});
    // The paused scan's window shows its progress record (10 of 20, 2 photos of this run
    // waiting, 1 of them stored as waiting before), not the last preparation's count.
    UygulamaTestKapisi::taranmisSayisi(*u_, 1234567);
    // The volumes give 3 + 4 = 7. The record adds its 2 waiting photos and removes the 1 already
    // stored as waiting, so "bekleyen disk: 8".
    UygulamaTestKapisi::bekleyenDiskler(*u_, DiskSayilari{{"Foto", 3}, {"Arsiv", 4}});
    // Rows are grouped by status and message, and the message loses its text after the colon, so
    // the waiting row counts as "Disk bağlı değil ×1".
    UygulamaTestKapisi::sorunlular(
        *u_, SorunluListesi{{"a", "/x/a.jpg", "hata", "Dosya bulunamadı"},
                            {"b", "/Volumes/Foto/b.jpg", "bekliyor", "Disk bağlı değil: Foto"}});
    Lightroom::Katalog katalog;
    katalog.klasor = QString::fromStdString((depo / "kataloglar/A").string());
    // Printed as "1500 kare (1200 asıl, 250 sanal, 50 video)".
    katalog.ozet = {"/Fotolar/Ana.lrcat", 1500, 1200, 250, 50};
    u_->setKatalog(katalog);
    u_->setTaramaHatasi(QStringLiteral("Dizin açılamadı"));

    // The expected text is identical in both languages except for the "Dil" line (%1). %2 is the
    // storage folder's display name.
    const QString beklenen = QStringLiteral(
        "Sakvel tanı raporu / diagnostic report\n"
        "Tarih: 2024-06-10T06:13:20Z\n"
        "Bu dosyayı destek@sakvel.app adresine gönderin. / Please send this file to "
        "destek@sakvel.app.\n"
        "\n"
        "Sakvel: 1.4.2\n"
        "macOS: 6.1.0\n"
        "İşlemci: AMD Ryzen 7 5800X 8-Core Processor\n"
        "Bellek: 32 GB\n"
        "Lightroom Classic: 13.5.1\n"
        "Eklenti açık: evet\n"
        "Dil: %1\n"
        "Model: hizli; model dosyaları: goruntu.mlpackage ✓, metin.mlpackage EKSİK, "
        "tokenizer.json ✓, tokenizer_config.json ✓, special_tokens_map.json ✓\n"
        "Kayıt yeri: %2, boş 124 GB\n"
        "Kurulum bitti: true, ilk tarama bitti: false\n"
        "Tarama durumu: duraklatildi(\"On \\\"battery\\\"\\n\")\n"
        "Son tarama hızı: 4.6 kare/sn\n"
        "Taranmış katalog sayısı: 3\n"
        "Açık katalogda: 1500 kare (1200 asıl, 250 sanal, 50 video)\n"
        "Taranmış: 10, bekleyen disk: 8\n"
        "Sorunlu kareler: bekliyor: Disk bağlı değil ×1; hata: Dosya bulunamadı ×1\n"
        "Son hata: Dizin açılamadı");
    for (const char* kod : {"en", "tr"}) {
        u_->diliSec(QString::fromLatin1(kod));
        const QString metin = Bakim::raporMetni(Bakim::raporBilgisi(*u_));
        EXPECT_EQ(metin.toStdString(),
                  beklenen.arg(QString::fromLatin1(kod), u_->kayitYeriAdi()).toStdString());
    }

    // The report goes to the desktop, is shown, and is mailed.
    Bakim::taniRaporu(*u_);
    const QString dosya = test::ev() + "/Desktop/Sakvel-tani-1718000000.txt";
    QFile yazilan(dosya);
    ASSERT_TRUE(yazilan.open(QIODevice::ReadOnly));
    // The file holds the text of the last language chosen, "tr".
    EXPECT_EQ(QString::fromUtf8(yazilan.readAll()),
              beklenen.arg(QStringLiteral("tr"), u_->kayitYeriAdi()));
    ASSERT_EQ(sistem_->revealed.size(), 1u);
    EXPECT_EQ(sistem_->revealed[0], fs::path(dosya.toStdString()));
    ASSERT_EQ(sistem_->opened.size(), 1u);
    // The subject is percent-encoded in the mail link.
    EXPECT_TRUE(sistem_->opened[0].starts_with("mailto:destek@sakvel.app?subject=Sakvel%20tan"));
}

// The report's outcome is published in `raporDurumu`: where the report is when no mail
// program took the message, nothing when it did; each new report clears the last one's.
TEST_F(UygulamaBakimTest, PostaAcilmayinceRaporDurumuYayimlanir) {
    u_->diliSec(QStringLiteral("en"));
    const QString dosya = test::ev() + "/Desktop/Sakvel-tani-1718000000.txt";
    int bildirim = 0;
    QObject::connect(u_.get(), &Uygulama::raporDurumuDegisti, [&] { ++bildirim; });
    // The fake system refuses to open the mail link, so the report's place is published instead.
    sistem_->urlsOpen = false;
    Bakim::taniRaporu(*u_);
    ASSERT_TRUE(u_->raporDurumu());
    EXPECT_TRUE(u_->raporDurumu()->startsWith("No mail program opened the message."));
    EXPECT_TRUE(u_->raporDurumu()->contains(dosya));
    EXPECT_TRUE(QFile::exists(dosya));
    sistem_->fileManagerShows = false;
    // Each report first clears the previous status and then sets its own, so this call notifies
    // twice.
    Bakim::taniRaporu(*u_);
    ASSERT_TRUE(u_->raporDurumu());
    EXPECT_TRUE(u_->raporDurumu()->startsWith("No mail program or file manager could be opened."));
    sistem_->urlsOpen = true;
    Bakim::taniRaporu(*u_);
    EXPECT_FALSE(u_->raporDurumu());
    EXPECT_EQ(bildirim, 4) << "set, cleared and set, cleared";
}

// The double quote, single quote, backslash, newline, carriage return and tab are escaped in the
// reason. The ü passes through unchanged.
TEST(TaramaDurumuMetni, DuraklamaNedeniKacisliYazilir) {
    struct Satir {
        TaramaDurumu durum;
        const char* beklenen;
    };
    const Satir satirlar[] = {
        {TaramaDurumu::hazirlaniyor(), "hazirlaniyor"},
        {TaramaDurumu::hazir(), "hazir"},
        {TaramaDurumu::suruyor(), "suruyor"},
        {TaramaDurumu::bitti(), "bitti"},
        {TaramaDurumu::duraklatildi("Paused"), "duraklatildi(\"Paused\")"},
        {TaramaDurumu::duraklatildi(""), "duraklatildi(\"\")"},
        {TaramaDurumu::duraklatildi("a\"b'c\\d\ne\rf\tg ü"),
         "duraklatildi(\"a\\\"b\\'c\\\\d\\ne\\rf\\tg ü\")"},
    };
    for (const auto& s : satirlar) EXPECT_EQ(s.durum.metin().toStdString(), s.beklenen);
}

TEST_F(UygulamaBakimTest, GuncellemeDenetimiGuncellemeyeYazilir) {
    test::YanitSunucusu sunucu;
    // The server answers with the newest version on the first line and its download link on the
    // second.
    sunucu.tamam("9.0\nhttps://sakvel.app/indir\n");
    sistem_->version = "1.0";
    // The check fetches surum.txt under the "modelAdresi" base, as the single request path shows.
    QSettings().setValue("modelAdresi", sunucu.adres() + "/modeller/");
    u_->diliSec("en");
    Bakim::guncellemeyiDenetle(*u_);
    // The waiting text at once, then the answer.
    EXPECT_EQ(u_->guncelleme().value_or(""), "Checking…");
    ASSERT_TRUE(test::bekle([&] { return u_->guncelleme() != "Checking…"; }));
    EXPECT_EQ(u_->guncelleme().value_or(""), "Sakvel 9.0 is available: https://sakvel.app/indir");
    EXPECT_EQ(sunucu.istekler, QStringList{"/modeller/surum.txt"});

    // Two checks in a row: the one that finishes last stays. The first waits on a silent
    // server until its time limit; the second answers at once.
    test::YanitSunucusu sessiz;
    sessiz.sessiz();
    QSettings().setValue("modelAdresi", sessiz.adres());
    // The shortened time limit makes this check fail only after the second one has answered. Its
    // failure text replaces the answer, and it comes out in Turkish, the language chosen after it
    // started.
    Bakim::guncellemeyiDenetle(*u_, test::kStallCutOff);
    QSettings().setValue("modelAdresi", sunucu.adres());
    u_->diliSec("tr");
    Bakim::guncellemeyiDenetle(*u_);
    EXPECT_EQ(u_->guncelleme().value_or(""), "Denetleniyor…");
    ASSERT_TRUE(test::bekle(
        [&] { return u_->guncelleme() == "Sakvel 9.0 çıktı: https://sakvel.app/indir"; }));
    ASSERT_TRUE(test::bekle(
        [&] { return u_->guncelleme() == "Denetlenemedi; internet bağlantınızı kontrol edin."; }));
}

TEST_F(UygulamaBakimTest, KaldirmaDuraklatirVeCikar) {
    // A file in the support folder, so that there is a folder to move to the Trash.
    yaz(fs::path(destekKlasoru().toStdString()) / "baglanti.json");
    UygulamaTestKapisi::tarama(*u_, TaramaDurumu::suruyor());
    u_->diliSec("en");

    // Cancelled: the scan runs on, nothing is asked of the Trash, no quit.
    etkilesim_->dugmeler = {1};
    bool cikti = false;
    Bakim::herSeyiKaldir(*u_, [&] { cikti = true; });
    EXPECT_EQ(u_->tarama().tur(), TaramaDurumu::Tur::suruyor);
    EXPECT_TRUE(sistem_->trashed.empty());
    EXPECT_FALSE(cikti);
    EXPECT_EQ(QSettings().value("dil").toString(), "en");

    // Confirmed: paused with the reason of the language, moved, settings gone, quit.
    Bakim::herSeyiKaldir(*u_, [&] { cikti = true; });
    // The pause reason is taken from the chosen language, "en".
    EXPECT_EQ(u_->tarama().tur(), TaramaDurumu::Tur::duraklatildi);
    EXPECT_EQ(u_->tarama().neden(), "Paused");
    EXPECT_EQ(sistem_->trashed, std::vector<fs::path>{fs::path(destekKlasoru().toStdString())});
    EXPECT_TRUE(cikti);
    // Every setting is removed, "dil" included.
    EXPECT_TRUE(QSettings().allKeys().isEmpty());
}

}  // namespace
}  // namespace sakvel
