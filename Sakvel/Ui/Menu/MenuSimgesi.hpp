#pragma once
// The tray item: a magnifier icon that, while a scan runs, carries its percentage drawn
// in (the exact label, "%45", is the tooltip and the context menu's first row). A click
// opens the panel near the icon; the context menu offers the panel's rows too, since some
// trays never report a plain click. The icon is redrawn only when its label changes.

#include <QIcon>
#include <QObject>
#include <optional>

#include "Sakvel/Ui/Menu/MenuPaneli.hpp"

class QMenu;
class QSystemTrayIcon;

namespace sakvel {

class MenuSimgesi : public QObject {
    Q_OBJECT

public:
    MenuSimgesi(Uygulama& u, MenuEylemleri eylemler, QObject* ebeveyn = nullptr);
    ~MenuSimgesi() override;

    // Whether the desktop has a tray to show the item in.
    static bool tepsiVar();

    // The label shown now (none: the icon alone).
    const std::optional<QString>& etiket() const { return etiket_; }
    // How often the icon was drawn.
    int cizimSayisi() const { return cizimSayisi_; }
    // The icon for a label (drawn at 64 pixels).
    static QIcon simge(const std::optional<QString>& etiket, bool koyu);

    QSystemTrayIcon* tepsi() const { return tepsi_; }
    QMenu* menu() const { return menu_; }
    MenuPaneli* panel() const { return panel_; }
    // Opens the panel as a click on the icon does.
    void paneliAc();

private:
    void yenile();
    void menuyuKur();

    Uygulama& u_;
    MenuEylemleri eylemler_;
    QSystemTrayIcon* tepsi_;
    QMenu* menu_;
    MenuPaneli* panel_;
    std::optional<QString> etiket_;
    bool ilk_ = true;
    int cizimSayisi_ = 0;
};

}  // namespace sakvel
