#pragma once
// The application: the one state object for the life of the process, the main window
// "ana", the settings window (made on first use) and the tray item. Closing
// a window never ends the application. On a normal quit the connection file is removed
// when it still names this process, so the plug-in does not knock on a closed port.

#include <QObject>
#include <memory>

class QWidget;

namespace sakvel {

class AnaPencere;
class MenuSimgesi;
class Uygulama;

class SakvelApp : public QObject {
    Q_OBJECT

public:
    SakvelApp();
    ~SakvelApp() override;

    // Runs the state object's start-up and shows the main window.
    void baslat();
    // The reopen action of a later launch: with no window of the user's on the screen,
    // the main window is shown (restored when minimised), raised and activated; visible
    // windows come to the front.
    void yenidenAc();
    // Opens the settings window.
    void ayarlariAc();

    Uygulama& uygulama() const { return *u_; }
    AnaPencere& anaPencere() const { return *ana_; }
    // The tray item; none when the desktop has no tray.
    MenuSimgesi* menuSimgesi() const { return simge_.get(); }

    // Whether `w` is a window the user sees: shown and not minimised, a window or dialog of
    // its own that the window manager manages (not a popup, nor the tray icon's window).
    static bool gorunurPencere(const QWidget* w);

    // Removes the connection file when it names process `pid`.
    static void baglantiyiBirak(qint64 pid);

private:
    std::unique_ptr<Uygulama> u_;
    std::unique_ptr<AnaPencere> ana_;
    std::unique_ptr<MenuSimgesi> simge_;
};

}  // namespace sakvel
