// The symbols, each a few strokes on a 20-unit square.
#include "Sakvel/Ui/Ortak/Simge.hpp"

#include <QPainter>
#include <QPainterPath>
#include <cmath>
#include <numbers>

namespace sakvel {
namespace {

// Round caps and joins keep stroke ends soft at small sizes.
QPen kalem(const QColor& renk, qreal genislik) {
    QPen k(renk, genislik, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    return k;
}

// These are the same three points as the check cut out of `onayDolu`, so the plain and filled
// checks line up.
void tikCiz(QPainter& p, const QColor& renk, qreal genislik) {
    p.setPen(kalem(renk, genislik));
    p.setBrush(Qt::NoBrush);
    QPainterPath yol;
    yol.moveTo(5.5, 10.5);
    yol.lineTo(8.6, 13.6);
    yol.lineTo(14.5, 6.8);
    p.drawPath(yol);
}

}  // namespace

// The painter state is saved and restored so the translate, scale and pens do not reach the
// caller. The scale maps the 20-unit square onto `alan`, so a non-square rectangle stretches the
// symbol. Pen widths are scaled too: 2.2 units at 40 pixels is a 4.4-pixel stroke.
void Simge::ciz(QPainter& p, Tur tur, const QRectF& alan, const QColor& renk) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.translate(alan.topLeft());
    p.scale(alan.width() / 20.0, alan.height() / 20.0);
    const QPointF merkez(10, 10);
    switch (tur) {
        case Tur::onayDolu:
        case Tur::carpiDolu: {
            // The inner mark is cut out of the disc, so the background shows through it.
            QPainterPath isaret;
            if (tur == Tur::onayDolu) {
                isaret.moveTo(5.5, 10.5);
                isaret.lineTo(8.6, 13.6);
                isaret.lineTo(14.5, 6.8);
            } else {
                isaret.moveTo(6.6, 6.6);
                isaret.lineTo(13.4, 13.4);
                isaret.moveTo(13.4, 6.6);
                isaret.lineTo(6.6, 13.4);
            }
            // The stroker turns the open mark into a 2-unit-wide closed shape, which can then be
            // subtracted from the disc.
            QPainterPathStroker kesici;
            kesici.setWidth(2.0);
            kesici.setCapStyle(Qt::RoundCap);
            kesici.setJoinStyle(Qt::RoundJoin);
            QPainterPath disk;
            // A radius of 9.5 leaves half a unit of margin so antialiasing is not clipped at the
            // edge.
            disk.addEllipse(merkez, 9.5, 9.5);
            p.setPen(Qt::NoPen);
            p.setBrush(renk);
            p.drawPath(disk.subtracted(kesici.createStroke(isaret)));
            break;
        }
        case Tur::uyari:
        case Tur::bilgi: {
            // Radius 8.7 plus half the 1.6 pen reaches 9.5, the same outer edge as the filled
            // discs.
            p.setPen(kalem(renk, 1.6));
            p.setBrush(Qt::NoBrush);
            p.drawEllipse(merkez, 8.7, 8.7);
            p.setPen(kalem(renk, 2.0));
            // The warning has its stem on top and its dot below. The information sign is the same
            // two strokes swapped, with the dot on top.
            if (tur == Tur::uyari) {
                p.drawLine(QPointF(10, 5.6), QPointF(10, 11.2));
                p.setPen(Qt::NoPen);
                p.setBrush(renk);
                p.drawEllipse(QPointF(10, 14.3), 1.2, 1.2);
            } else {
                p.drawLine(QPointF(10, 9.2), QPointF(10, 14.4));
                p.setPen(Qt::NoPen);
                p.setBrush(renk);
                p.drawEllipse(QPointF(10, 5.9), 1.2, 1.2);
            }
            break;
        }
        case Tur::tik:
            tikCiz(p, renk, 2.2);
            break;
        // The drive is a rounded body with a divider at y = 11 and an indicator dot in the lower
        // half.
        case Tur::disk: {
            p.setPen(kalem(renk, 1.5));
            p.setBrush(Qt::NoBrush);
            p.drawRoundedRect(QRectF(2, 5.5, 16, 9), 2.2, 2.2);
            p.drawLine(QPointF(2.5, 11), QPointF(17.5, 11));
            p.setPen(Qt::NoPen);
            p.setBrush(renk);
            p.drawEllipse(QPointF(14.6, 12.8), 0.9, 0.9);
            break;
        }
        case Tur::buyutec:
            p.setPen(kalem(renk, 1.8));
            p.setBrush(Qt::NoBrush);
            p.drawEllipse(QPointF(8.5, 8.5), 5.5, 5.5);
            p.setPen(kalem(renk, 2.2));
            p.drawLine(QPointF(12.6, 12.6), QPointF(17.5, 17.5));
            break;
        // The gear has eight teeth, each a 3.2 × 4 rounded bar running from 9 to 5 units above the
        // centre and rotated in 45° steps. The teeth reach inside the body's 6.6 radius, so the
        // union is one outline; the 2.6 hole is then cut from it.
        case Tur::cark: {
            p.setPen(Qt::NoPen);
            p.setBrush(renk);
            QPainterPath disli;
            constexpr int dis = 8;
            for (int i = 0; i < dis; ++i) {
                const double aci = 2 * std::numbers::pi * i / dis;
                QTransform t;
                t.translate(10, 10);
                t.rotateRadians(aci);
                QPainterPath ucu;
                ucu.addRoundedRect(QRectF(-1.6, -9, 3.2, 4), 0.8, 0.8);
                disli.addPath(t.map(ucu));
            }
            QPainterPath govde;
            govde.addEllipse(merkez, 6.6, 6.6);
            disli = disli.united(govde);
            QPainterPath delik;
            delik.addEllipse(merkez, 2.6, 2.6);
            p.drawPath(disli.subtracted(delik));
            break;
        }
        // Four 6.5-unit squares sit at 2.5 and 11 on each axis, leaving a 2-unit gap between them.
        case Tur::izgara:
            p.setPen(kalem(renk, 1.5));
            p.setBrush(Qt::NoBrush);
            for (double x : {2.5, 11.0}) {
                for (double y : {2.5, 11.0}) p.drawRoundedRect(QRectF(x, y, 6.5, 6.5), 1.5, 1.5);
            }
            break;
        // The handle is stroked first, and the filled head drawn afterwards covers the stroke's
        // end.
        case Tur::anahtar: {
            p.setPen(kalem(renk, 2.6));
            p.setBrush(Qt::NoBrush);
            p.drawLine(QPointF(3.6, 16.4), QPointF(10.2, 9.8));
            QPainterPath bas;
            bas.addEllipse(QPointF(13.2, 6.8), 4.6, 4.6);
            QPainterPath agiz;
            // The slot runs from 6 to 0.8 units from the head's centre, so it starts beyond the
            // 4.6 radius and opens the head's edge.
            QTransform t;
            t.translate(13.2, 6.8);
            t.rotate(-45);
            agiz.addRect(QRectF(-1.5, -6, 3, 5.2));
            bas = bas.subtracted(t.map(agiz));
            p.setPen(Qt::NoPen);
            p.setBrush(renk);
            p.drawPath(bas);
            break;
        }
    }
    p.restore();
}

// The fixed size stops layouts from stretching the symbol. The translucent background lets the
// parent show around and through it.
Simge::Simge(Tur tur, int piksel, const RenkCifti& renk, QWidget* ebeveyn)
    : QWidget(ebeveyn), tur_(tur), piksel_(piksel), renk_(renk) {
    setFixedSize(piksel, piksel);
    setAttribute(Qt::WA_TranslucentBackground);
}

void Simge::setTur(Tur tur) {
    tur_ = tur;
    update();
}

void Simge::setRenk(const RenkCifti& renk) {
    renk_ = renk;
    update();
}

// The colour pair is resolved on every paint, so a change of appearance recolours the symbol
// without calling `setRenk`.
void Simge::paintEvent(QPaintEvent*) {
    QPainter p(this);
    ciz(p, tur_, QRectF(rect()), renk_.renk(this));
}

}  // namespace sakvel
