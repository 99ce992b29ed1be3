/*
 * Draws a determinate progress bar whose fill fraction is kept in a cached ratio, and an
 * indeterminate spinner driven by a timer. The spinner's timer runs only while the spinner is
 * shown, and each tick advances the arc.
 */
#include "Sakvel/Ui/Ortak/IlerlemeCubugu.hpp"

#include <QPainter>
#include <QTimerEvent>
#include <algorithm>

namespace sakvel {

IlerlemeCubugu::IlerlemeCubugu(QWidget* ebeveyn) : QWidget(ebeveyn) {
    setFixedHeight(6);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void IlerlemeCubugu::ayarla(double deger, double toplam, bool gri) {
    // With deger 30 and toplam 120 the ratio is 0.25; a toplam of 0 divides by 1; 150 of 100 is
    // clamped to 1.
    const double yeni = std::clamp(deger / std::max(toplam, 1.0), 0.0, 1.0);
    // An unchanged ratio and tint skip the repaint.
    if (yeni == oran_ && gri == gri_) return;
    oran_ = yeni;
    gri_ = gri;
    update();
}

void IlerlemeCubugu::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    const QRectF alan(rect());
    const qreal r = alan.height() / 2;
    p.setBrush(Renk::cizgi.renk(this));
    p.drawRoundedRect(alan, r, r);
    if (oran_ <= 0) return;
    p.setBrush(gri_ ? QColor(0x8E, 0x8E, 0x93) : Renk::aura.renk(this));
    QRectF dolu = alan;
    // The fill is at least as wide as the bar is high, so its rounded ends form a circle: at 200
    // pixels and 0.01 it is 6 wide, not 2.
    dolu.setWidth(std::max(alan.height(), alan.width() * oran_));
    p.drawRoundedRect(dolu, r, r);
}

DonenCark::DonenCark(QWidget* ebeveyn) : QWidget(ebeveyn) {
    setFixedSize(16, 16);
}

void DonenCark::showEvent(QShowEvent*) {
    // A 60 ms timer is started once per showing; hideEvent stops it.
    if (zamanlayici_ == 0) zamanlayici_ = startTimer(60);
}

void DonenCark::hideEvent(QHideEvent*) {
    if (zamanlayici_ != 0) killTimer(zamanlayici_);
    zamanlayici_ = 0;
}

void DonenCark::timerEvent(QTimerEvent*) {
    // 30 degrees per tick: one full turn every 12 ticks, 720 ms.
    aci_ = (aci_ + 30) % 360;
    update();
}

void DonenCark::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF alan = QRectF(rect()).adjusted(2, 2, -2, -2);
    p.setPen(QPen(Renk::cizgi.renk(this), 2));
    p.drawEllipse(alan);
    p.setPen(QPen(Renk::ikincil.renk(this), 2, Qt::SolidLine, Qt::RoundCap));
    // Qt measures angles in sixteenths of a degree; a negative start moves the 100-degree arc
    // clockwise as aci_ grows.
    p.drawArc(alan, -aci_ * 16, 100 * 16);
}

}  // namespace sakvel
