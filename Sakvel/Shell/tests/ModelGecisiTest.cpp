// A model switch that cannot download, in the executable on a real X server (the `gui`
// label; .ci/run starts Xvfb): a user who has scanned a catalog with the best model gets
// new photos, switches to the fast model from the settings window with no download server
// reachable, and presses Resume. The keys go through the X server's test extension to the
// windows of the child process, as a person types them; the settings file, the stores
// and the plug-in's requests over HTTP tell what happened. Skipped when no display is set.
#include <gtest/gtest.h>
#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <unistd.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "Platform/testing/TimeLimits.hpp"
#include "Sakvel/testing/DizinOkuma.hpp"
#include "Sakvel/testing/Istemci.hpp"
#include "Sakvel/testing/SakvelSureci.hpp"

namespace sakvel {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Waits until `kosul` holds; the limit only bounds a hang.
bool bekle(const std::function<bool()>& kosul, std::chrono::milliseconds sure) {
    const auto son = std::chrono::steady_clock::now() + sure;
    while (std::chrono::steady_clock::now() < son) {
        if (kosul()) return true;
        std::this_thread::sleep_for(100ms);
    }
    return kosul();
}

// The X server as the test's keyboard: the windows a process has mapped, their titles,
// the input focus, and key presses through the test extension.
class Klavye {
public:
    Klavye() : c_(xcb_connect(nullptr, nullptr)) {
        if (xcb_connection_has_error(c_)) return;
        kok_ = xcb_setup_roots_iterator(xcb_get_setup(c_)).data->root;
        pidAtomu_ = atom("_NET_WM_PID");
        adAtomu_ = atom("_NET_WM_NAME");
        utf8_ = atom("UTF8_STRING");
        const xcb_setup_t* kurulum = xcb_get_setup(c_);
        ilk_ = kurulum->min_keycode;
        const int adet = kurulum->max_keycode - kurulum->min_keycode + 1;
        auto* harita = xcb_get_keyboard_mapping_reply(
            c_, xcb_get_keyboard_mapping(c_, ilk_, static_cast<std::uint8_t>(adet)), nullptr);
        if (harita) {
            const xcb_keysym_t* s = xcb_get_keyboard_mapping_keysyms(harita);
            sutun_ = harita->keysyms_per_keycode;
            semboller_.assign(s, s + xcb_get_keyboard_mapping_keysyms_length(harita));
            free(harita);
        }
        const auto* uzanti = xcb_get_extension_data(c_, &xcb_test_id);
        hazir_ = uzanti && uzanti->present && !semboller_.empty();
    }
    ~Klavye() { xcb_disconnect(c_); }
    Klavye(const Klavye&) = delete;
    Klavye& operator=(const Klavye&) = delete;

    bool hazir() const { return hazir_; }

    // The viewable windows of process `pid` with their titles.
    std::vector<std::pair<xcb_window_t, std::string>> pencereler(pid_t pid) {
        std::vector<std::pair<xcb_window_t, std::string>> sonuc;
        topla(kok_, pid, sonuc);
        return sonuc;
    }
    // The one titled `ad`; with `boyut`, only one of that size.
    std::optional<xcb_window_t> pencere(pid_t pid, const std::string& ad,
                                        std::optional<std::pair<int, int>> boyut = {}) {
        for (const auto& [w, a] : pencereler(pid)) {
            if (a != ad) continue;
            if (!boyut) return w;
            auto* g = xcb_get_geometry_reply(c_, xcb_get_geometry(c_, w), nullptr);
            const bool uyar = g && g->width == boyut->first && g->height == boyut->second;
            free(g);
            if (uyar) return w;
        }
        return std::nullopt;
    }

    // Gives `w` the keyboard, as a click on it would.
    void odakla(xcb_window_t w) {
        const std::uint32_t ust = XCB_STACK_MODE_ABOVE;
        xcb_configure_window(c_, w, XCB_CONFIG_WINDOW_STACK_MODE, &ust);
        xcb_set_input_focus(c_, XCB_INPUT_FOCUS_POINTER_ROOT, w, XCB_CURRENT_TIME);
        esitle();
        std::this_thread::sleep_for(300ms);
    }

