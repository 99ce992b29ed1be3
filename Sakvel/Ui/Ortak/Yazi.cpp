// Fonts and the text widget.
#include "Sakvel/Ui/Ortak/Yazi.hpp"

#include <QFontMetrics>
#include <QPainter>
#include <QTextLayout>
#include <QTextOption>
#include <cmath>

namespace sakvel {

namespace YaziTipi {

QString aile() {
    return QStringLiteral("Inter");
}

// A pixel size, not a point size, keeps text the same number of device-independent pixels on every
// screen. Hinting is off so widths measured here match what is drawn.
QFont font(int piksel, QFont::Weight agirlik) {
    QFont f(aile());
    f.setPixelSize(piksel);
    f.setWeight(agirlik);
    f.setHintingPreference(QFont::PreferNoHinting);
    return f;
}

}  // namespace YaziTipi

namespace {

// Lays `metin` out in lines of `genislik` pixels; returns the height it takes.
int yerlestir(QTextLayout& yerlesim, int genislik, int satirAraligi) {
    // Words longer than the width are broken anywhere instead of overflowing. Spacing is added
    // only between lines, and the total is rounded up. Example: two 17-pixel lines with spacing 4
    // give 38.
    QTextOption secenek;
    secenek.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    yerlesim.setTextOption(secenek);
    yerlesim.beginLayout();
    qreal y = 0;
    bool ilk = true;
    for (;;) {
        QTextLine satir = yerlesim.createLine();
        if (!satir.isValid()) break;
        if (!ilk) y += satirAraligi;
        ilk = false;
        satir.setLineWidth(genislik);
        satir.setPosition(QPointF(0, y));
        y += satir.height();
    }
    yerlesim.endLayout();
    return static_cast<int>(std::ceil(y));
}

}  // namespace

Yazi::Yazi(const QString& metin, int piksel, QFont::Weight agirlik, const RenkCifti& renk,
           QWidget* ebeveyn)
    : QWidget(ebeveyn), metin_(metin), renk_(renk) {
    setFont(YaziTipi::font(piksel, agirlik));
    // Sets the size policy from the default flags; both setters that change a flag call it again.
    politika();
}

void Yazi::setMetin(const QString& metin) {
    if (metin == metin_) return;
    metin_ = metin;
    updateGeometry();
    update();
}

void Yazi::setRenk(const RenkCifti& renk) {
    renk_ = renk;
    update();
}

void Yazi::setKaydir(bool kaydir) {
    kaydir_ = kaydir;
    politika();
    updateGeometry();
}

void Yazi::setSatirAraligi(int piksel) {
    satirAraligi_ = piksel;
    updateGeometry();
}

void Yazi::setBastanKirp(bool kirp) {
    bastanKirp_ = kirp;
    politika();
    updateGeometry();
}

void Yazi::setHizalama(Qt::Alignment hizalama) {
    hizalama_ = hizalama;
    update();
}

// Plain single-line text uses Minimum horizontally, so a layout cannot squeeze it below its full
// width. Wrapped or left-elided text may shrink. Height is always fixed, and height-for-width is
// enabled only when wrapping.
void Yazi::politika() {
    QSizePolicy p(kaydir_ || bastanKirp_ ? QSizePolicy::Preferred : QSizePolicy::Minimum,
                  QSizePolicy::Fixed);
    p.setHeightForWidth(kaydir_);
    setSizePolicy(p);
}

int Yazi::tekSatirGenisligi() const {
    return static_cast<int>(std::ceil(QFontMetricsF(font()).horizontalAdvance(metin_)));
}

QSize Yazi::sizeHint() const {
    const int yukseklik = QFontMetrics(font()).height();
    if (kaydir_) {
        // Wrapped text asks for at most 480 pixels of width and the height that width needs.
        const int genislik = std::min(tekSatirGenisligi(), 480);
        return {genislik, heightForWidth(genislik)};
    }
    return {tekSatirGenisligi(), yukseklik};
}

QSize Yazi::minimumSizeHint() const {
    const int yukseklik = QFontMetrics(font()).height();
    if (bastanKirp_)
        return {QFontMetrics(font()).horizontalAdvance(QStringLiteral("…")) * 4, yukseklik};
    if (!kaydir_) return {tekSatirGenisligi(), yukseklik};
    // The longest word.
    int enUzun = 0;
    const QFontMetricsF olcu(font());
    // Words are split on spaces only, and the result is capped at 200 pixels. Longer words wrap
    // anywhere anyway.
    for (const QString& kelime : metin_.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        enUzun = std::max(enUzun, static_cast<int>(std::ceil(olcu.horizontalAdvance(kelime))));
    }
    return {std::min(enUzun, 200), heightForWidth(std::min(enUzun, 200))};
}

int Yazi::heightForWidth(int genislik) const {
    if (!kaydir_) return QFontMetrics(font()).height();
    // Empty wrapped text still takes one line's height, so the widget does not collapse. The width
    // is clamped to at least 1 before layout.
    if (metin_.isEmpty()) return QFontMetrics(font()).height();
    QTextLayout yerlesim(metin_, font());
    return yerlestir(yerlesim, std::max(genislik, 1), satirAraligi_);
}

// Wrapped text fits when its height at the current width fits. Single-line text also needs its
// line height, and it needs the full width unless it elides.
bool Yazi::sigiyor() const {
    if (kaydir_) return heightForWidth(width()) <= height();
    if (QFontMetrics(font()).height() > height()) return false;
    return bastanKirp_ || tekSatirGenisligi() <= width();
}

void Yazi::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setPen(renk_.renk(this));
    p.setFont(font());
    if (kaydir_) {
        // Wrapped text is laid out again at the current width on every paint and drawn from the
        // top left; `hizalama_` is not used on this path.
        QTextLayout yerlesim(metin_, font());
        yerlestir(yerlesim, width(), satirAraligi_);
        yerlesim.draw(&p, QPointF(0, 0));
        return;
    }
    QString gosterilen = metin_;
    // Eliding on the left keeps the end of the text and drops its start.
    if (bastanKirp_) gosterilen = QFontMetrics(font()).elidedText(metin_, Qt::ElideLeft, width());
    // `TextSingleLine` draws any line breaks in the text as spaces, so the drawing never grows
    // past the one fixed line.
    p.drawText(rect(), static_cast<int>(hizalama_) | Qt::TextSingleLine, gosterilen);
}

}  // namespace sakvel
