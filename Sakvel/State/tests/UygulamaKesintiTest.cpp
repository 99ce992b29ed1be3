// A relaunch after a crash or a kill, as the state object meets it: the scan of catalog
// "A" is remembered as running, and the catalog's store is held by another program when
// the preparation opens it (the first connection after a kill recovers the log under an
// exclusive lock; here a child process holds that lock for as long as the test says).
// The preparation tries again by itself while the scan is remembered, says what it waits
// for, and shows a readable error with a working "Try again" when the lock stays.
#include <gtest/gtest.h>

#include <QObject>
#include <QTimer>
#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "Sakvel/State/Uygulama.hpp"
#include "Sakvel/State/tests/TaramaOrtami.hpp"
#include "Sakvel/testing/TestOrtami.hpp"
#include "Sakvel/testing/UygulamaTestKapisi.hpp"
#include "SakvelCore/testing/KurtarmaKilidi.hpp"

namespace sakvel {
namespace {

using Kapi = UygulamaTestKapisi;
using Tur = TaramaDurumu::Tur;
using std::chrono::milliseconds;
using test::Foto;

class UygulamaKesintiTest : public test::TaramaOrtami {
protected:
    // The home of a user whose scan of "A" ran when the application was killed (or, with
    // `suruyordu` false, who had not started it): setup finished, `fotograf` readable
    // photos of which the first `biten` are stored.
    void kesilmisTarama(int fotograf, int biten, bool suruyordu) {
        std::vector<Foto> fotolar;
        for (int i = 0; i < fotograf; ++i)
            fotolar.push_back({"k" + std::to_string(i), jpeg("k" + std::to_string(i))});
        katalogYaz("A", fotolar);
        Dizin dizin(dizinYolu("A"), "so400m");
        std::vector<std::pair<Kare, Dizin::Sonuc>> satirlar;
        for (int i = 0; i < biten; ++i)
            satirlar.emplace_back(kare(fotolar[static_cast<std::size_t>(i)]),
                                  Dizin::Sonuc::tamam({1, 0}));
        dizin.yaz(satirlar);
        QSettings().setValue("kurulumBitti", true);
        QSettings().setValue("aktifKatalog", "A");
        QSettings().setValue("taramaSuruyordu", suruyordu);
    }

    // A state object whose store openings wait `bekleme` for a lock, whose pauses before
    // another attempt are noted in `aralar` and run at once, and whose published waits and
    // errors are noted in `beklemeler` and `hatalar`.
    Uygulama* nesne(milliseconds bekleme) {
        Uygulama* u = yeniNesne();
        Kapi::dizinBeklemesi(*u, bekleme);
        Kapi::zamanlayici(*u, [this, u](milliseconds sure, std::function<void()> is) {
            aralar.push_back(sure);
            QTimer::singleShot(0, u, std::move(is));
        });
        QObject::connect(u, &Uygulama::hazirlikBeklemesiDegisti, [this, u] {
            beklemeler.push_back(metin(u->hazirlikBeklemesi()));
        });
        QObject::connect(u, &Uygulama::taramaHatasiDegisti, [this, u] {
            if (u->taramaHatasi()) hatalar.push_back(u->taramaHatasi()->toStdString());
        });
        return u;
    }

    static std::string metin(const std::optional<HazirlikBeklemesi>& b) {
        if (!b) return "yok";
        if (b->neden == HazirlikBeklemesi::Neden::model) return "model";
        return "dizin " + std::to_string(b->deneme) + "/" + std::to_string(b->enCok);
    }

    // Until the scan group is idle with a finished scan or with an error shown.
    static void sonucuBekle(Uygulama& u) {
        ASSERT_TRUE(test::bekle(
            [&] {
                return Kapi::bosta(u) &&
                       (u.taramaHatasi() || u.tarama().tur() == Tur::bitti ||
                        u.tarama().tur() == Tur::hazir);
            },
            test::kWorkLimit));
    }