    // Presses the key of `sembol` (an X keysym), with Control held when asked.
    void bas(xcb_keysym_t sembol, bool kontrol = false) {
        const xcb_keycode_t ctrl = kod(0xffe3);  // Control_L
        const xcb_keycode_t k = kod(sembol);
        if (kontrol) tus(XCB_KEY_PRESS, ctrl);
        tus(XCB_KEY_PRESS, k);
        tus(XCB_KEY_RELEASE, k);
        if (kontrol) tus(XCB_KEY_RELEASE, ctrl);
        esitle();
        std::this_thread::sleep_for(200ms);
    }

    static constexpr xcb_keysym_t kVirgul = 0x002c, kSag = 0xff53, kSekme = 0xff09,
                                  kBosluk = 0x0020, kGiris = 0xff0d;

private:
    xcb_atom_t atom(const char* ad) {
        auto* r = xcb_intern_atom_reply(
            c_, xcb_intern_atom(c_, 0, static_cast<std::uint16_t>(std::strlen(ad)), ad), nullptr);
        const xcb_atom_t a = r ? r->atom : xcb_atom_t{XCB_ATOM_NONE};
        free(r);
        return a;
    }
    void esitle() { free(xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr)); }

    std::string ozellik(xcb_window_t w, xcb_atom_t ad, xcb_atom_t tur) {
        auto* r = xcb_get_property_reply(c_, xcb_get_property(c_, 0, w, ad, tur, 0, 1024),
                                         nullptr);
        std::string deger;
        if (r && r->type == tur && r->value_len > 0)
            deger.assign(static_cast<const char*>(xcb_get_property_value(r)),
                         static_cast<std::size_t>(xcb_get_property_value_length(r)));
        free(r);
        return deger;
    }

    void topla(xcb_window_t w, pid_t pid,
               std::vector<std::pair<xcb_window_t, std::string>>& sonuc) {
        auto* agac = xcb_query_tree_reply(c_, xcb_query_tree(c_, w), nullptr);
        if (!agac) return;
        const xcb_window_t* cocuklar = xcb_query_tree_children(agac);
        const int adet = xcb_query_tree_children_length(agac);
        for (int i = 0; i < adet; ++i) {
            const xcb_window_t p = cocuklar[i];
            const std::string kimlik = ozellik(p, pidAtomu_, XCB_ATOM_CARDINAL);
            if (kimlik.size() == 4 && *reinterpret_cast<const std::uint32_t*>(kimlik.data()) ==
                                          static_cast<std::uint32_t>(pid)) {
                auto* nitelik = xcb_get_window_attributes_reply(
                    c_, xcb_get_window_attributes(c_, p), nullptr);
                if (nitelik && nitelik->map_state == XCB_MAP_STATE_VIEWABLE)
                    sonuc.emplace_back(p, ozellik(p, adAtomu_, utf8_));
                free(nitelik);
            }
            topla(p, pid, sonuc);  // under a window manager's frame
        }
        free(agac);
    }

