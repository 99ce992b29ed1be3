// The start-up and its watches: what the start-up starts, one pass of the list watch
// against a table of dates and states, and mounted volumes through the fake system.
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QSettings>

#include "Platform/Model/testing/TinyModel.hpp"
#include "Platform/System/FakeSystem.hpp"
#include "Sakvel/Services/Dil.hpp"
#include "Sakvel/Services/Sunucu.hpp"
#include "Sakvel/State/Uygulama.hpp"
#include "Sakvel/State/tests/KatalogOrnegi.hpp"
#include "Sakvel/testing/Istemci.hpp"
#include "Sakvel/testing/KayitliEtkilesim.hpp"
#include "Sakvel/testing/TestOrtami.hpp"
#include "Sakvel/testing/UygulamaTestKapisi.hpp"

namespace sakvel {
namespace {

using Kapi = UygulamaTestKapisi;
using Tur = TaramaDurumu::Tur;

// Builds a catalog's folder under `Lightroom::listeler()`. The list-watch rows write their photo
// lists and preview folders there for the catalogs "A" and "B".
QString listeKlasoru(const QString& kimlik) {
    return Lightroom::listeler() + "/" + kimlik;
}

// Maps a state kind to a `TaramaDurumu` made by that kind's own factory, so the tables can name a
// state by its kind alone. The paused state always carries the same reason text. The final `return
// {}` is reached only for a value outside the listed kinds.
TaramaDurumu durum(Tur tur) {
    switch (tur) {
        case Tur::duraklatildi:
            return TaramaDurumu::duraklatildi("Duraklatıldı");
        case Tur::hazirlaniyor:
            return TaramaDurumu::hazirlaniyor();
        case Tur::hazir:
            return TaramaDurumu::hazir();
        case Tur::suruyor:
            return TaramaDurumu::suruyor();
        case Tur::bitti:
            return TaramaDurumu::bitti();
    }
    return {};
}

// Each test swaps the platform's system for a `FakeSystem` so it can mount volumes on demand.
// `hazirlan` is hooked so that every preparation the object starts only increments a counter.
class UygulamaIzlemeTest : public ::testing::Test {
protected:
    void SetUp() override {
        test::temizle();
        Dil::tercihKaynagi([] { return QStringList{"tr-TR"}; });
        auto sahte = std::make_unique<platform::FakeSystem>();
        // The raw pointer is taken before the move, because the `unique_ptr` is empty afterwards.
        // Ownership passes to the platform, and the previous system is kept to be restored.
        sahte_ = sahte.get();
        eski_ = platform::setSystem(std::move(sahte));
    }
    // The object is destroyed first, while the fake system it was built against is still
    // installed. Only then is the old system put back.
    void TearDown() override {
        u_.reset();
        platform::setSystem(std::move(eski_));
        Dil::tercihKaynagi({});
    }

    // Each call makes a new recorded interaction and a new object. Any object made earlier is
    // replaced, and its preparation hook is replaced with it.
    void yeni() {
        etkilesim_ = std::make_shared<test::KayitliEtkilesim>();
        u_ = std::make_unique<Uygulama>(etkilesim_);
        Kapi::hazirlan(*u_, [this] { ++hazirlanma_; });
    }

