/*
 * Paints a rounded rectangle with an optional fill and an optional 1-pixel border. Colours are
 * looked up at each paint, so palette changes apply.
 */
#include "Sakvel/Ui/Ortak/Kap.hpp"

#include <QPainter>

namespace sakvel {

Kap::Kap(std::optional<RenkCifti> dolgu, std::optional<RenkCifti> kenar, qreal kose,
         QWidget* ebeveyn)
    : QWidget(ebeveyn), dolgu_(dolgu), kenar_(kenar), kose_(kose) {}

void Kap::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset puts the border on whole pixels.
    const QRectF alan = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(kenar_ ? QPen(kenar_->renk(this), 1) : QPen(Qt::NoPen));
    p.setBrush(dolgu_ ? QBrush(dolgu_->renk(this)) : QBrush(Qt::NoBrush));
    p.drawRoundedRect(alan, kose_, kose_);
}

}  // namespace sakvel