    xcb_keycode_t kod(xcb_keysym_t sembol) const {
        for (std::size_t i = 0; i < semboller_.size(); ++i)
            if (semboller_[i] == sembol) return static_cast<xcb_keycode_t>(ilk_ + i / sutun_);
        return 0;
    }
    void tus(std::uint8_t tur, xcb_keycode_t k) {
        xcb_test_fake_input(c_, tur, k, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    }

    xcb_connection_t* c_;
    xcb_window_t kok_ = 0;
    xcb_atom_t pidAtomu_ = 0, adAtomu_ = 0, utf8_ = 0;
    xcb_keycode_t ilk_ = 0;
    std::size_t sutun_ = 1;
    std::vector<xcb_keysym_t> semboller_;
    bool hazir_ = false;
};

std::string json(const QJsonObject& o) {
    return QJsonDocument(o).toJson(QJsonDocument::Compact).toStdString();
}

TEST(ModelGecisi, IndirilemeyenModelEskiDizinleAramayiSurdurur) {
    if (std::getenv("DISPLAY") == nullptr || *std::getenv("DISPLAY") == '\0')
        GTEST_SKIP() << "no X display (the gui tests run under Xvfb from .ci/run)";
    Klavye klavye;
    if (!klavye.hazir()) GTEST_SKIP() << "the X server has no test extension";

    const fs::path ev = fs::temp_directory_path() /
                        ("sakvel-model-gecisi-" + std::to_string(::getpid()));
    // The home goes after the process (declared before it, so it is removed after it).
    struct Sil {
        fs::path yol;
        ~Sil() {
            std::error_code hata;
            fs::remove_all(yol, hata);
        }
    } sil{ev};
    fs::remove_all(ev);
    test::SakvelSureci sakvel(SAKVEL_BINARY_DIR "/bin/Sakvel", ev);

    // The best model scans a catalog of 40 photos to its end (no screen needed for that).
    const test::OrnekKatalog ilk = test::kurulumHazirla(sakvel, 40);
    ASSERT_TRUE(sakvel.baslat()) << sakvel.gunlukSonu();
    ASSERT_TRUE(bekle(
        [&] {
            return sakvel.ayar("ilkTaramaBitti").toBool() &&
                   !sakvel.ayar("taramaSuruyordu").toBool();
        },
        platform::testing::kWorkLimit))
        << sakvel.gunlukSonu();
    EXPECT_EQ(sakvel.durdur(), 0);
    const fs::path iyi = sakvel.kataloglar() / "Ana" / "dizin.sqlite";
    const fs::path hizli = sakvel.kataloglar() / "Ana" / "dizin-base.sqlite";
    ASSERT_EQ(test::saklanan(iyi), static_cast<int>(ilk.okunabilir.size()));

    // The plug-in has written 20 more photos; no scan starts by itself.
    const test::OrnekKatalog katalog =
        test::ornekKatalogYaz(sakvel.kataloglar() / "Ana", ev / "Fotograflar", 60);
    sakvel.ayarla("otomatikTara", false);
    sakvel.ekranda(true);
    ASSERT_TRUE(sakvel.baslat()) << sakvel.gunlukSonu();
    const pid_t pid = sakvel.pid();
    std::optional<xcb_window_t> ana;
    ASSERT_TRUE(bekle(
        [&] {
            return (ana = klavye.pencere(pid, "Sakvel", {{760, 520}})).has_value();
        },
        platform::testing::kStateLimit))
        << sakvel.gunlukSonu();
    const QJsonObject once =
        test::iste(sakvel.kapi(), "/ara", QJsonObject{{"katalog", "Ana"}, {"metin", "a red car"}});
    ASSERT_FALSE(once.contains("hata")) << json(once);
    ASSERT_EQ(once.value("taranan").toInt(), static_cast<int>(ilk.okunabilir.size()));
    // The preparation of the new photos has time to end (it would be asked for again).
    std::this_thread::sleep_for(2s);

    // Settings (Ctrl+,) › Model & Disk (→ from the first tab) › "Switch to Fast…" (the
    // page's first control; the tab strip is one stop of the Tab key) › the alert's
    // default button "Switch".
    klavye.odakla(*ana);
    klavye.bas(Klavye::kVirgul, true);
    std::optional<xcb_window_t> ayarlar;
    ASSERT_TRUE(bekle([&] { return (ayarlar = klavye.pencere(pid, "General")).has_value(); },
                      platform::testing::kStateLimit))
        << "the settings window did not open";
    klavye.odakla(*ayarlar);
    klavye.bas(Klavye::kSag);
    ASSERT_TRUE(bekle([&] { return klavye.pencere(pid, "Model & Disk").has_value(); },
                      platform::testing::kStateLimit))
        << "the Model & Disk tab was not chosen";
    const std::size_t pencereSayisi = klavye.pencereler(pid).size();
    klavye.bas(Klavye::kSekme);
    klavye.bas(Klavye::kBosluk);
    ASSERT_TRUE(bekle([&] { return klavye.pencereler(pid).size() > pencereSayisi; },
                      platform::testing::kStateLimit))
        << "the switch did not ask";
    klavye.bas(Klavye::kGiris);

    // The download fails at once: the best model is the model again and the search model
    // still names a store scanned to its end.
    ASSERT_TRUE(bekle([&] { return klavye.pencereler(pid).size() == pencereSayisi; },
                      platform::testing::kStateLimit));
    ASSERT_TRUE(bekle([&] { return sakvel.ayar("model").toString() == "iyi"; },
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
        if (deneme > 0) klavye.bas(Klavye::kSekme);
        klavye.bas(Klavye::kBosluk);
        bekle(basladi, platform::testing::kStateLimit);
    }
    ASSERT_TRUE(bekle(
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
