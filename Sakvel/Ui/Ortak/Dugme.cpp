// The buttons' drawing and the default-button key.
#include "Sakvel/Ui/Ortak/Dugme.hpp"

#include <QEvent>
#include <QFocusEvent>
#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>
#include <QShortcut>
#include <cmath>

#include "Sakvel/Ui/Ortak/Yazi.hpp"

namespace sakvel {
namespace {
// Height of primary and secondary buttons; link buttons take the font's line height instead.
constexpr int kYukseklik = 36;
constexpr qreal kKose = 8;
}  // namespace

Dugme::Dugme(Tur tur, const QString& metin, QWidget* ebeveyn)
    : QAbstractButton(ebeveyn), tur_(tur) {
    setText(metin);
    switch (tur_) {
        case Tur::ana:
            setFont(YaziTipi::font(13, QFont::DemiBold));
            break;
        case Tur::ikincil:
            setFont(YaziTipi::font(13, QFont::Medium));
            break;
        case Tur::baglanti:
            setFont(YaziTipi::font(13, QFont::Medium));
            break;
    }
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Only Tab gives focus, so a mouse press does not move focus away from a text field.
    setFocusPolicy(Qt::TabFocus);
    setCursor(Qt::PointingHandCursor);
}

int Dugme::kenarBoslugu() const {
    switch (tur_) {
        case Tur::ana:
            return 20;
        case Tur::ikincil:
            return 16;
        case Tur::baglanti:
            return 0;
    }
    // Reached only with a value outside the enum.
    return 0;
}

QSize Dugme::sizeHint() const {
    const QFontMetricsF olcu(font());
    // A primary button whose label measures 60.3 pixels asks for 61 + 2 × 20 = 101 × 36.
    const int genislik =
        static_cast<int>(std::ceil(olcu.horizontalAdvance(text()))) + 2 * kenarBoslugu();
    if (tur_ == Tur::baglanti) return {genislik, QFontMetrics(font()).height()};
    return {genislik, kYukseklik};
}

// Compares the hint with the current size in both directions: a layout that squeezed the button
// below its hint makes this false.
bool Dugme::sigiyor() const {
    const QSize gereken = sizeHint();
    return gereken.width() <= width() && gereken.height() <= height();
}

void Dugme::setVarsayilan(bool varsayilan) {
    // Returns when nothing changes, so calling it twice does not create duplicate shortcuts;
    // varsayilan() holds exactly while the shortcuts exist.
    if (varsayilan == this->varsayilan()) return;
    if (!varsayilan) {
        delete kisayol_;
        delete kisayol2_;
        kisayol_ = kisayol2_ = nullptr;
        return;
    }
    // Enabled and visible are checked when the key is pressed, not when the shortcut is made, so a
    // disabled or hidden default button ignores Return.
    const auto bas = [this] {
        if (isEnabled() && isVisible()) click();
    };
    // Return and the keypad's Enter are separate keys, so each needs its own shortcut. The
    // shortcuts are children of the button and are deleted with it.
    kisayol_ = new QShortcut(QKeySequence(Qt::Key_Return), this);
    kisayol2_ = new QShortcut(QKeySequence(Qt::Key_Enter), this);
    for (QShortcut* k : {kisayol_, kisayol2_}) {
        // The window context lets Return reach the button whichever widget in its window has
        // focus.
        k->setContext(Qt::WindowShortcut);
        connect(k, &QShortcut::activated, this, bas);
    }
}

void Dugme::changeEvent(QEvent* olay) {
    // A new font changes the label width and so sizeHint, so the layout is told to recompute.
    if (olay->type() == QEvent::FontChange) updateGeometry();
    QAbstractButton::changeEvent(olay);
}

void Dugme::focusInEvent(QFocusEvent* olay) {
    klavyeOdagi_ = olay->reason() == Qt::TabFocusReason || olay->reason() == Qt::BacktabFocusReason;
    QAbstractButton::focusInEvent(olay);
}

void Dugme::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Opacity covers background, ring and label alike.
    if (!isEnabled()) p.setOpacity(0.5);
    // The half-pixel inset puts the 1-pixel border on whole pixels.
    const QRectF alan = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QColor yazi;
    switch (tur_) {
        case Tur::ana: {
            QColor zemin = Renk::aura.renk(this);
            // Pressing lowers only the background's alpha; the label keeps its colour.
            zemin.setAlphaF(isDown() ? 0.8f : 1.0f);
            p.setPen(Qt::NoPen);
            p.setBrush(zemin);
            p.drawRoundedRect(alan, kKose, kKose);
            yazi = Renk::dugmeYazi.renk(this);
            break;
        }
        case Tur::ikincil: {
            QColor zemin = Renk::zemin.renk(this);
            zemin.setAlphaF(isDown() ? 0.7f : 1.0f);
            p.setPen(Qt::NoPen);
            p.setBrush(zemin);
            p.drawRoundedRect(alan, kKose, kKose);
            p.setPen(QPen(Renk::cizgi.renk(this), 1));
            p.setBrush(Qt::NoBrush);
            p.drawRoundedRect(alan, kKose, kKose);
            yazi = Renk::murekkep.renk(this);
            break;
        }
        case Tur::baglanti:
            yazi = Renk::kehribar.renk(this);
            if (isDown()) yazi.setAlphaF(0.7f);
            break;
    }
    if (hasFocus() && klavyeOdagi_) {
        QColor odak = Renk::aura.renk(this);
        odak.setAlphaF(0.6f);
        p.setPen(QPen(odak, 2));
        p.setBrush(Qt::NoBrush);
        // The ring is inset by 1 pixel with the corner radius reduced to match, so it follows the
        // button's curve.
        p.drawRoundedRect(alan.adjusted(1, 1, -1, -1), kKose - 1, kKose - 1);
    }
    p.setPen(yazi);
    p.setFont(font());
    QFont f = font();
    if (tur_ == Tur::baglanti) {
        // A link is underlined only while the mouse is over it.
        f.setUnderline(underMouse());
        p.setFont(f);
    }
    p.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine, text());
}

}  // namespace sakvel
