#include "Sakvel/Ui/TaramaEkrani/Secenek.hpp"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QVBoxLayout>

#include "Sakvel/Ui/Ortak/Yazi.hpp"

namespace sakvel {

Secenek::Secenek(bool kutulu, QWidget* ebeveyn)
    : QWidget(ebeveyn),
      baslik_(new Yazi(QString(), 13, QFont::DemiBold, Renk::murekkep, this)),
      aciklama_(new Yazi(QString(), 12, QFont::Normal, Renk::ikincil, this)) {
    baslik_->setKaydir(true);
    aciklama_->setKaydir(true);
    auto* yatay = new QHBoxLayout(this);
    yatay->setContentsMargins(0, 0, 0, 0);
    yatay->setSpacing(8);
    if (kutulu) {
        kutu_ = new QCheckBox(this);
        kutu_->setFocusPolicy(Qt::TabFocus);
        yatay->addWidget(kutu_, 0, Qt::AlignTop);
        connect(kutu_, &QCheckBox::clicked, this, [this](bool secili) {
            if (degisti_) degisti_(secili);
        });
    }
    auto* dikey = new QVBoxLayout;
    dikey->setSpacing(2);
    dikey->addWidget(baslik_);
    dikey->addWidget(aciklama_);
    yatay->addLayout(dikey, 1);
}

void Secenek::ayarla(const QString& baslik, const QString& aciklama) {
    baslik_->setMetin(baslik);
    aciklama_->setMetin(aciklama);
}

QString Secenek::baslik() const {
    return baslik_->metin();
}

void Secenek::setSecili(bool secili) {
    if (kutu_ != nullptr && kutu_->isChecked() != secili) kutu_->setChecked(secili);
}

void Secenek::mouseReleaseEvent(QMouseEvent* olay) {
    if (kutu_ != nullptr && olay->button() == Qt::LeftButton &&
        rect().contains(olay->position().toPoint())) {
        kutu_->click();
        return;
    }
    QWidget::mouseReleaseEvent(olay);
}

}  // namespace sakvel
