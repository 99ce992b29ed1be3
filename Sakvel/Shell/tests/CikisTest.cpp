// A quit asked for while a question or a folder panel is open, in the executable on a real
// X server (the `gui` label; .ci/run starts Xvfb with a window manager): the removal
// question, the model switch question and the storage folder's panel are opened from the
// settings window with the keys a person types (a question is answered with Esc first and
// opened again), then SIGTERM (what a desktop session's end sends) arrives, twice. The open
// window is answered as Cancel and the application ends as by its quit command: status 0, the connection file gone, the support folder (the storage
// folder here) and the settings as they were, nothing in the Trash. Skipped when no
// display is set.
#include <gtest/gtest.h>

#include <signal.h>

#include <QString>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <thread>

#include "Platform/testing/TempFolder.hpp"
#include "Platform/testing/TimeLimits.hpp"
#include "Sakvel/testing/DizinOkuma.hpp"
#include "Sakvel/testing/Dosyalar.hpp"
#include "Sakvel/testing/SakvelSureci.hpp"
#include "Sakvel/testing/XEkrani.hpp"

namespace sakvel {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test::XEkrani;

// What a quit must leave as it was: every file of the support folder and the settings. A
// store counts by every row it holds (each start records the model anew, which moves the
// record within the file).
std::map<std::string, std::string> kalici(const test::SakvelSureci& sakvel) {
    auto m = test::icindekiler(sakvel.destek());
    for (auto& [ad, icerik] : m) {
        if (!ad.ends_with(".sqlite")) continue;
        const test::DizinDurumu d = test::dizinOku(sakvel.destek() / ad, false);
        std::ostringstream satirlar;
        satirlar << d.butunluk << '\n';
        for (const auto& satir : d.sirali) {
            satirlar << satir.uuid << ' ' << satir.zaman;
            for (std::uint16_t v : satir.vektor) satirlar << ' ' << v;
            satirlar << '\n';
        }
        for (const auto& kume : {d.hatalar, d.digerleri}) {
            for (const auto& uuid : kume) satirlar << uuid << ' ';
            satirlar << '\n';
        }
        icerik = satirlar.str();
    }
    m["<ayarlar>"] = test::oku(sakvel.ev() / ".config" / "Sakvel" / "Sakvel.conf");
    return m;
}

enum class Acilan { kaldirma, modelGecisi, klasorPaneli };

struct Durum {
    const char* ad;
    Acilan acilan;
    bool ingilizce;
};

void PrintTo(const Durum& d, std::ostream* os) {
    *os << d.ad;
}

class Cikis : public ::testing::TestWithParam<Durum> {};

TEST_P(Cikis, AcikPencereVazgecSayilirVeUygulamaTemizKapanir) {
    if (std::getenv("DISPLAY") == nullptr || *std::getenv("DISPLAY") == '\0')
        GTEST_SKIP() << "no X display (the gui tests run under Xvfb from .ci/run)";
    XEkrani x;
    if (!x.hazir()) GTEST_SKIP() << "the X server has no test extension";
    const Durum& d = GetParam();

    // The home goes after the process (declared before it, so it is removed after it).
    const platform::testing::TempFolder evKlasoru;
    const fs::path& ev = evKlasoru.path();
    test::SakvelSureci sakvel(SAKVEL_BINARY_DIR "/bin/Sakvel", ev);

    // A user whose catalog is scanned to its end, with nothing left to scan.
    ASSERT_TRUE(test::taranmisKurulumHazirla(sakvel, 21)) << sakvel.gunlukSonu();
    sakvel.ayarla("dil", d.ingilizce ? "en" : "tr");

    // Started on the screen: the main window shows, and the start's preparation has time to
    // end.
    sakvel.ekranda(true);
    std::optional<xcb_window_t> ana;
    const auto ekrandaBaslat = [&] {
        if (!sakvel.baslat()) return false;
        if (!test::olanaKadarBekle(
                [&] {
                    return (ana = x.pencere(sakvel.pid(), "Sakvel", QSize(760, 520))).has_value();
                },
                platform::testing::kStateLimit))
            return false;
        std::this_thread::sleep_for(2s);
        return true;
    };
    // What a start and a quit with nothing open leave (a start writes the plug-in's
    // language file) is what the quit below must leave too.
    ASSERT_TRUE(ekrandaBaslat()) << sakvel.gunlukSonu();
    ASSERT_EQ(sakvel.durdur(), 0);
    const auto once = kalici(sakvel);
    const QVariant model = sakvel.ayar("model");
    ASSERT_FALSE(fs::exists(sakvel.destek() / "baglanti.json"));

    ASSERT_TRUE(ekrandaBaslat()) << sakvel.gunlukSonu();
    const pid_t pid = sakvel.pid();

    // Settings (Ctrl+,), then the page: → once for Model & Disk, three times for
    // Maintenance (the tab strip is one stop of the Tab key).
    const bool bakim = d.acilan == Acilan::kaldirma;
    const std::string genel = d.ingilizce ? "General" : "Genel";
    const std::string sayfa = bakim ? (d.ingilizce ? "Maintenance" : "Bakım")
                                    : (d.ingilizce ? "Model & Disk" : "Model ve disk");
    x.odakla(*ana);
    x.bas(XEkrani::kVirgul, true);
    std::optional<xcb_window_t> ayarlar;
    ASSERT_TRUE(test::olanaKadarBekle([&] { return (ayarlar = x.pencere(pid, genel)).has_value(); },
                                      platform::testing::kStateLimit))
        << "the settings window did not open";
    x.odakla(*ayarlar);
    for (int i = 0; i < (bakim ? 3 : 1); ++i) x.bas(XEkrani::kSag);
    ASSERT_TRUE(test::olanaKadarBekle([&] { return x.pencere(pid, sayfa).has_value(); },
                                      platform::testing::kStateLimit))
        << "the page " << sayfa << " was not chosen";
    const std::size_t pencereSayisi = x.pencereler(pid).size();
    // The page's buttons in order: Maintenance: Create, Check for updates, Remove…;
    // Model & Disk: Switch to…, Move….
    const int sekme = bakim ? 3 : d.acilan == Acilan::modelGecisi ? 1 : 2;
    const auto ac = [&](int sekmeler) {
        for (int i = 0; i < sekmeler; ++i) x.bas(XEkrani::kSekme);
        x.bas(XEkrani::kBosluk);
        return test::olanaKadarBekle([&] { return x.pencereler(pid).size() > pencereSayisi; },
                                     platform::testing::kStateLimit);
    };
    ASSERT_TRUE(ac(sekme)) << sayfa << ": nothing opened";
    // For the eyes: the open window over the settings window.
    std::this_thread::sleep_for(500ms);
    fs::create_directories(SAKVEL_BINARY_DIR "/ekran");
    x.resim().save(
        QString::fromStdString(std::string(SAKVEL_BINARY_DIR "/ekran/cikis-") + d.ad + ".png"));
    if (d.acilan == Acilan::klasorPaneli) {
        EXPECT_TRUE(x.pencere(pid, d.ingilizce ? "Choose a folder" : "Klasör seçin").has_value());
    }

    // Esc answers the question as Cancel; it opens again from the same button.
    if (d.acilan != Acilan::klasorPaneli) {
        x.bas(XEkrani::kEsc);
        ASSERT_TRUE(test::olanaKadarBekle([&] { return x.pencereler(pid).size() == pencereSayisi; },
                                          platform::testing::kStateLimit))
            << "Esc did not answer the question";
        // The focus is back on the button that asked.
        ASSERT_TRUE(ac(0)) << sayfa << ": the question did not open again";
    }

    // The session ends while the window is open; the signal comes twice (the stop sends
    // the second while the first quit is under way).
    ASSERT_EQ(::kill(pid, SIGTERM), 0);
    EXPECT_EQ(sakvel.durdur(), 0) << "the quit did not end the application\n"
                                  << sakvel.gunlukSonu();
    EXPECT_FALSE(fs::exists(sakvel.destek() / "baglanti.json"));
    EXPECT_FALSE(fs::exists(ev / ".local" / "share" / "Trash" / "files"));
    const auto sonra = kalici(sakvel);
    EXPECT_EQ(sonra.size(), once.size());
    for (const auto& [ad, icerik] : once) {
        const auto bulunan = sonra.find(ad);
        if (bulunan == sonra.end()) {
            ADD_FAILURE() << ad << " is gone";
        } else {
            EXPECT_TRUE(bulunan->second == icerik) << ad << " changed";
        }
    }
    EXPECT_EQ(sakvel.ayar("model"), model);
}

INSTANTIATE_TEST_SUITE_P(, Cikis,
                         ::testing::Values(Durum{"KaldirmaSorusu", Acilan::kaldirma, true},
                                           Durum{"KaldirmaSorusuTurkce", Acilan::kaldirma, false},
                                           Durum{"ModelGecisiSorusu", Acilan::modelGecisi, false},
                                           Durum{"KlasorPaneli", Acilan::klasorPaneli, true}),
                         [](const auto& bilgi) { return std::string(bilgi.param.ad); });

}  // namespace
}  // namespace sakvel
