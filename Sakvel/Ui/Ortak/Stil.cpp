// The widget style: Fusion with the application's check box.
#include "Sakvel/Ui/Ortak/Stil.hpp"

#include <QPainter>
#include <QPainterPath>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QStyleOption>

#include "Sakvel/Ui/Ortak/Renk.hpp"

namespace sakvel {
namespace {

constexpr qreal kKose = 3;

// `State_NoChange` is the partly checked state; it is filled like a checked box but gets a dash
// instead of a tick.
void kutucukCiz(const QStyleOption* secenek, QPainter* p) {
    const bool koyu = Renk::koyuMu(secenek->palette);
    const bool etkin = secenek->state & QStyle::State_Enabled;
    const bool isaretli = secenek->state & QStyle::State_On;
    const bool yarim = secenek->state & QStyle::State_NoChange;
    const bool dolu = isaretli || yarim;
    // A 1-pixel line on whole pixels.
    const QRectF alan = QRectF(secenek->rect).adjusted(0.5, 0.5, -0.5, -0.5);

    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    QColor dolgu = (dolu ? Renk::aura : Renk::zemin).renk(koyu);
    // A pressed box darkens its fill by 10 percent.
    if (secenek->state & QStyle::State_Sunken) dolgu = dolgu.darker(110);
    p->setPen(Qt::NoPen);
    p->setBrush(dolgu);
    // Only the fill is dimmed when disabled; opacity returns to 1 for the outline, so a disabled
    // box keeps its visible border.
    p->setOpacity(etkin ? 1.0 : 0.5);
    p->drawRoundedRect(alan, kKose, kKose);

    p->setOpacity(1.0);
    // The amber outline is used only when the box is filled and enabled; a disabled filled box
    // gets the `ikincil` outline.
    p->setPen(QPen(Renk::kontrolKenari(koyu, dolu && etkin), 1));
    p->setBrush(Qt::NoBrush);
    p->drawRoundedRect(alan, kKose, kKose);

    if (dolu) {
        const qreal g = alan.width();
        const qreal y = alan.height();
        p->setOpacity(etkin ? 1.0 : 0.6);
        // The stroke width scales with the box, but never goes below 1.5. A 16-pixel box (15 after
        // the inset) gets 1.875.
        p->setPen(QPen(Renk::dugmeYazi.renk(koyu), std::max<qreal>(1.5, g / 8), Qt::SolidLine,
                       Qt::RoundCap, Qt::RoundJoin));
        if (isaretli) {
            QPainterPath tik;
            // The tick's points are fractions of the box, so it keeps its shape at any indicator
            // size.
            tik.moveTo(alan.left() + g * 0.24, alan.top() + y * 0.52);
            tik.lineTo(alan.left() + g * 0.42, alan.top() + y * 0.70);
            tik.lineTo(alan.left() + g * 0.76, alan.top() + y * 0.32);
            p->drawPath(tik);
        } else {
            p->drawLine(QPointF(alan.left() + g * 0.27, alan.center().y()),
                        QPointF(alan.right() - g * 0.27, alan.center().y()));
        }
    }
    p->restore();
}

class SakvelStili final : public QProxyStyle {
public:
    // Fusion is the base, and QProxyStyle takes ownership of the style it is given.
    SakvelStili() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}

    void drawPrimitive(PrimitiveElement oge, const QStyleOption* secenek, QPainter* p,
                       const QWidget* w) const override {
        // Only the check box indicator is replaced. Every other element, including radio buttons,
        // is drawn by Fusion.
        if (oge == PE_IndicatorCheckBox) {
            kutucukCiz(secenek, p);
            return;
        }
        QProxyStyle::drawPrimitive(oge, secenek, p, w);
    }
};

}  // namespace

QStyle* sakvelStili() {
    return new SakvelStili;
}

}  // namespace sakvel
