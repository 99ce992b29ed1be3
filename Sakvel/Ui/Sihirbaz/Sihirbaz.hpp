#pragma once
// The setup assistant: a 200-pixel side panel on sand (the mark, "Sakvel", one row per
// setup step: done in green with a tick, current in amber on a highlighted row, future in
// grey), a hairline, and the step area on the window colour holding the current step's
// view. The step list cannot be clicked; the steps move through their bottom bars. A
// change of the step replaces the step view with a fresh one; the panel redraws from the
// state at most once per turn of the event loop.

#include <QWidget>
#include <vector>

namespace sakvel {

class Uygulama;
class Yazi;
class Yenileyici;

class Sihirbaz : public QWidget {
    Q_OBJECT

public:
    explicit Sihirbaz(Uygulama& u, QWidget* ebeveyn = nullptr);

    // The view of the current step.
    QWidget* adimGorunumu() const { return adim_; }

    // One row of the side panel, as drawn (tests and screenshots read them).
    enum class AdimDurumu { bitti, simdiki, gelecek };
    struct SatirBilgisi {
        QString ad;
        QString isaret;  // "✓" or the step's number
        AdimDurumu durum;
    };
    std::vector<SatirBilgisi> satirlar() const;

private:
    class Satir;

    void yenile();

    Uygulama& u_;
    Yenileyici* yenileyici_;
    std::vector<Satir*> satirlar_;
    QWidget* alan_;
    QWidget* adim_ = nullptr;
    int gosterilenAdim_ = -1;
};

}  // namespace sakvel
