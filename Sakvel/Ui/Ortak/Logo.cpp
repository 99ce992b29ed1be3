// The mark: ring, glass, handle, in that order.
#include "Sakvel/Ui/Ortak/Logo.hpp"

#include <QPainter>
#include <QPainterPath>

namespace sakvel {

void Logo::ciz(QPainter& p, const QRectF& alan, const QColor& cizgi) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const qreal s = std::min(alan.width(), alan.height()) / 32.0;
    p.translate(alan.center() - QPointF(16 * s, 16 * s));

    // Ring: centre (14, 14), radius 12.5, from angle 0 through increasing angles (y down)
    // to 265 degrees, leaving the upper-right quarter open.
    QPainterPath halka;
    const QRectF halkaKutusu(1.5 * s, 1.5 * s, 25 * s, 25 * s);
    halka.arcMoveTo(halkaKutusu, 0);
    // Qt's angles grow counter-clockwise on screen; the ring runs clockwise on screen.
    halka.arcTo(halkaKutusu, 0, -265);
    QPen halkaKalemi(Renk::aura.renk(false), 2 * s, Qt::SolidLine, Qt::RoundCap, Qt::MiterJoin);
    halkaKalemi.setMiterLimit(10);
    p.setPen(halkaKalemi);
    p.setBrush(Qt::NoBrush);
    p.drawPath(halka);

    // Glass: a circle of radius 7.5 about (14, 14), butt caps.
    p.setPen(QPen(cizgi, 2.5 * s, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
    p.drawEllipse(QRectF(6.5 * s, 6.5 * s, 15 * s, 15 * s));

    // Handle, crossing the ring.
    QPen sap(cizgi, 2.5 * s, Qt::SolidLine, Qt::RoundCap, Qt::MiterJoin);
    sap.setMiterLimit(10);
    p.setPen(sap);
    p.drawLine(QPointF(19.5 * s, 19.5 * s), QPointF(27 * s, 27 * s));
    p.restore();
}

Logo::Logo(int boyut, const RenkCifti& cizgi, QWidget* ebeveyn)
    : QWidget(ebeveyn), boyut_(boyut), cizgi_(cizgi) {
    setFixedSize(boyut, boyut);
    setAttribute(Qt::WA_TranslucentBackground);
}

void Logo::paintEvent(QPaintEvent*) {
    QPainter p(this);
    ciz(p, QRectF(rect()), cizgi_.renk(this));
}

}  // namespace sakvel