    platform::FakeSystem* sahte_ = nullptr;
    std::unique_ptr<platform::System> eski_;
    std::shared_ptr<test::KayitliEtkilesim> etkilesim_;
    std::unique_ptr<Uygulama> u_;
    // Preparations counted by the hook. Rows compare it with their expectation and then reset it
    // to 0, so no count carries over to the next row.
    int hazirlanma_ = 0;
};

// Two rows: a setup not yet finished with no model folder, and a finished setup with the tiny
// model written. Each row starts from a cleared environment.
TEST_F(UygulamaIzlemeTest, BaslangicHerSeyiBaslatir) {
    struct Satir {
        bool kurulumBitti;
        bool metinPaketi;
    };
    for (const Satir s : {Satir{false, false}, Satir{true, true}}) {
        SCOPED_TRACE(s.kurulumBitti);
        test::temizle();
        QSettings().setValue("kurulumBitti", s.kurulumBitti);
        if (s.metinPaketi) {
            platform::testing::writeTinyModelFolder(
                test::yol(test::ev() + "/Library/Application Support/Sakvel/modeller/so400m"));
        }
        yeni();
        u_->baslat();
        // A finished setup starts at step 6, an unfinished one at step 0.
        EXPECT_EQ(u_->adim(), s.kurulumBitti ? 6 : 0);
        EXPECT_FALSE(u_->taramaHatasi());
        // The server wrote its port, the language file is there, the list watch is armed.
        EXPECT_NE(test::baglantiKapisi(), 0);
        EXPECT_TRUE(QFileInfo::exists(Dil::ayarDosyasi()));
        EXPECT_TRUE(Kapi::listeSaatiKurulu(*u_));
        // The text encoder is preloaded only when its package is there.
        EXPECT_EQ(Kapi::istekAlanlari(*u_).metinYuklemeSayisi, s.metinPaketi ? 1 : 0);
        if (s.metinPaketi) {
            EXPECT_TRUE(
                test::bekle([&] { return Kapi::istekAlanlari(*u_).metinModeli != nullptr; }));
        }
        // The volume watch is registered: a mounted volume reaches the object.
        Kapi::bekleyenDiskler(*u_, {{"Kart", 3}});
        Kapi::tarama(*u_, TaramaDurumu::hazir());
        sahte_->mount("Kart");
        // A preparation awaited is bounded as a hang; none is looked for a short while.
        if (s.kurulumBitti) {
            EXPECT_TRUE(test::bekle([&] { return hazirlanma_ > 0; }));
        } else {
            // With the setup unfinished, the wait of 500 ms is expected to time out. Its result is
            // ignored, and the count checked next must still be 0.
            test::bekle([&] { return hazirlanma_ > 0; }, 500);
        }
        EXPECT_EQ(hazirlanma_, s.kurulumBitti ? 1 : 0);
        hazirlanma_ = 0;
        // The model check of a finished setup ends before the next round clears the folder.
        if (s.kurulumBitti) {
            // The model check runs in the background. Waiting up to `kWorkLimit` lets it end
            // before the next row clears the folder it reads.
            EXPECT_TRUE(test::bekle([&] { return u_->modelHazir() || u_->modelHatasi(); },
                                    test::kWorkLimit));
            EXPECT_TRUE(u_->modelHazir()) << u_->modelHatasi().value_or("").toStdString();
        }
    }
}

TEST_F(UygulamaIzlemeTest, ListeIzlemeninBirTuru) {
    // Every age in the table is relative to this one instant. The preparation is dated 100 s ago,
    // so a summary or preview younger than 100 s counts as a change. Example: a summary at -50 is
    // newer than a preparation at -100; a summary at -200 is not.
    const QDateTime simdi = QDateTime::currentDateTimeUtc();
    const QDateTime hazirlik = simdi.addSecs(-100);
    struct Satir {
        const char* ne;
        bool kurulumBitti = true;
        bool listeVar = true;
        bool hazirlikVar = true;
        const char* aktif = "A";    // the active catalog; "" for none
        int aSaniye = -200;         // A's summary, relative to now (the preparation: -100)
        int bSaniye = -300;         // B's summary
        int onizlemeSaniye = -300;  // A's preview folder; 0: none
        Tur tur = Tur::hazir;
        int hazirlanma = 0;
        int soru = 0;  // a new catalog handled: B undecided, so its question
        const char* kararlar = "";
    };
    // The first row takes every default: A at -200, B at -300 and previews at -300 are all older
    // than the preparation, so no preparation starts and no question is asked.
    const Satir satirlar[] = {
        {"nothing changed"},
        {"A's list changed", true, true, true, "A", -50, -300, -300, Tur::hazir, 1},
        {"A's previews changed", true, true, true, "A", -200, -300, -50, Tur::hazir, 1},
        {"no preview folder", true, true, true, "A", -200, -300, 0, Tur::hazir, 0},
        {"changed, paused", true, true, true, "A", -50, -300, -300, Tur::duraklatildi, 1},
        {"changed, finished", true, true, true, "A", -50, -300, -300, Tur::bitti, 1},
        {"changed, running", true, true, true, "A", -50, -300, -300, Tur::suruyor, 0},
        {"changed, preparing", true, true, true, "A", -50, -300, -300, Tur::hazirlaniyor, 0},
        {"setup not finished", false, true, true, "A", -50, -300, -300, Tur::hazir, 0},
        {"no photo list", true, false, true, "A", -50, -300, -300, Tur::hazir, 0},
        {"no preparation yet", true, true, false, "A", -50, -300, -300, Tur::hazir, 0},
        {"B opened after the preparation", true, true, true, "A", -200, -50, -300, Tur::hazir, 0,
         1},
        {"B opened, previews checked no more", true, true, true, "A", -200, -50, -10, Tur::hazir, 0,
         1},
        {"B opened, paused", true, true, true, "A", -200, -50, -300, Tur::duraklatildi, 0, 1},
        {"B opened while a scan runs", true, true, true, "A", -200, -50, -300, Tur::suruyor, 0, 0},
        {"B newest but older than the preparation", true, true, true, "A", -300, -200, -300,
         Tur::hazir, 0, 0},
        {"no active catalog: B's own changes count", true, true, true, "", -300, -50, -300,
         Tur::hazir, 1, 0},
        // A switched-off catalog is left alone; another one opened is still handled.
        {"changed, A switched off", true, true, true, "A", -50, -300, -50, Tur::duraklatildi, 0, 0,
         "A=0;"},
        {"changed, another catalog switched off", true, true, true, "A", -50, -300, -300,
         Tur::duraklatildi, 1, 0, "B=0;"},
        {"B opened, A switched off", true, true, true, "A", -200, -50, -300, Tur::duraklatildi, 0,
         1, "A=0;"},
        {"no active catalog, B switched off", true, true, true, "", -300, -50, -300, Tur::hazir, 0,
         0, "B=0;"},
    };
    for (const Satir& s : satirlar) {
        SCOPED_TRACE(s.ne);
        test::temizle();
        QSettings().setValue("kurulumBitti", s.kurulumBitti);
        QSettings().setValue("katalogKararlari", s.kararlar);
        if (s.listeVar) {
            test::listeYaz(listeKlasoru("A"), {test::kare("a0", 1)}, 1);
            test::listeYaz(listeKlasoru("B"), {test::kare("b0", 1)}, 1);
            test::zamaniKoy(listeKlasoru("A") + "/liste.json", simdi.addSecs(s.aSaniye));
            test::zamaniKoy(listeKlasoru("B") + "/liste.json", simdi.addSecs(s.bSaniye));
            for (const char* k : {"A", "B"}) {
                const QString onizleme = listeKlasoru(k) + "/onizleme";
                QDir().mkpath(onizleme);
                // Both preview folders start at -300. A's folder is then moved to the row's age,
                // or removed when that age is 0.
                test::zamaniKoy(onizleme, simdi.addSecs(-300));
            }
            if (s.onizlemeSaniye == 0) {
                QDir(listeKlasoru("A") + "/onizleme").removeRecursively();
            } else {
                test::zamaniKoy(listeKlasoru("A") + "/onizleme", simdi.addSecs(s.onizlemeSaniye));
            }
        }
        yeni();
        // An empty `aktif` leaves no active catalog; the first character tells the two cases
        // apart.
        if (*s.aktif) u_->setKatalog(Lightroom::liste(s.aktif));
        // Without this date, the row "no preparation yet" has nothing to compare the summaries
        // against.
        if (s.hazirlikVar) Kapi::listeTarihi(*u_, hazirlik);
        Kapi::tarama(*u_, durum(s.tur));
        etkilesim_->dugmeler = {1};
        bool bitti = false;
        // One pass of the watch is run directly. The flag set by its callback is awaited before
        // counting preparations and questions.
        Kapi::listeyiDenetle(*u_, [&bitti] { bitti = true; });
        ASSERT_TRUE(test::bekle([&] { return bitti; }));
        EXPECT_EQ(hazirlanma_, s.hazirlanma);
        // Questions are counted as the warnings the recorded interaction received.
        EXPECT_EQ(static_cast<int>(etkilesim_->uyarilar.size()), s.soru);
        hazirlanma_ = 0;
    }
}

// "Kart" has 2 waiting photos and "Arsiv" 1. Mounting a volume with no waiting photos, or one
// named "kart" in another case, is expected to start nothing.
TEST_F(UygulamaIzlemeTest, TakilanDisk) {
    struct Satir {
        const char* ne;
        bool kurulumBitti;
        const char* disk;
        Tur tur;
        int hazirlanma;
        const char* kararlar = "";
    };
    const Satir satirlar[] = {
        {"waiting photos", true, "Kart", Tur::hazir, 1},
        {"waiting photos, the catalog switched off", true, "Kart", Tur::duraklatildi, 0, "A=0;"},
        {"waiting photos, another catalog switched off", true, "Kart", Tur::duraklatildi, 1,
         "B=0;"},
        {"waiting photos, paused", true, "Kart", Tur::duraklatildi, 1},
        {"waiting photos, finished", true, "Kart", Tur::bitti, 1},
        {"waiting photos, running", true, "Kart", Tur::suruyor, 0},
        {"another volume", true, "Yedek", Tur::hazir, 0},
        {"a name differing in case", true, "kart", Tur::hazir, 0},
        {"setup not finished", false, "Kart", Tur::hazir, 0},
    };
    for (const Satir& s : satirlar) {
        SCOPED_TRACE(s.ne);
        test::temizle();
        yeni();
        // The start-up runs before the settings are written. This way a finished setup does not
        // make it check or fetch the model.
        u_->baslat();
        // Set after the start-up, which would otherwise check (and fetch) the model.
        QSettings().setValue("kurulumBitti", s.kurulumBitti);
        QSettings().setValue("katalogKararlari", s.kararlar);
        Lightroom::Katalog a;
        a.klasor = listeKlasoru("A");
        u_->setKatalog(a);
        Kapi::bekleyenDiskler(*u_, {{"Kart", 2}, {"Arsiv", 1}});
        Kapi::tarama(*u_, durum(s.tur));
        // The mount reaches the object through the event loop, so the result is awaited rather
        // than read at once.
        sahte_->mount(s.disk);
        // The mount arrives through the event loop: a preparation awaited is bounded as a
        // hang; none is looked for a short while.
        if (s.hazirlanma > 0) {
            EXPECT_TRUE(test::bekle([&] { return hazirlanma_ > 0; }));
        } else {
            test::bekle([&] { return hazirlanma_ > 0; }, 300);
        }
        EXPECT_EQ(hazirlanma_, s.hazirlanma);
        hazirlanma_ = 0;
        // Each row's object is destroyed here, while the fake system is still installed, before
        // the next row clears the environment.
        u_.reset();
    }
}

}  // namespace
}  // namespace sakvel