    std::vector<milliseconds> aralar;
    std::vector<std::string> beklemeler;
    std::vector<std::string> hatalar;
};

// The lock outlasts the first opening's wait and goes before the second attempt: the
// preparation tries again after a second, the window meanwhile says what it waits for,
// and the remembered scan goes on to its end with no error ever shown.
TEST_F(UygulamaKesintiTest, KilitliDizinKendiligindenYenidenDenenirVeTaramaSurer) {
    kesilmisTarama(6, 2, true);
    Uygulama& u = *nesne(milliseconds(200));
    test::KurtarmaKilidi kilit(dizinYolu("A"));
    // The other program is done as soon as the first attempt has failed.
    QObject::connect(&u, &Uygulama::hazirlikBeklemesiDegisti, [&] { kilit.birak(); });

    u.taramayaHazirlan();
    sonucuBekle(u);
    EXPECT_EQ(hatalar, std::vector<std::string>{});
    EXPECT_EQ(beklemeler, (std::vector<std::string>{"dizin 2/5", "yok"}));
    EXPECT_EQ(aralar, std::vector<milliseconds>{std::chrono::seconds(1)});
    EXPECT_EQ(u.tarama().tur(), Tur::bitti);
    EXPECT_FALSE(u.taramaSuruyordu());
    EXPECT_TRUE(u.ilkTaramaBitti());
    EXPECT_EQ(Dizin(dizinYolu("A"), "so400m").bitenler().size(), 6u);
}

// The lock stays: while a scan is remembered, five attempts with doubling pauses, then
// the error face's text says who holds the store and what to do; without a remembered
// scan, the first failure is shown. Nothing starts meanwhile and nothing is lost; once
// the other program lets go, "Try again" (as the error face does it) prepares the scan,
// and a remembered scan goes on to its end.
TEST_F(UygulamaKesintiTest, KalanKilitOkunurHataVerirYenidenDeneCalisir) {
    struct Durum {
        const char* ad;
        bool suruyordu;
        std::vector<std::string> beklemeler;
        std::vector<milliseconds> aralar;
        Tur sonra;  // after "Try again"
    };
    using std::chrono::seconds;
    const Durum durumlar[] = {
        {"tarama suruyordu",
         true,
         {"dizin 2/5", "dizin 3/5", "dizin 4/5", "dizin 5/5", "yok"},
         {seconds(1), seconds(2), seconds(4), seconds(8)},
         Tur::bitti},
        {"tarama baslamamisti", false, {}, {}, Tur::hazir},
    };
    for (const Durum& d : durumlar) {
        SCOPED_TRACE(d.ad);
        temizle();
        aralar.clear();
        beklemeler.clear();
        hatalar.clear();
        kesilmisTarama(4, 1, d.suruyordu);
        Uygulama& u = *nesne(milliseconds(100));
        auto kilit = std::make_unique<test::KurtarmaKilidi>(dizinYolu("A"));

        u.taramayaHazirlan();
        sonucuBekle(u);
        EXPECT_EQ(beklemeler, d.beklemeler);
        EXPECT_EQ(aralar, d.aralar);
        EXPECT_EQ(hatalar,
                  std::vector<std::string>{
                      "Bu kataloğun arama dizinini başka bir program kullanıyor. O programı "
                      "kapatıp \"Yeniden dene\"ye basın. (Dizin komut: database is locked)"});
        EXPECT_EQ(u.tarama().tur(), Tur::hazirlaniyor);
        EXPECT_EQ(u.taramaSuruyordu(), d.suruyordu);
        EXPECT_FALSE(u.hazirlikBeklemesi());

        kilit.reset();
        beklemeler.clear();
        u.setTaramaHatasi(std::nullopt);
        u.taramayaHazirlan();
        sonucuBekle(u);
        EXPECT_FALSE(u.taramaHatasi());
        EXPECT_EQ(beklemeler, std::vector<std::string>{});
        EXPECT_EQ(u.tarama().tur(), d.sonra);
        EXPECT_EQ(Dizin(dizinYolu("A"), "so400m").bitenler().size(), d.suruyordu ? 4u : 1u);
    }
}

}  // namespace
}  // namespace sakvel
