// The on/off switch.
#include "Sakvel/Ui/Ortak/AcKapa.hpp"

#include <QFocusEvent>
#include <QPainter>

#include "Sakvel/Ui/Ortak/Renk.hpp"

namespace sakvel {

// Fixed size policy keeps the switch at its 34 × 20 hint; only Tab gives it focus, so a mouse
// click leaves focus where it was.
AcKapa::AcKapa(QWidget* ebeveyn) : QAbstractButton(ebeveyn) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setFocusPolicy(Qt::TabFocus);
    setCursor(Qt::PointingHandCursor);
}

// Only repaints; it emits nothing, because the state changes only when the owner calls this after
// a click.
void AcKapa::setAcik(bool acik) {
    if (acik == acik_) return;
    acik_ = acik;
    update();
}

void AcKapa::focusInEvent(QFocusEvent* olay) {
    // The focus ring shows only when Tab or Backtab brought the focus; focus from a click or
    // window activation draws no ring.
    klavyeOdagi_ = olay->reason() == Qt::TabFocusReason || olay->reason() == Qt::BacktabFocusReason;
    QAbstractButton::focusInEvent(olay);
}

QRectF AcKapa::iz() const {
    // For a 40 × 24 widget the track sits at (3, 2), so extra room is split evenly on both sides.
    return QRectF(0, 0, 34, 20).translated((width() - 34) / 2.0, (height() - 20) / 2.0);
}

void AcKapa::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool koyu = Renk::koyuMu(this);
    // A 1-pixel outline on whole pixels; a disabled switch dims its track and knob, not
    // its outline.
    const QRectF iz = this->iz().adjusted(0.5, 0.5, -0.5, -0.5);
    const qreal yaricap = iz.height() / 2;
    QColor zemin = (acik_ ? Renk::aura : Renk::cizgi).renk(koyu);
    // A pressed switch darkens its track by 10 percent.
    if (isDown()) zemin = zemin.darker(110);
    p.setOpacity(isEnabled() ? 1.0 : 0.5);
    p.setPen(Qt::NoPen);
    p.setBrush(zemin);
    p.drawRoundedRect(iz, yaricap, yaricap);
    // The outline is drawn at full opacity even when disabled, and shows the "on" edge only while
    // enabled.
    p.setOpacity(1.0);
    p.setPen(QPen(Renk::kontrolKenari(koyu, acik_ && isEnabled()), 1));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(iz, yaricap, yaricap);
    if (hasFocus() && klavyeOdagi_) {
        QColor odak = Renk::aura.renk(koyu);
        odak.setAlphaF(0.6f);
        p.setPen(QPen(odak, 2));
        p.drawRoundedRect(iz.adjusted(-1.5, -1.5, 1.5, 1.5), yaricap + 1.5, yaricap + 1.5);
    }
    // The knob, with a faint edge so it shows on the light track too.
    const qreal cap = iz.height() - 5;
    // The adjusted track is 33 × 19 at (0.5, 0.5), so the knob is 14 wide, with its left edge at 3
    // when off and at 33.5 − 2.5 − 14 = 17 when on.
    const QRectF topuz(acik_ ? iz.right() - 2.5 - cap : iz.left() + 2.5, iz.top() + 2.5, cap,
                       cap);
    p.setOpacity(isEnabled() ? 1.0 : 0.6);
    p.setPen(QPen(QColor(0, 0, 0, 40), 0.5));
    p.setBrush(Qt::white);
    p.drawEllipse(topuz);
}

}  // namespace sakvel
