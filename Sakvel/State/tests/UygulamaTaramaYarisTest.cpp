// Races between the main thread and a scan's or a preparation's background work: a
// Resume right after a Pause, a preparation started while a scan ends, and the battery
// wait meeting a pause and a start made meanwhile. Also run under ThreadSanitizer.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <atomic>
#include <random>

#include "Sakvel/State/tests/TaramaOrtami.hpp"

namespace sakvel {
namespace {

using Kapi = UygulamaTestKapisi;
using Tur = TaramaDurumu::Tur;
using test::Foto;

class UygulamaTaramaYarisTest : public test::TaramaOrtami {
protected:
    // A list of a few real photos and many missing ones (failures are tried again by
    // every scan, so every scan has work).
    QString katalog(const QString& kimlik, int eksikSayisi) {
        std::vector<Foto> fotolar;
        for (int i = 0; i < 3; ++i) {
            const std::string ad = kimlik.toStdString() + "-j" + std::to_string(i);
            fotolar.push_back({ad, jpeg(ad)});
        }
        for (int i = 0; i < eksikSayisi; ++i) {
            const std::string ad = kimlik.toStdString() + "-e" + std::to_string(i);
            fotolar.push_back({ad, eksik(ad)});
        }
        return katalogYaz(kimlik, fotolar);
    }

