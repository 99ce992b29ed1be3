#pragma once
// The application's delegate: its one task is to bring the main window back when the
// user reopens the running application (here: launches it again) while no window of it
// is visible.

#include <functional>

namespace sakvel {

class Temsilci {
public:
    // Opens the main window (or brings it to the front) and activates the application.
    // Set by the menu-bar item each time it is shown; the shell also sets it at start,
    // since a desktop may have no tray in which that item could be shown.
    static std::function<void()> anaPencereyiAc;

    // The reopen: with no visible window, calls `anaPencereyiAc` once when it is set.
    // Always true: the application's own reopen handling (bringing the visible windows to
    // the front) follows.
    static bool yenidenAcilinca(bool gorunurPencereVar);
};

}  // namespace sakvel
