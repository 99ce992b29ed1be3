/*
 * Drives an X server for GUI tests over its own xcb connection. The constructor reads the first
 * screen's root and size, interns the atoms for process ids and UTF-8 titles, and copies the
 * keyboard map. Windows are found either by walking the window tree (pencereler, pencere) or
 * through the window manager's client list (yonetilen), matching the _NET_WM_PID and _NET_WM_NAME
 * values read by ozellik. State checks read root or window properties through sayilar. Actions
 * either fake keys through the test extension or send client messages to the root for the window
 * manager, and each action ends with a server round trip.
 */
#include "Sakvel/testing/XEkrani.hpp"

#include <xcb/xtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace sakvel::test {

using namespace std::chrono_literals;

// An empty name passes nullptr, so xcb falls back to DISPLAY. On a failed connection the
// constructor returns early, leaving kok_ at 0 and hazir_ false; the destructor disconnects either
// way.
XEkrani::XEkrani(const std::string& ekran)
    : c_(xcb_connect(ekran.empty() ? nullptr : ekran.c_str(), nullptr)) {
    if (xcb_connection_has_error(c_)) return;
    const xcb_setup_t* kurulum = xcb_get_setup(c_);
    const xcb_screen_t* ilkEkran = xcb_setup_roots_iterator(kurulum).data;
    kok_ = ilkEkran->root;
    boyut_ = QSize(ilkEkran->width_in_pixels, ilkEkran->height_in_pixels);
    pidAtomu_ = atom("_NET_WM_PID");
    adAtomu_ = atom("_NET_WM_NAME");
    utf8_ = atom("UTF8_STRING");
    ilk_ = kurulum->min_keycode;
    // The number of keycodes the server uses. For example, min 8 and max 255 give 248 codes, each
    // with sutun_ keysyms.
    const int adet = kurulum->max_keycode - kurulum->min_keycode + 1;
    auto* harita = xcb_get_keyboard_mapping_reply(
        c_, xcb_get_keyboard_mapping(c_, ilk_, static_cast<std::uint8_t>(adet)), nullptr);
    if (harita) {
        const xcb_keysym_t* s = xcb_get_keyboard_mapping_keysyms(harita);
        // The map is a flat table: the keysym in column j of keycode c sits at index (c - ilk_) *
        // sutun_ + j, and kod inverts this.
        sutun_ = harita->keysyms_per_keycode;
        semboller_.assign(s, s + xcb_get_keyboard_mapping_keysyms_length(harita));
        free(harita);
    }
    const auto* uzanti = xcb_get_extension_data(c_, &xcb_test_id);
    // Key presses need both the test extension and a keyboard map; the window queries work without
    // them.
    hazir_ = uzanti && uzanti->present && !semboller_.empty();
}

XEkrani::~XEkrani() {
    xcb_disconnect(c_);
}

// The window manager announces itself by setting _NET_SUPPORTING_WM_CHECK on the root. The kok_
// test covers a failed connection.
bool XEkrani::pencereYoneticisiVar() {
    return kok_ != 0 && !sayilar(kok_, "_NET_SUPPORTING_WM_CHECK").empty();
}

std::vector<std::pair<xcb_window_t, std::string>> XEkrani::pencereler(pid_t pid) {
    std::vector<std::pair<xcb_window_t, std::string>> sonuc;
    topla(kok_, pid, sonuc);
    return sonuc;
}

// Returns the first match in tree order. The size is compared with the client window's own
// geometry, not with its frame.
std::optional<xcb_window_t> XEkrani::pencere(pid_t pid, const std::string& ad,
                                             std::optional<QSize> boyut) {
    for (const auto& [w, a] : pencereler(pid)) {
        if (a != ad) continue;
        if (!boyut) return w;
        auto* g = xcb_get_geometry_reply(c_, xcb_get_geometry(c_, w), nullptr);
        const bool uyar = g && g->width == boyut->width() && g->height == boyut->height();
        free(g);
        if (uyar) return w;
    }
    return std::nullopt;
}

