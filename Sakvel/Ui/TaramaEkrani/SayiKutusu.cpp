#include "Sakvel/Ui/TaramaEkrani/SayiKutusu.hpp"

#include <QPainter>
#include <QVBoxLayout>

#include "Sakvel/Ui/Ortak/Yazi.hpp"

namespace sakvel {

SayiKutusu::SayiKutusu(QWidget* ebeveyn)
    : QWidget(ebeveyn),
      deger_(new Yazi(QString(), 18, QFont::Bold, Renk::murekkep, this)),
      etiket_(new Yazi(QString(), 12, QFont::Normal, Renk::ikincil, this)) {
    etiket_->setKaydir(true);
    auto* yerlesim = new QVBoxLayout(this);
    yerlesim->setContentsMargins(12, 10, 12, 10);
    yerlesim->setSpacing(2);
    yerlesim->addWidget(deger_);
    yerlesim->addWidget(etiket_);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void SayiKutusu::ayarla(const QString& deger, const QString& etiket) {
    deger_->setMetin(deger);
    etiket_->setMetin(etiket);
}

QString SayiKutusu::deger() const {
    return deger_->metin();
}

QString SayiKutusu::etiket() const {
    return etiket_->metin();
}

void SayiKutusu::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Renk::cizgi.renk(this), 1));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
}

}  // namespace sakvel
