#pragma once
// An X server as a test of the `gui` label sees it, through a connection of its own: the
// windows a process has mapped, their titles and where the window manager put them, the
// area the window manager leaves to windows, a picture of the screen, and the keyboard
// and the window manager's requests a person's hands send (keys through the X test
// extension, moves and closes through the window manager). Blocking calls only: no event
// loop is needed in the test.

#include <sys/types.h>
#include <xcb/xcb.h>

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace sakvel::test {

class XEkrani {
public:
    // `ekran`: the display's name (":1"); empty: DISPLAY.
    explicit XEkrani(const std::string& ekran = {});
    ~XEkrani();
    XEkrani(const XEkrani&) = delete;
    XEkrani& operator=(const XEkrani&) = delete;

    // Connected, with the test extension and a keyboard map.
    bool hazir() const { return hazir_; }
    // Whether a window manager runs on the display.
    bool pencereYoneticisiVar();

    // The viewable windows of process `pid` with their titles.
    std::vector<std::pair<xcb_window_t, std::string>> pencereler(pid_t pid);
    // The one titled `ad`; with `boyut`, only one of that size.
    std::optional<xcb_window_t> pencere(pid_t pid, const std::string& ad,
                                        std::optional<QSize> boyut = {});

    // The window the window manager manages for process `pid` titled `ad` (a closed window
    // is no longer managed, a minimised one still is); windows it does not manage, such as
    // a tray icon's, are not looked at.
    std::optional<xcb_window_t> yonetilen(pid_t pid, const std::string& ad);

    // Where the window is on the screen as the window manager placed it: its frame (the
    // window manager's window around it), or the window itself when it has none.
    QRect yer(xcb_window_t w);
    // The part of the screen the window manager leaves to windows (its work area), else
    // the whole screen.
    QRect calismaAlani();
    QSize ekranBoyutu() const;
    // The whole screen as it shows now.
    QImage resim();

    // Mapped and viewable.
    bool eslenmis(xcb_window_t w);
    // Shown as a normal window: mapped, in the normal state, not hidden.
    bool normal(xcb_window_t w);
    // Minimised: unmapped, in the iconic state.
    bool kucuk(xcb_window_t w);
    // The window manager's active window.
    bool etkin(xcb_window_t w);
    // Whether `ust` lies above `alt` in the window manager's stacking order.
    bool ustunde(xcb_window_t ust, xcb_window_t alt);

    // Gives `w` the keyboard, as a click on it would.
    void odakla(xcb_window_t w);
    // Presses the key of `sembol` (an X keysym), with Control held when asked.
    void bas(xcb_keysym_t sembol, bool kontrol = false);
    // Asks the window manager to move `w`'s frame to `yeri`, as a person drags it.
    void tasi(xcb_window_t w, QPoint yeri);
    // Asks the window manager to close `w`, as its close button does.
    void kapat(xcb_window_t w);
    // Asks the window manager to minimise `w`, as its button does.
    void kucult(xcb_window_t w);

    static constexpr xcb_keysym_t kVirgul = 0x002c, kSag = 0xff53, kSekme = 0xff09,
                                  kBosluk = 0x0020, kGiris = 0xff0d, kEsc = 0xff1b;

private:
    xcb_atom_t atom(const char* ad);
    void esitle();
    std::string ozellik(xcb_window_t w, xcb_atom_t ad, xcb_atom_t tur);
    std::vector<std::uint32_t> sayilar(xcb_window_t w, const char* ad);
    void topla(xcb_window_t w, pid_t pid, std::vector<std::pair<xcb_window_t, std::string>>& sonuc);
    xcb_keycode_t kod(xcb_keysym_t sembol) const;
    void tus(std::uint8_t tur, xcb_keycode_t k);
    void istek(xcb_window_t w, const char* tur, std::array<std::uint32_t, 5> veri);

    xcb_connection_t* c_;
    xcb_window_t kok_ = 0;
    QSize boyut_;
    xcb_atom_t pidAtomu_ = 0, adAtomu_ = 0, utf8_ = 0;
    xcb_keycode_t ilk_ = 0;
    std::size_t sutun_ = 1;
    std::vector<xcb_keysym_t> semboller_;
    bool hazir_ = false;
};

}  // namespace sakvel::test
