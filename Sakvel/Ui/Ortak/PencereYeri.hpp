#pragma once
// Where the application's windows and dialogs appear. A dialog (alert, question, folder
// panel, the unreadable-photos sheet) opens centred over the window whose button asked for
// it; every window opens entirely inside the available area of its screen (the screen less
// the desktop's panels), and a window larger than that area opens with its top-left corner
// in the area's top-left, so its title and first controls are on the screen. A window
// opened again opens where it was left, moved in by the edges of the area it crosses (it
// may have been dragged partly off the screen, or the screen have become smaller). The
// application places each window itself as it shows, so the window manager does not choose
// a place that crosses the screen's edge.

#include <QPoint>
#include <QRect>
#include <QSize>

class QWidget;

namespace sakvel::PencereYeri {

// The top-left corner of `cerceve` moved the least that puts it inside `alan`. On an axis
// where it is longer than `alan`, it starts where `alan` starts.
QPoint icinde(const QRect& cerceve, const QRect& alan);
// The top-left corner of a frame of `boyut` centred over `ust`, kept inside `alan` as
// `icinde` keeps it.
QPoint ortasinda(const QRect& ust, const QSize& boyut, const QRect& alan);

// The available area of the screen that holds `cerceve`'s centre; of the nearest screen
// when none does.
QRect alan(const QRect& cerceve);

// The window that asks for a dialog or opens another window now: the window of the click
// or key press being handled (also the tray's panel or menu, which close as their row is
// chosen), else the application's active window, else none. The application's input is
// followed from the first call of `soraniIzle`.
QWidget* soran();
void soraniIzle();

// Places the top-level `pencere` as it shows (from its show event, or just before it is
// shown): opened before, where it was, inside the area; the first time centred over `ust`
// (a window, or the tray's panel where it last was) and inside its screen's area, or
// without one centred in the available area of its screen. Its size is the one it shows
// with.
void yerlestir(QWidget* pencere, const QWidget* ust);

}  // namespace sakvel::PencereYeri
