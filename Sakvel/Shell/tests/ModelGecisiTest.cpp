// A model switch that cannot download, in the executable on a real X server (the `gui`
// label; .ci/run starts Xvfb): a user who has scanned a catalog with the best model gets
// new photos, switches to the fast model from the settings window with no download server
// reachable, and presses Resume. The keys go through the X server's test extension to the
// windows of the child process, as a person types them; the settings file, the stores
// and the plug-in's requests over HTTP tell what happened. Skipped when no display is set.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "Platform/testing/TempFolder.hpp"
#include "Platform/testing/TimeLimits.hpp"
#include "Sakvel/testing/DizinOkuma.hpp"
#include "Sakvel/testing/Istemci.hpp"
#include "Sakvel/testing/SakvelSureci.hpp"
#include "Sakvel/testing/XEkrani.hpp"

namespace sakvel {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

std::string json(const QJsonObject& o) {
    return QJsonDocument(o).toJson(QJsonDocument::Compact).toStdString();
}

TEST(ModelGecisi, IndirilemeyenModelEskiDizinleAramayiSurdurur) {
    if (std::getenv("DISPLAY") == nullptr || *std::getenv("DISPLAY") == '\0')
        GTEST_SKIP() << "no X display (the gui tests run under Xvfb from .ci/run)";
    test::XEkrani klavye;
    if (!klavye.hazir()) GTEST_SKIP() << "the X server has no test extension";

    // The home goes after the process (declared before it, so it is removed after it).
    const platform::testing::TempFolder evKlasoru;
    const fs::path& ev = evKlasoru.path();
    test::SakvelSureci sakvel(SAKVEL_BINARY_DIR "/bin/Sakvel", ev);

    // The best model scans a catalog of 40 photos to its end (no screen needed for that).
    const std::optional<test::OrnekKatalog> ilk = test::taranmisKurulumHazirla(sakvel, 40);
    ASSERT_TRUE(ilk) << sakvel.gunlukSonu();
    const fs::path iyi = sakvel.kataloglar() / "Ana" / "dizin.sqlite";
    const fs::path hizli = sakvel.kataloglar() / "Ana" / "dizin-base.sqlite";
    ASSERT_EQ(test::saklanan(iyi), static_cast<int>(ilk->okunabilir.size()));

    // The plug-in has written 20 more photos; no scan starts by itself.
    const test::OrnekKatalog katalog =
        test::ornekKatalogYaz(sakvel.kataloglar() / "Ana", ev / "Fotograflar", 60);
    sakvel.ayarla("otomatikTara", false);
    sakvel.ekranda(true);
    ASSERT_TRUE(sakvel.baslat()) << sakvel.gunlukSonu();
    const pid_t pid = sakvel.pid();
    std::optional<xcb_window_t> ana;
    ASSERT_TRUE(test::olanaKadarBekle(
        [&] { return (ana = klavye.pencere(pid, "Sakvel", QSize(760, 520))).has_value(); },
        platform::testing::kStateLimit))
        << sakvel.gunlukSonu();
    const QJsonObject once =
        test::iste(sakvel.kapi(), "/ara", QJsonObject{{"katalog", "Ana"}, {"metin", "a red car"}});
    ASSERT_FALSE(once.contains("hata")) << json(once);
    ASSERT_EQ(once.value("taranan").toInt(), static_cast<int>(ilk->okunabilir.size()));
    // The preparation of the new photos has time to end (it would be asked for again).
    std::this_thread::sleep_for(2s);

    // Settings (Ctrl+,) › Model & Disk (→ from the first tab) › "Switch to Fast…" (the
    // page's first control; the tab strip is one stop of the Tab key) › the alert's
    // default button "Switch".
    klavye.odakla(*ana);
    klavye.bas(test::XEkrani::kVirgul, true);
    std::optional<xcb_window_t> ayarlar;
    ASSERT_TRUE(test::olanaKadarBekle(
        [&] { return (ayarlar = klavye.pencere(pid, "General")).has_value(); },
        platform::testing::kStateLimit))
        << "the settings window did not open";
    klavye.odakla(*ayarlar);
    klavye.bas(test::XEkrani::kSag);
    ASSERT_TRUE(
        test::olanaKadarBekle([&] { return klavye.pencere(pid, "Model & Disk").has_value(); },
                              platform::testing::kStateLimit))
        << "the Model & Disk tab was not chosen";
    const std::size_t pencereSayisi = klavye.pencereler(pid).size();
    klavye.bas(test::XEkrani::kSekme);
    klavye.bas(test::XEkrani::kBosluk);
    ASSERT_TRUE(test::olanaKadarBekle([&] { return klavye.pencereler(pid).size() > pencereSayisi; },
                                      platform::testing::kStateLimit))
        << "the switch did not ask";
    klavye.bas(test::XEkrani::kGiris);

    // The download fails at once: the best model is the model again and the search model
    // still names a store scanned to its end.
    ASSERT_TRUE(
        test::olanaKadarBekle([&] { return klavye.pencereler(pid).size() == pencereSayisi; },
                              platform::testing::kStateLimit));
    ASSERT_TRUE(test::olanaKadarBekle([&] { return sakvel.ayar("model").toString() == "iyi"; },
                                      platform::testing::kStateLimit))
        << "model: " << sakvel.ayar("model").toString().toStdString();
    EXPECT_NE(sakvel.ayar("aramaModeli").toString(), "base");
    EXPECT_EQ(test::iste(sakvel.kapi(), "/ara",
                         QJsonObject{{"katalog", "Ana"}, {"metin", "a red car"}}),
              once);

    // Resume, the scan window's one button (focused when the main window is active),
    // scans the new photos into the best model's store.
    klavye.odakla(*ana);
    const int hedef = static_cast<int>(katalog.okunabilir.size());
    const auto basladi = [&] {
        return sakvel.ayar("taramaSuruyordu").toBool() || test::saklanan(iyi) == hedef;
    };
    // A press is tried again only when the scan has not started within the bound on a
    // hang: a press that was taken but is slow to start the scan on a loaded machine must
    // not be followed by a second one, which would pause it again.
    for (int deneme = 0; deneme < 3 && !basladi(); ++deneme) {
        if (deneme > 0) klavye.bas(test::XEkrani::kSekme);
        klavye.bas(test::XEkrani::kBosluk);
        test::olanaKadarBekle(basladi, platform::testing::kStateLimit);
    }
    ASSERT_TRUE(test::olanaKadarBekle(
        [&] { return test::saklanan(iyi) == hedef && !sakvel.ayar("taramaSuruyordu").toBool(); },
        platform::testing::kWorkLimit))
        << "stored " << test::saklanan(iyi) << " of " << hedef << "\n"
        << sakvel.gunlukSonu();
    EXPECT_FALSE(fs::exists(hizli));
    EXPECT_EQ(sakvel.ayar("model").toString(), "iyi");
    EXPECT_NE(sakvel.ayar("aramaModeli").toString(), "base");
    const QJsonObject sonra =
        test::iste(sakvel.kapi(), "/ara", QJsonObject{{"katalog", "Ana"}, {"metin", "a red car"}});
    EXPECT_FALSE(sonra.contains("hata")) << json(sonra);
    EXPECT_FALSE(sonra.value("sonuc").toArray().isEmpty()) << json(sonra);

    EXPECT_EQ(sakvel.durdur(), 0);
}

}  // namespace
}  // namespace sakvel