    // Runs the event loop for up to `mikro` microseconds.
    static void biraz(int mikro) {
        QElapsedTimer t;
        t.start();
        do {
            QCoreApplication::processEvents(QEventLoop::AllEvents);
        } while (t.nsecsElapsed() < static_cast<qint64>(mikro) * 1000);
    }
};

// Pause then Resume within a millisecond, 100 times: never two scans at once (one
// keep-awake activity at most, no busy store), and the last Resume scans to the end.
TEST_F(UygulamaTaramaYarisTest, DuraklatVeHemenSurdur) {
    katalog("A", 150);
    auto u = yeni();
    hazirlaVeBekle(*u);
    std::mt19937 rastgele(7);
    int enFazla = 0;
    QObject::connect(u.get(), &Uygulama::degisti, u.get(),
                     [&] { enFazla = std::max(enFazla, sistem().activeKeepAwakes()); });
    for (int i = 0; i < 100; ++i) {
        u->taramayiBaslat();
        biraz(static_cast<int>(rastgele() % 1000));
        u->duraklat("Duraklatıldı");
        EXPECT_EQ(u->tarama().neden(), "Duraklatıldı");
        EXPECT_FALSE(u->taramaSuruyordu());
        u->taramayiBaslat();
        EXPECT_EQ(u->tarama().tur(), Tur::suruyor);
        biraz(static_cast<int>(rastgele() % 1000));
        enFazla = std::max(enFazla, sistem().activeKeepAwakes());
        u->duraklat("Duraklatıldı");
        u->taramayiBaslat();
        ASSERT_FALSE(u->taramaHatasi()) << u->taramaHatasi()->toStdString();
    }
    bitmesiniBekle(*u);
    EXPECT_LE(enFazla, 1);
    EXPECT_FALSE(u->taramaHatasi());
    EXPECT_EQ(u->tarama().tur(), Tur::bitti);
    EXPECT_EQ(u->taranmisSayisi(), 3);
    EXPECT_EQ(u->sorunlular().size(), 150u);
    EXPECT_EQ(sistem().activeKeepAwakes(), 0);
}

// A preparation of another catalog started while a scan ends: the ended scan's rows
// and unreadable file stay with its own catalog, the new catalog's store is never
// busy, and the new catalog is scanned (the scan was running, so it goes on there).
TEST_F(UygulamaTaramaYarisTest, TaramaBiterkenBaskaKatalogHazirlanir) {
    const QString a = katalog("A", 40);
    const QString b = katalog("B", 10);
    std::mt19937 rastgele(11);
    for (int i = 0; i < 20; ++i) {
        SCOPED_TRACE(i);
        auto u = yeni();
        u->setKatalog(Lightroom::liste("A"));
        hazirlaVeBekle(*u);
        ASSERT_EQ(u->aktifKatalog(), "A");
        u->taramayiBaslat();
        biraz(static_cast<int>(rastgele() % 3000));
        u->setKatalog(Lightroom::liste("B"));
        u->taramayaHazirlan();
        bitmesiniBekle(*u);
        ASSERT_FALSE(u->taramaHatasi()) << u->taramaHatasi()->toStdString();
        EXPECT_EQ(u->aktifKatalog(), "B");
        EXPECT_EQ(u->tarama().tur(), Tur::bitti);
        ASSERT_EQ(u->sorunlular().size(), 10u);
        EXPECT_TRUE(u->sorunlular().front().uuid.starts_with("B-"));
        const QByteArray dosyaA = oku(a + "/okunamayanlar.json");
        EXPECT_TRUE(dosyaA == "<yok>" || !dosyaA.contains("\"B-")) << dosyaA.toStdString();
        EXPECT_TRUE(oku(b + "/okunamayanlar.json").contains("\"B-e9\""));
        EXPECT_FALSE(oku(b + "/okunamayanlar.json").contains("\"A-"));
        EXPECT_EQ(sistem().activeKeepAwakes(), 0);
    }
}

// Preparations asked for in a row: the running one's result is dropped, only the newest
// waiting one runs and publishes, and the dropped one's new store is closed before the
// next opens it (no busy store).
TEST_F(UygulamaTaramaYarisTest, ArdArdaHazirliklar) {
    for (int i = 0; i < 10; ++i) {
        SCOPED_TRACE(i);
        const QString kimlik = QStringLiteral("Y%1").arg(i);
        katalog(kimlik, 5);
        auto u = yeni();
        std::atomic<int> hazirliklar{0};
        Kapi::olcumGozlemi(*u, [&](std::size_t, std::size_t) { ++hazirliklar; });
        u->setKatalog(Lightroom::liste(kimlik));
        for (int j = 0; j < 3; ++j) u->taramayaHazirlan();
        bitmesiniBekle(*u);
        ASSERT_FALSE(u->taramaHatasi()) << u->taramaHatasi()->toStdString();
        EXPECT_EQ(hazirliklar.load(), 2);
        EXPECT_EQ(u->tarama().tur(), Tur::hazir);
        EXPECT_EQ(u->taranacak(), 8);
    }
}

// The battery wait resumes only its own pause: a pause and a start made meanwhile
// (by the user, a model switch or a storage move) are never undone or doubled.
TEST_F(UygulamaTaramaYarisTest, PilBeklemesiAradakiDuraklatmayiGorur) {
    katalog("A", 5);
    sistem().setPower(std::string(platform::kBatteryPower));
    auto u = yeni();
    std::vector<std::function<void()>> zamanlayicilar;
    Kapi::zamanlayici(*u, [&](std::chrono::milliseconds, std::function<void()> is) {
        zamanlayicilar.push_back(std::move(is));
    });
    hazirlaVeBekle(*u);
    u->taramayiBaslat();
    bitmesiniBekle(*u);
    ASSERT_EQ(u->tarama().neden(), "Pil gücünde; prize takınca sürer");
    ASSERT_EQ(zamanlayicilar.size(), 1u);

    // Paused by the user, started again by the user (still on battery, with the
    // setting off now, so the scan runs to its end), then mains power: the old wait
    // starts nothing.
    u->duraklat("Duraklatıldı");
    u->setPildeDuraklat(false);
    u->taramayiBaslat();
    bitmesiniBekle(*u);
    ASSERT_EQ(u->tarama().tur(), Tur::bitti);
    const std::size_t taramalar = uykuNedenleri().size();
    sistem().setPower(std::string(platform::kAcPower));
    for (auto& is : std::exchange(zamanlayicilar, {})) is();
    bitmesiniBekle(*u);
    EXPECT_EQ(uykuNedenleri().size(), taramalar);
    EXPECT_EQ(u->tarama().tur(), Tur::bitti);
    EXPECT_TRUE(zamanlayicilar.empty());
}

}  // namespace
}  // namespace sakvel

#if defined(__SANITIZE_THREAD__)
// libvips, GLib, the decoders libvips runs on its own worker threads and Qt are not
// built for ThreadSanitizer and synchronise through futexes it cannot see; what they do
// inside is theirs. Calls made from them are not checked; every line of ours still is
// (the scans hand their results over under a plain mutex for that reason).
extern "C" const char* __tsan_default_suppressions() {
    return "called_from_lib:libglib-2.0.so.0\ncalled_from_lib:libvips.so.42\n"
           "called_from_lib:libgobject-2.0.so.0\ncalled_from_lib:libjpeg.so.62\n"
           "called_from_lib:libexif.so.12\ncalled_from_lib:liblcms2.so.2\n"
           "called_from_lib:liborc-0.4.so\ncalled_from_lib:libpng16.so\n"
           "called_from_lib:libgio-2.0.so\ncalled_from_lib:libQt6Core.so.6\n";
}
#endif
