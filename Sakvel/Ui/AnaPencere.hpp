#pragma once
// The main window "ana": fixed 760 × 520, titled "Sakvel". It holds the setup assistant
// while the setup step is 5 or less and the scan window after, switching in place when
// the step changes. Each time it is shown (not again while it stays open), when setup has
// finished and no scan runs, it prepares the scan of the active catalog; a running scan is
// left alone. Closing it only hides it: the application keeps running. It opens centred
// in the screen's available area, and when opened again where it was left, inside that
// area (`PencereYeri`).

#include <QWidget>

#include "Sakvel/Ui/TaramaEkrani/TaramaEkrani.hpp"

namespace sakvel {

class Sihirbaz;
class Uygulama;
class Yenileyici;

class AnaPencere : public QWidget {
    Q_OBJECT

public:
    static constexpr int kGenislik = 760;
    static constexpr int kYukseklik = 520;

    explicit AnaPencere(Uygulama& u, QWidget* ebeveyn = nullptr);

    // Replaces the operations the scan window and the appear action call (tests).
    void setIslemler(TaramaIslemleri islemler);

    // Shows the window (again), brings it to the front and activates it.
    void ac();

    Sihirbaz* sihirbaz() const;
    TaramaEkrani* taramaEkrani() const;

protected:
    void showEvent(QShowEvent* olay) override;

private:
    void yenile();

    Uygulama& u_;
    TaramaIslemleri islemler_;
    Yenileyici* yenileyici_;
    QWidget* icerik_ = nullptr;
    bool taramaMi_ = false;
};

}  // namespace sakvel
