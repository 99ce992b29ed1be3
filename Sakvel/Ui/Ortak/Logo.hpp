#pragma once
// The product mark: a magnifier inside an open amber ring, drawn on a 32-unit square.
// The ring is always the accent; the magnifier takes the colour given (ink everywhere).

#include <QRectF>
#include <QWidget>

#include "Sakvel/Ui/Ortak/Renk.hpp"

class QPainter;

namespace sakvel {

class Logo : public QWidget {
    Q_OBJECT

public:
    // Draws the mark into the square `alan` with the magnifier in `cizgi`.
    static void ciz(QPainter& p, const QRectF& alan, const QColor& cizgi);

    Logo(int boyut, const RenkCifti& cizgi, QWidget* ebeveyn = nullptr);

    QSize sizeHint() const override { return {boyut_, boyut_}; }

protected:
    void paintEvent(QPaintEvent* olay) override;

private:
    int boyut_;
    RenkCifti cizgi_;
};

}  // namespace sakvel
