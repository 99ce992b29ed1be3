#pragma once
// The settings window: four pages (General, Model & Disk, Catalogs, Maintenance) under a
// strip of tabs, each a symbol over its name. One window per state object, made on first
// use and kept; closing it only hides it. It follows the "gorunum" setting like the main
// window. The window holds no state of its own: every page reads the state object and
// writes its settings or calls its operations the moment a control changes. It first opens
// centred over the window it was opened from (the main window, or where the tray's panel
// was), afterwards where it was left; always inside the screen's available area.

#include <QWidget>
#include <array>

class QStackedWidget;

namespace sakvel {

namespace ayarlar {
class AyarSayfasi;
}
class Uygulama;

class AyarlarPenceresi : public QWidget {
    Q_OBJECT

public:
    enum class Sekme { genel, modelVeDisk, kataloglar, bakim };
    // The page area's size; the strip of tabs lies above it.
    static constexpr int kGenislik = 620;
    static constexpr int kYukseklik = 400;

    // Shows the settings window of `u` and brings it to the front: made the first time,
    // the same window afterwards (the page last shown stays selected).
    static AyarlarPenceresi* ac(Uygulama& u);

    explicit AyarlarPenceresi(Uygulama& u, QWidget* ebeveyn = nullptr);

    Sekme sekme() const { return sekme_; }
    void sekmeSec(Sekme sekme);
    ayarlar::AyarSayfasi* sayfa(Sekme sekme) const;
    // The tab's button (tests click it).
    QWidget* sekmeDugmesi(Sekme sekme) const;

protected:
    void showEvent(QShowEvent* olay) override;

private:
    void yenile();

    Uygulama& u_;
    Sekme sekme_ = Sekme::genel;
    std::array<QWidget*, 4> dugmeler_{};
    std::array<ayarlar::AyarSayfasi*, 4> sayfalar_{};
    QStackedWidget* yigin_;
};

}  // namespace sakvel
