#pragma once
// The application's own symbols, drawn by one painter in one place: check marks, the
// failed cross, warning and information circles, a drive, a magnifier, a gear, a grid
// and a wrench. Each is designed on a 20-unit square and scaled to the rectangle given.

#include <QColor>
#include <QRectF>
#include <QWidget>

#include "Sakvel/Ui/Ortak/Renk.hpp"

class QPainter;

namespace sakvel {

class Simge : public QWidget {
    Q_OBJECT

public:
    enum class Tur {
        onayDolu,   // filled circle with a check mark (a passed check)
        carpiDolu,  // filled circle with a cross (a failed check)
        uyari,      // circle with an exclamation mark
        bilgi,      // circle with an "i"
        tik,        // a plain check mark
        disk,       // a drive
        buyutec,    // a magnifier
        cark,       // a gear
        izgara,     // a grid of four squares
        anahtar,    // a wrench
    };

    // Draws `tur` into `alan` in `renk`; filled symbols cut their inner mark out of the
    // disc, so the background shows through it.
    static void ciz(QPainter& p, Tur tur, const QRectF& alan, const QColor& renk);

    // A square symbol of `piksel` side in the colour pair `renk`.
    Simge(Tur tur, int piksel, const RenkCifti& renk, QWidget* ebeveyn = nullptr);

    Tur tur() const { return tur_; }
    void setTur(Tur tur);
    void setRenk(const RenkCifti& renk);

    QSize sizeHint() const override { return {piksel_, piksel_}; }

protected:
    void paintEvent(QPaintEvent* olay) override;

private:
    Tur tur_;
    int piksel_;
    RenkCifti renk_;
};

}  // namespace sakvel