// Only windows in the client list are examined. A _NET_WM_PID that is not exactly 4 bytes counts
// as owner 0.
std::optional<xcb_window_t> XEkrani::yonetilen(pid_t pid, const std::string& ad) {
    for (const xcb_window_t w : sayilar(kok_, "_NET_CLIENT_LIST")) {
        const std::string kimlik = ozellik(w, pidAtomu_, XCB_ATOM_CARDINAL);
        std::uint32_t sahip = 0;
        if (kimlik.size() == sizeof sahip) std::memcpy(&sahip, kimlik.data(), sizeof sahip);
        if (sahip == static_cast<std::uint32_t>(pid) && ozellik(w, adAtomu_, utf8_) == ad) return w;
    }
    return std::nullopt;
}

// Climbs at most 16 parents and stops at the child of the root, so the x and y are screen
// coordinates. The border is added on both sides, so a width of 800 with a border of 1 gives 802.
QRect XEkrani::yer(xcb_window_t w) {
    // The window's ancestor just under the root: the window manager's frame.
    xcb_window_t ust = w;
    for (int derinlik = 0; derinlik < 16; ++derinlik) {
        auto* agac = xcb_query_tree_reply(c_, xcb_query_tree(c_, ust), nullptr);
        if (!agac) return {};
        const xcb_window_t ebeveyn = agac->parent;
        free(agac);
        if (ebeveyn == kok_ || ebeveyn == XCB_WINDOW_NONE) break;
        ust = ebeveyn;
    }
    auto* g = xcb_get_geometry_reply(c_, xcb_get_geometry(c_, ust), nullptr);
    if (!g) return {};
    const QRect sonuc(g->x, g->y, g->width + 2 * g->border_width, g->height + 2 * g->border_width);
    free(g);
    return sonuc;
}

// _NET_WORKAREA holds x, y, width and height per desktop; the first four values are used.
QRect XEkrani::calismaAlani() {
    const std::vector<std::uint32_t> alan = sayilar(kok_, "_NET_WORKAREA");
    if (alan.size() >= 4)
        return QRect(static_cast<int>(alan[0]), static_cast<int>(alan[1]),
                     static_cast<int>(alan[2]), static_cast<int>(alan[3]));
    return QRect(QPoint(0, 0), boyut_);
}

QSize XEkrani::ekranBoyutu() const {
    return boyut_;
}

// Reads every plane of the root window. Only a depth-24 reply of exactly 4 bytes per pixel is
// converted; for 1920x1080 that is 8294400 bytes. Any other reply gives a null image. The copy()
// is needed because the reply's memory is freed below.
QImage XEkrani::resim() {
    auto* r = xcb_get_image_reply(c_,
                                  xcb_get_image(c_, XCB_IMAGE_FORMAT_Z_PIXMAP, kok_, 0, 0,
                                                static_cast<std::uint16_t>(boyut_.width()),
                                                static_cast<std::uint16_t>(boyut_.height()), ~0u),
                                  nullptr);
    if (!r) return {};
    QImage sonuc;
    // A 24-bit screen comes as 32 bits a pixel, blue first: Qt's RGB32 on this machine.
    if (r->depth == 24 && xcb_get_image_data_length(r) == boyut_.width() * boyut_.height() * 4)
        sonuc = QImage(xcb_get_image_data(r), boyut_.width(), boyut_.height(), QImage::Format_RGB32)
                    .copy();
    free(r);
    return sonuc;
}

// Raises the window first, then focuses it. The round trip makes sure both requests were handled,
// and the sleep gives the window manager and the application time to react.
void XEkrani::odakla(xcb_window_t w) {
    const std::uint32_t ust = XCB_STACK_MODE_ABOVE;
    xcb_configure_window(c_, w, XCB_CONFIG_WINDOW_STACK_MODE, &ust);
    xcb_set_input_focus(c_, XCB_INPUT_FOCUS_POINTER_ROOT, w, XCB_CURRENT_TIME);
    esitle();
    std::this_thread::sleep_for(300ms);
}

