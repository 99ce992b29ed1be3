#pragma once
// The appearance of the windows: light or dark. The main and settings windows follow the
// setting "gorunum" and, when it names neither, the system's scheme; the system's scheme
// comes from the desktop's colour-scheme setting (the freedesktop appearance portal over
// D-Bus), with the lightness of the platform's own palette as fallback. Tests replace the
// source. A followed window gets the palette built from `Renk` at once and again at every
// change, and everything in it repaints with the new colours.

#include <functional>

class QWidget;

namespace sakvel {

class Uygulama;

namespace Gorunum {

// Whether the system prefers the dark appearance.
bool sistemKoyu();
// Replaces the system's source (tests); an empty function restores the default.
void sistemKaynagi(std::function<bool()> kaynak);
// Tells every followed window that the system's scheme may have changed.
void sistemDegisti();

// The appearance of the windows that follow the setting of `u`.
bool koyu(const Uygulama& u);
// Makes `pencere` follow the setting of `u`, and the system when it names neither.
void izle(QWidget* pencere, Uygulama& u);
// Makes `pencere` follow the system only (the menu panel).
void sistemiIzle(QWidget* pencere);

// The application's style (Fusion with its own check box, `sakvelStili`) and font: call
// once after the QApplication is made.
void uygulamayiHazirla();

}  // namespace Gorunum
}  // namespace sakvel
