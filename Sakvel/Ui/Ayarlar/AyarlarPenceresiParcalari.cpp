// The settings pages' shared pieces.
#include "Sakvel/Ui/Ayarlar/AyarlarPenceresiParcalari.hpp"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include "Sakvel/State/Uygulama.hpp"
#include "Sakvel/Ui/Ortak/Yazi.hpp"
#include "Sakvel/Ui/Ortak/Yenileyici.hpp"

namespace sakvel::ayarlar {

AyarSayfasi::AyarSayfasi(Uygulama& u, int aralik, QWidget* ebeveyn)
    : QWidget(ebeveyn), u_(u), sutun_(new QVBoxLayout(this)) {
    sutun_->setContentsMargins(24, 24, 24, 24);
    sutun_->setSpacing(aralik);
    // A hidden page is rebuilt when it shows again.
    yenileyici_ = new Yenileyici(this, [this] {
        if (isVisible()) simdiYenile();
    });
    connect(&u_, &Uygulama::degisti, yenileyici_, &Yenileyici::iste);
}

void AyarSayfasi::simdiYenile() {
    yenile();
}

void AyarSayfasi::showEvent(QShowEvent* olay) {
    // Every showing (the window opened again, the page's tab chosen) reads the state, the
    // free space and the catalog folders afresh: they change without the state object
    // publishing anything.
    simdiYenile();
    QWidget::showEvent(olay);
}

Yazi* notYazisi(QWidget* ebeveyn) {
    auto* yazi = new Yazi(QString(), 12, QFont::Normal, Renk::ikincil, ebeveyn);
    yazi->setKaydir(true);
    return yazi;
}

Satir::Satir(const QString& baslik, QWidget* ebeveyn)
    : QWidget(ebeveyn),
      baslik_(new Yazi(baslik, 13, QFont::Normal, Renk::ikincil, this)),
      icerik_(new QVBoxLayout) {
    baslik_->setFixedWidth(140);
    baslik_->setHizalama(Qt::AlignRight | Qt::AlignVCenter);
    auto* yatay = new QHBoxLayout(this);
    yatay->setContentsMargins(0, 0, 0, 0);
    yatay->setSpacing(16);
    yatay->addWidget(baslik_, 0, Qt::AlignTop);
    icerik_->setContentsMargins(0, 0, 0, 0);
    icerik_->setSpacing(8);
    yatay->addLayout(icerik_, 1);
}

void Satir::ekle(QWidget* icerik) {
    icerik->setParent(this);
    icerik_->addWidget(icerik, 0, Qt::AlignLeft);
    if (ilk_) {
        // The label takes the first control's height and centres in it, so its text sits
        // level with the control's text.
        ilk_ = false;
        baslik_->setFixedHeight(
            std::max(icerik->sizeHint().height(), baslik_->sizeHint().height()));
    }
}

Kutu::Kutu(QWidget* sag, QWidget* ebeveyn)
    : QWidget(ebeveyn),
      baslik_(new Yazi(QString(), 13, QFont::DemiBold, Renk::murekkep, this)),
      alt_(new Yazi(QString(), 12, QFont::Normal, Renk::ikincil, this)) {
    alt_->setKaydir(true);
    auto* yatay = new QHBoxLayout(this);
    yatay->setContentsMargins(12, 12, 12, 12);
    yatay->setSpacing(12);
    auto* metinler = new QVBoxLayout;
    metinler->setContentsMargins(0, 0, 0, 0);
    metinler->setSpacing(2);
    metinler->addWidget(baslik_);
    metinler->addWidget(alt_);
    yatay->addLayout(metinler, 1);
    sag->setParent(this);
    yatay->addWidget(sag, 0, Qt::AlignVCenter);
}

void Kutu::setBaslik(const QString& metin) {
    baslik_->setMetin(metin);
}

void Kutu::setAlt(const QString& metin) {
    alt_->setMetin(metin);
}

void Kutu::paintEvent(QPaintEvent*) {
    cerceveCiz(this);
}

void cerceveCiz(QWidget* w) {
    QPainter p(w);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Renk::cizgi.renk(w), 1));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(w->rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
}

}  // namespace sakvel::ayarlar