// Control is pressed before the key and released after it, so the key arrives as Ctrl+key.
void XEkrani::bas(xcb_keysym_t sembol, bool kontrol) {
    const xcb_keycode_t ctrl = kod(0xffe3);  // Control_L
    const xcb_keycode_t k = kod(sembol);
    if (kontrol) tus(XCB_KEY_PRESS, ctrl);
    tus(XCB_KEY_PRESS, k);
    tus(XCB_KEY_RELEASE, k);
    if (kontrol) tus(XCB_KEY_RELEASE, ctrl);
    esitle();
    std::this_thread::sleep_for(200ms);
}

void XEkrani::tasi(xcb_window_t w, QPoint yeri) {
    // _NET_MOVERESIZE_WINDOW with x and y given, from a pager (source 2): the window
    // manager treats it as the user's own move.
    istek(w, "_NET_MOVERESIZE_WINDOW",
          {(1u << 8) | (1u << 9) | (2u << 12), static_cast<std::uint32_t>(yeri.x()),
           static_cast<std::uint32_t>(yeri.y()), 0, 0});
}

// Source 2 is the same pager source that tasi uses.
void XEkrani::kapat(xcb_window_t w) {
    istek(w, "_NET_CLOSE_WINDOW", {XCB_CURRENT_TIME, 2, 0, 0, 0});
}

// Asks for state 3, the same WM_STATE value that kucuk looks for.
void XEkrani::kucult(xcb_window_t w) {
    istek(w, "WM_CHANGE_STATE", {3, 0, 0, 0, 0});
}

bool XEkrani::eslenmis(xcb_window_t w) {
    auto* r = xcb_get_window_attributes_reply(c_, xcb_get_window_attributes(c_, w), nullptr);
    const bool sonuc = r && r->map_state == XCB_MAP_STATE_VIEWABLE;
    free(r);
    return sonuc;
}

// The first WM_STATE value must be 1. A window that is mapped but marked _NET_WM_STATE_HIDDEN does
// not count as normal.
bool XEkrani::normal(xcb_window_t w) {
    const std::vector<std::uint32_t> durum = sayilar(w, "WM_STATE");
    const std::vector<std::uint32_t> net = sayilar(w, "_NET_WM_STATE");
    const xcb_atom_t gizli = atom("_NET_WM_STATE_HIDDEN");
    return eslenmis(w) && !durum.empty() && durum[0] == 1 &&
           std::find(net.begin(), net.end(), gizli) == net.end();
}

bool XEkrani::kucuk(xcb_window_t w) {
    const std::vector<std::uint32_t> durum = sayilar(w, "WM_STATE");
    return !eslenmis(w) && !durum.empty() && durum[0] == 3;
}

bool XEkrani::etkin(xcb_window_t w) {
    const std::vector<std::uint32_t> e = sayilar(kok_, "_NET_ACTIVE_WINDOW");
    return !e.empty() && e[0] == w;
}

// The stacking list runs from bottom to top, so the window found later is the higher one. If
// either window is missing from the list, the result is false.
bool XEkrani::ustunde(xcb_window_t ust, xcb_window_t alt) {
    const std::vector<std::uint32_t> sira = sayilar(kok_, "_NET_CLIENT_LIST_STACKING");
    const auto u = std::find(sira.begin(), sira.end(), ust);
    const auto a = std::find(sira.begin(), sira.end(), alt);
    return u != sira.end() && a != sira.end() && u > a;
}

// The atom is created when it does not exist yet (only_if_exists is 0). A failed request gives
// XCB_ATOM_NONE.
xcb_atom_t XEkrani::atom(const char* ad) {
    auto* r = xcb_intern_atom_reply(
        c_, xcb_intern_atom(c_, 0, static_cast<std::uint16_t>(std::strlen(ad)), ad), nullptr);
    const xcb_atom_t a = r ? r->atom : xcb_atom_t{XCB_ATOM_NONE};
    free(r);
    return a;
}

// The server answers GetInputFocus only after handling every earlier request, so waiting for this
// reply also flushes and orders the requests sent before it.
void XEkrani::esitle() {
    free(xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr));
}

