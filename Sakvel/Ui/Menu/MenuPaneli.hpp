#pragma once
// The tray's panel: a 300-pixel frameless popup with the scan state (title, the progress
// or the searchable count) and the rows Pause / Resume, language, open the window,
// settings and quit. It follows the system's appearance, never the setting, and is
// rebuilt from the state while it is open. Its texts and rows are also what the tray's
// context menu offers.

#include <QPoint>
#include <QRect>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

namespace sakvel {

class Cizgi;
class IlerlemeCubugu;
class Uygulama;
class Yazi;
class Yenileyici;

// What the panel's rows do outside the state object: the shell fills them.
struct MenuEylemleri {
    std::function<void()> anaPencereyiAc;  // open and raise the main window
    std::function<void()> ayarlariAc;      // open and raise the settings window
    std::function<void()> cik;             // quit the application
};

// One row of the panel: its text and its action.
struct MenuSatiri {
    QString metin;
    std::function<void()> eylem;
};

namespace Menu {

// The panel's title for the state.
QString baslik(const Uygulama& u);
// The label beside the icon: "%45" while a scan runs with progress; none otherwise.
std::optional<QString> etiket(const Uygulama& u);
// The progress line under the bar: "120 / 200 · about 2 minutes left"; none when no
// progress is shown.
std::optional<QString> ilerlemeSatiri(const Uygulama& u);
// The rows for the state, in order.
std::vector<MenuSatiri> satirlar(Uygulama& u, const MenuEylemleri& eylemler);

}  // namespace Menu

class MenuPaneli : public QWidget {
    Q_OBJECT

public:
    MenuPaneli(Uygulama& u, MenuEylemleri eylemler, QWidget* ebeveyn = nullptr);

    // Opens under `simge` (the tray icon's rectangle on screen), or at `imlec` when the
    // tray reports no rectangle; kept on the screen.
    void ac(const QRect& simge, const QPoint& imlec);

    // The rows as shown (tests).
    QStringList satirMetinleri() const;
    std::vector<QWidget*> gorunenSatirlar() const;

protected:
    void paintEvent(QPaintEvent* olay) override;

private:
    class Satir;

    void yenile();
    // Takes the height the current rows need; when open, keeps its place by the icon.
    void yerlestir();
    // Where the panel goes for the last opening's icon or pointer, on the screen.
    QPoint yeri() const;

    Uygulama& u_;
    MenuEylemleri eylemler_;
    Yenileyici* yenileyici_;
    Yazi* baslik_;
    Yazi* sayi_;
    IlerlemeCubugu* ilerleme_;
    Yazi* ilerlemeYazisi_;
    QWidget* satirKutusu_;
    std::vector<Satir*> satirlar_;
    QRect simge_;
    QPoint imlec_;
};

}  // namespace sakvel
