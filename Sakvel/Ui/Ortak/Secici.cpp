// The segmented picker's drawing and clicks.
#include "Sakvel/Ui/Ortak/Secici.hpp"

#include <QFontMetricsF>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>

#include "Sakvel/Ui/Ortak/Renk.hpp"
#include "Sakvel/Ui/Ortak/Yazi.hpp"

namespace sakvel {
namespace {
// The fixed height of the control. `sigiyor` also treats it as the least height at which the
// titles fit.
constexpr int kYukseklik = 24;
constexpr int kKenar = 12;  // padding on each side of a segment's title
constexpr qreal kKose = 6;
}  // namespace

// Tab focus only, so a click does not take focus and show the ring.
Secici::Secici(QWidget* ebeveyn) : QWidget(ebeveyn) {
    setFont(YaziTipi::font(12, QFont::Medium));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setFocusPolicy(Qt::TabFocus);
    setCursor(Qt::PointingHandCursor);
}

// Equal titles return before any relayout. A selection index past the new list is cleared to none.
// `updateGeometry` is needed because `sizeHint` depends on the titles.
void Secici::setSecenekler(const QStringList& basliklar) {
    if (basliklar == basliklar_) return;
    basliklar_ = basliklar;
    if (secili_ >= basliklar_.size()) secili_ = -1;
    updateGeometry();
    update();
}

// Any index out of range is normalised to -1. This only redraws and never emits `secildi`, so the
// owner can mirror state without feedback loops.
void Secici::setSecili(int sira) {
    if (sira < 0 || sira >= basliklar_.size()) sira = -1;
    if (sira == secili_) return;
    secili_ = sira;
    update();
}

// Each segment is made as wide as the widest title plus padding, and 2 is added for the 1-pixel
// border. Example: widest title 40.3 gives 41 + 24 = 65, so three titles give 197 × 24. An empty
// list still gives one 24-pixel segment, 26 wide.
QSize Secici::sizeHint() const {
    const QFontMetricsF olcu(font());
    qreal enGenis = 0;
    for (const QString& b : basliklar_) enGenis = std::max(enGenis, olcu.horizontalAdvance(b));
    const int dilimGenisligi = static_cast<int>(std::ceil(enGenis)) + 2 * kKenar;
    return {std::max(1, static_cast<int>(basliklar_.size())) * dilimGenisligi + 2, kYukseklik};
}

// A title fits when it is at least 4 pixels narrower than its segment and the widget is tall
// enough.
bool Secici::sigiyor() const {
    const QFontMetricsF olcu(font());
    for (int i = 0; i < basliklar_.size(); ++i) {
        if (olcu.horizontalAdvance(basliklar_[i]) > dilim(i).width() - 4) return false;
    }
    return height() >= kYukseklik;
}

// The width inside the 1-pixel border is split equally and may be fractional. At width 197 with
// three titles, each segment is 65 wide and segment 1 starts at x = 66.
QRectF Secici::dilim(int sira) const {
    const int adet = std::max(1, static_cast<int>(basliklar_.size()));
    const qreal genislik = (width() - 2.0) / adet;
    return {1 + sira * genislik, 1, genislik, height() - 2.0};
}

void Secici::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The rectangle is inset by half a pixel so the 1-pixel outline falls on whole pixels.
    const QRectF alan = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(QPen(Renk::kontrolKenari(Renk::koyuMu(this), false), 1));
    p.setBrush(Renk::kum.renk(this));
    p.drawRoundedRect(alan, kKose, kKose);
    p.setFont(font());
    for (int i = 0; i < basliklar_.size(); ++i) {
        const QRectF d = dilim(i);
        // The raised segment is inset one more pixel, with corner radii 2 smaller, so it sits
        // inside the track's curve.
        if (i == secili_) {
            p.setPen(QPen(Renk::cizgi.renk(this), 1));
            p.setBrush(Renk::zemin.renk(this));
            p.drawRoundedRect(d.adjusted(1, 1, -1, -1), kKose - 2, kKose - 2);
        } else if (i > 0 && i - 1 != secili_) {
            // A hairline between two unselected segments.
            p.setPen(QPen(Renk::cizgi.renk(this), 1));
            p.drawLine(QPointF(d.left(), d.top() + 5), QPointF(d.left(), d.bottom() - 5));
        }
        p.setPen((i == secili_ ? Renk::murekkep : Renk::ikincil).renk(this));
        p.drawText(d, Qt::AlignCenter, basliklar_[i]);
    }
    // The ring is drawn only when focus arrived by Tab or Backtab. Focus given any other way
    // leaves it hidden.
    if (hasFocus() && klavyeOdagi_) {
        p.setPen(QPen(Renk::aura.renk(this), 2));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(alan.adjusted(1, 1, -1, -1), kKose, kKose);
    }
}

void Secici::focusInEvent(QFocusEvent* olay) {
    // Records why focus came, so `paintEvent` can decide whether to draw the ring.
    klavyeOdagi_ = olay->reason() == Qt::TabFocusReason || olay->reason() == Qt::BacktabFocusReason;
    QWidget::focusInEvent(olay);
}

// Acts on release, not press. Points on the 1-pixel border lie outside every segment and are
// ignored. `secili_` is not changed here; the owner must call `setSecili` after handling the
// signal.
void Secici::mouseReleaseEvent(QMouseEvent* olay) {
    if (olay->button() != Qt::LeftButton) return;
    for (int i = 0; i < basliklar_.size(); ++i) {
        if (dilim(i).contains(olay->position())) {
            emit secildi(i);
            return;
        }
    }
}

// Left and Right with no selection both pick segment 0, and both stop at the ends. They still emit
// at an end, for example Left at 0 emits 0 again. Other keys go to the base so Tab still moves
// focus.
void Secici::keyPressEvent(QKeyEvent* olay) {
    if (basliklar_.isEmpty()) return;
    const int adet = static_cast<int>(basliklar_.size());
    if (olay->key() == Qt::Key_Left) {
        emit secildi(secili_ <= 0 ? 0 : secili_ - 1);
    } else if (olay->key() == Qt::Key_Right) {
        emit secildi(secili_ < 0 ? 0 : std::min(secili_ + 1, adet - 1));
    } else {
        QWidget::keyPressEvent(olay);
    }
}

}  // namespace sakvel