// Reads at most 1024 32-bit units. A missing property, one of another type, or an empty one gives
// an empty string.
std::string XEkrani::ozellik(xcb_window_t w, xcb_atom_t ad, xcb_atom_t tur) {
    auto* r = xcb_get_property_reply(c_, xcb_get_property(c_, 0, w, ad, tur, 0, 1024), nullptr);
    std::string deger;
    if (r && r->type == tur && r->value_len > 0)
        deger.assign(static_cast<const char*>(xcb_get_property_value(r)),
                     static_cast<std::size_t>(xcb_get_property_value_length(r)));
    free(r);
    return deger;
}

// Accepts any type, but only values of format 32. The byte length divided by 4 gives the count.
std::vector<std::uint32_t> XEkrani::sayilar(xcb_window_t w, const char* ad) {
    std::vector<std::uint32_t> sonuc;
    auto* r = xcb_get_property_reply(
        c_, xcb_get_property(c_, 0, w, atom(ad), XCB_GET_PROPERTY_TYPE_ANY, 0, 1024), nullptr);
    if (r && r->format == 32) {
        const auto* v = static_cast<const std::uint32_t*>(xcb_get_property_value(r));
        sonuc.assign(v, v + xcb_get_property_value_length(r) / 4);
    }
    free(r);
    return sonuc;
}

// Recurses into every child, matching or not, because a client window sits under its window
// manager's frame, which carries no pid. Only viewable windows with a nonzero matching pid are
// recorded.
void XEkrani::topla(xcb_window_t w, pid_t pid,
                    std::vector<std::pair<xcb_window_t, std::string>>& sonuc) {
    auto* agac = xcb_query_tree_reply(c_, xcb_query_tree(c_, w), nullptr);
    if (!agac) return;
    const xcb_window_t* cocuklar = xcb_query_tree_children(agac);
    const int adet = xcb_query_tree_children_length(agac);
    for (int i = 0; i < adet; ++i) {
        const xcb_window_t p = cocuklar[i];
        const std::string kimlik = ozellik(p, pidAtomu_, XCB_ATOM_CARDINAL);
        std::uint32_t sahip = 0;
        if (kimlik.size() == sizeof sahip) std::memcpy(&sahip, kimlik.data(), sizeof sahip);
        if (sahip != 0 && sahip == static_cast<std::uint32_t>(pid)) {
            auto* nitelik =
                xcb_get_window_attributes_reply(c_, xcb_get_window_attributes(c_, p), nullptr);
            if (nitelik && nitelik->map_state == XCB_MAP_STATE_VIEWABLE)
                sonuc.emplace_back(p, ozellik(p, adAtomu_, utf8_));
            free(nitelik);
        }
        topla(p, pid, sonuc);  // under a window manager's frame
    }
    free(agac);
}

// A linear search of the flat map. With sutun_ 7, index 15 gives keycode ilk_ + 2. A keysym that
// is not in the map gives 0.
xcb_keycode_t XEkrani::kod(xcb_keysym_t sembol) const {
    for (std::size_t i = 0; i < semboller_.size(); ++i)
        if (semboller_[i] == sembol) return static_cast<xcb_keycode_t>(ilk_ + i / sutun_);
    return 0;
}

void XEkrani::tus(std::uint8_t tur, xcb_keycode_t k) {
    xcb_test_fake_input(c_, tur, k, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
}

// Client messages for the window manager go to the root with the substructure redirect and notify
// masks. No reply follows, so the flush sends the message at once.
void XEkrani::istek(xcb_window_t w, const char* tur, std::array<std::uint32_t, 5> veri) {
    xcb_client_message_event_t olay{};
    olay.response_type = XCB_CLIENT_MESSAGE;
    olay.format = 32;
    olay.window = w;
    olay.type = atom(tur);
    std::copy(veri.begin(), veri.end(), olay.data.data32);
    xcb_send_event(c_, 0, kok_,
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&olay));
    xcb_flush(c_);
}

}  // namespace sakvel::test
