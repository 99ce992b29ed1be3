/*
 * Shows the error face: a fixed title, the state's taramaHatasi in a warning Not, and a retry
 * button. guncelle rewrites all three texts on each call.
 */
#include "Sakvel/Ui/TaramaEkrani/HataYuzu.hpp"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "Sakvel/Services/Dil.hpp"
#include "Sakvel/State/Uygulama.hpp"
#include "Sakvel/Ui/Ortak/Baslik.hpp"
#include "Sakvel/Ui/Ortak/Dugme.hpp"
#include "Sakvel/Ui/Ortak/Not.hpp"

namespace sakvel {

HataYuzu::HataYuzu(TaramaEkrani& ekran, QWidget* ebeveyn)
    : TaramaYuzu(ekran, ebeveyn),
      baslik_(new Baslik(QString(), this)),
      not_(new Not(QString(), true, this)),
      yeniden_(new AnaDugme(QString(), this)) {
    auto* yerlesim = new QVBoxLayout(this);
    yerlesim->setContentsMargins(0, 0, 0, 0);
    yerlesim->setSpacing(16);
    yerlesim->addWidget(baslik_);
    yerlesim->addWidget(not_);
    yerlesim->addWidget(yeniden_, 0, Qt::AlignLeft);
    yerlesim->addStretch(1);
    // The error is cleared before hazirlan() is called, so preparation starts with no taramaHatasi
    // left in the state.
    connect(yeniden_, &Dugme::clicked, this, [this] {
        u().setTaramaHatasi(std::nullopt);
        islemler().hazirlan();
    });
}

void HataYuzu::guncelle() {
    baslik_->setMetin(
        Dil::metin(QStringLiteral("Something went wrong"), QStringLiteral("Bir sorun çıktı")));
    // When no error is stored, the note is empty rather than showing stale text.
    not_->setMetin(u().taramaHatasi().value_or(QString()));
    yeniden_->setText(Dil::metin(QStringLiteral("Try again"), QStringLiteral("Yeniden dene")));
    yeniden_->updateGeometry();
}

}  // namespace sakvel
