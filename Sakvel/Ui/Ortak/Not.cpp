/*
 * Builds the note from a symbol and a wrapping text in a horizontal row, both top-aligned.
 * setUyari switches symbol, text colour and background together, and the background is painted as
 * a rounded rectangle.
 */
#include "Sakvel/Ui/Ortak/Not.hpp"

#include <QHBoxLayout>
#include <QPainter>

#include "Sakvel/Ui/Ortak/Renk.hpp"
#include "Sakvel/Ui/Ortak/Simge.hpp"
#include "Sakvel/Ui/Ortak/Yazi.hpp"

namespace sakvel {

// uyari_ starts as the opposite of the requested value so the setUyari call at the end of the
// constructor does not return early and applies the colours and symbol.
Not::Not(const QString& metin, bool uyari, QWidget* ebeveyn)
    : QWidget(ebeveyn),
      uyari_(!uyari),
      simge_(new Simge(Simge::Tur::bilgi, 14, Renk::yazi3, this)),
      yazi_(new Yazi(metin, 12, QFont::Normal, Renk::yazi3, this)) {
    yazi_->setKaydir(true);
    yazi_->setSatirAraligi(1);
    auto* yerlesim = new QHBoxLayout(this);
    yerlesim->setContentsMargins(12, 10, 12, 10);
    yerlesim->setSpacing(10);
    yerlesim->addWidget(simge_, 0, Qt::AlignTop);
    yerlesim->addWidget(yazi_, 1, Qt::AlignTop);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setUyari(uyari);
}

QString Not::metin() const {
    return yazi_->metin();
}

void Not::setMetin(const QString& metin) {
    yazi_->setMetin(metin);
}

void Not::setUyari(bool uyari) {
    if (uyari == uyari_) return;
    uyari_ = uyari;
    // Symbol and text share one colour pair: warning text colour for a warning, the faint text
    // colour otherwise.
    const RenkCifti renk = uyari ? Renk::uyariYazi : Renk::yazi3;
    simge_->setTur(uyari ? Simge::Tur::uyari : Simge::Tur::bilgi);
    simge_->setRenk(renk);
    yazi_->setRenk(renk);
    update();
}

void Not::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    // Sand behind information, the warning background behind a warning.
    p.setBrush((uyari_ ? Renk::uyariZemin : Renk::kum).renk(this));
    p.drawRoundedRect(QRectF(rect()), 8, 8);
}

}  // namespace sakvel
