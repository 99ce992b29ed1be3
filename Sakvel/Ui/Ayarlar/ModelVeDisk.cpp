// The Model & Disk page.
#include "Sakvel/Ui/Ayarlar/ModelVeDisk.hpp"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "Sakvel/Services/Bicim.hpp"
#include "Sakvel/Services/Dil.hpp"
#include "Sakvel/Services/Sistem.hpp"
#include "Sakvel/State/Uygulama.hpp"
#include "Sakvel/Ui/Ortak/Dugme.hpp"
#include "Sakvel/Ui/Ortak/IlerlemeCubugu.hpp"
#include "Sakvel/Ui/Ortak/Renk.hpp"
#include "Sakvel/Ui/Ortak/Yazi.hpp"

namespace sakvel {

using namespace ayarlar;

// Each of the two boxes holds a secondary button: the model switch and the storage move. Below
// them come a status row (spinner plus text), the page note and a final stretch that keeps
// everything at the top. The buttons only call Uygulama, and every text is filled later by yenile.
ModelVeDisk::ModelVeDisk(Uygulama& u, QWidget* ebeveyn) : AyarSayfasi(u, 12, ebeveyn) {
    setObjectName(QStringLiteral("modelVeDisk"));

    degistir_ = new IkincilDugme;
    degistir_->setObjectName(QStringLiteral("modeliDegistir"));
    model_ = new Kutu(degistir_, this);
    model_->setObjectName(QStringLiteral("modelKutusu"));
    connect(degistir_, &Dugme::clicked, this, [this] { u_.modeliDegistir(); });

    tasi_ = new IkincilDugme;
    tasi_->setObjectName(QStringLiteral("kayitYeriniTasi"));
    yer_ = new Kutu(tasi_, this);
    yer_->setObjectName(QStringLiteral("kayitYeriKutusu"));
    connect(tasi_, &Dugme::clicked, this, [this] { u_.kayitYeriniTasi(); });

    durumSatiri_ = new QWidget(this);
    durumSatiri_->setObjectName(QStringLiteral("durumSatiri"));
    auto* durumYerlesimi = new QHBoxLayout(durumSatiri_);
    durumYerlesimi->setContentsMargins(0, 0, 0, 0);
    durumYerlesimi->setSpacing(8);
    donen_ = new DonenCark(durumSatiri_);
    durum_ = notYazisi(durumSatiri_);
    durumYerlesimi->addWidget(donen_, 0, Qt::AlignVCenter);
    durumYerlesimi->addWidget(durum_, 1, Qt::AlignVCenter);

    not_ = notYazisi(this);

    sutun()->addWidget(model_);
    sutun()->addWidget(yer_);
    sutun()->addWidget(durumSatiri_);
    sutun()->addWidget(not_);
    sutun()->addStretch(1);
}

// Recomputes every text from Uygulama on each call, so a change of language, model, folder or move
// state shows after the next call.
void ModelVeDisk::yenile() {
    const bool en = Dil::ingilizce();
    // Any model value other than "hizli" is treated as the larger model, both for the title suffix
    // and for the button that offers the other model.
    const bool hizli = u_.model() == QLatin1String("hizli");
    model_->setBaslik(
        QStringLiteral("Model: ") + u_.modelAdi() +
        (hizli ? QStringLiteral(" (SigLIP 2 Base)") : QStringLiteral(" (SigLIP 2 So400m)")));
    if (hizli) {
        model_->setAlt(en ? QStringLiteral("Fast and light · 1.1 GB")
                          : QStringLiteral("Hızlı ve hafif · 1,1 GB"));
        degistir_->setText(en ? QStringLiteral("Switch to Best results…")
                              : QStringLiteral("En iyi sonuca geç…"));
    } else {
        model_->setAlt(en ? QStringLiteral("Most accurate in text search · 3.2 GB")
                          : QStringLiteral("Yazıyla aramada en isabetli · 3,2 GB"));
        degistir_->setText(en ? QStringLiteral("Switch to Fast…")
                              : QStringLiteral("Hızlı modele geç…"));
    }
    // The button's width changes with its text and the language, so updateGeometry lets the box
    // measure it again.
    degistir_->updateGeometry();

    const QString yol = u_.kayitYeriYolu();
    // The free space of the volume holding the storage folder, formatted by ondalik with no
    // decimals.
    const QString bos = ondalik(Sistem::bosAlanGB(yol), 0);
    yer_->setBaslik(en ? QStringLiteral("Model and search index")
                       : QStringLiteral("Model ve arama dizini"));
    yer_->setAlt(yol +
                 (en ? QStringLiteral(" · %1 GB free") : QStringLiteral(" · %1 GB boş")).arg(bos));
    tasi_->setText(en ? QStringLiteral("Move to another disk…")
                      : QStringLiteral("Başka diske taşı…"));
    tasi_->updateGeometry();

    const bool tasiniyor = u_.tasiniyor();
    degistir_->setEnabled(!tasiniyor);
    tasi_->setEnabled(!tasiniyor);

    // The status row stays shown whenever a status text exists, while the spinner turns only
    // during tasiniyor. A finished move can therefore keep its last message without the spinner.
    const auto& durum = u_.tasimaDurumu();
    durumSatiri_->setVisible(durum.has_value());
    donen_->setVisible(tasiniyor);
    // With no status, the text is cleared, so an old message does not linger in the hidden row.
    durum_->setMetin(durum.value_or(QString()));

    not_->setMetin(en ? QStringLiteral("If the model changes, the whole catalog is scanned again; "
                                       "searches keep using the old index until the new scan "
                                       "finishes. Search is briefly unavailable while moving.")
                      : QStringLiteral("Model değişirse bütün katalog yeniden taranır; yeni tarama "
                                       "bitene kadar eski dizinle arama sürer. Taşıma sırasında "
                                       "arama kısa süre kapalı kalır."));
}

}  // namespace sakvel
