/*
 * Builds the bar once with empty texts and lets each step refill it through ayarla on every
 * rebuild; the Next button's click either runs the action the step last passed or raises the
 * state's step by one, and Back always lowers it by one.
 */
#include "Sakvel/Ui/Sihirbaz/AltCubuk.hpp"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "Sakvel/Services/Dil.hpp"
#include "Sakvel/State/Uygulama.hpp"
#include "Sakvel/Ui/Ortak/Cizgi.hpp"
#include "Sakvel/Ui/Ortak/Dugme.hpp"
#include "Sakvel/Ui/Ortak/Yazi.hpp"

namespace sakvel {

AltCubuk::AltCubuk(Uygulama& u, QWidget* ebeveyn)
    : QWidget(ebeveyn),
      u_(u),
      geri_(new IkincilDugme(QString(), this)),
      not_(new Yazi(QString(), 12, QFont::Normal, Renk::ikincil, this)),
      ileri_(new AnaDugme(QString(), this)) {
    auto* dikey = new QVBoxLayout(this);
    dikey->setContentsMargins(0, 0, 0, 0);
    dikey->setSpacing(0);
    dikey->addWidget(new Cizgi(Qt::Horizontal, this));
    dikey->addSpacing(16);
    auto* satir = new QHBoxLayout;
    satir->setSpacing(8);
    satir->addWidget(geri_);
    satir->addWidget(not_);
    satir->addStretch(1);
    satir->addWidget(ileri_);
    dikey->addLayout(satir);
    ileri_->setVarsayilan(true);

    connect(geri_, &Dugme::clicked, this, [this] { u_.setAdim(u_.adim() - 1); });
    connect(ileri_, &Dugme::clicked, this, [this] {
        if (ileriEylem_) {
            // The action may replace this bar; keep it alive for the call.
            const auto eylem = ileriEylem_;
            eylem();
        } else {
            u_.setAdim(u_.adim() + 1);
        }
    });
    // Starts with Back hidden, no note and Next enabled with an empty title, until the step's
    // first yenile fills it.
    ayarla(std::nullopt, QString(), true, false);
}

void AltCubuk::ayarla(const std::optional<QString>& notMetni, const QString& ileri, bool ileriAcik,
                      bool geriVar, std::function<void()> ileriEylem) {
    geri_->setText(Dil::metin(QStringLiteral("Back"), QStringLiteral("Geri")));
    geri_->updateGeometry();
    geri_->setVisible(geriVar);
    not_->setMetin(notMetni.value_or(QString()));
    not_->setVisible(notMetni.has_value());
    ileri_->setText(ileri);
    ileri_->updateGeometry();
    ileri_->setEnabled(ileriAcik);
    // An empty function, the default, makes Next fall back to raising the step by one, so a step
    // that stops passing its action loses it at its next rebuild.
    ileriEylem_ = std::move(ileriEylem);
}

}  // namespace sakvel
