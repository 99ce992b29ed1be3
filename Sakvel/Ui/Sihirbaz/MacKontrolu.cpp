/*
 * Checks this computer before setup and shows one row per check. denetle() runs the system checks
 * against the storage folder path and stores the result in the shared Uygulama state. The
 * constructor runs it once, and the "Check again" button runs it again. yenile() reads the overall
 * verdict and the stored list from that state. It rebuilds the rows only when the list differs
 * from the copy it rendered last.
 */
#include "Sakvel/Ui/Sihirbaz/MacKontrolu.hpp"

#include <QBoxLayout>

#include "Sakvel/Services/Dil.hpp"
#include "Sakvel/State/Uygulama.hpp"
#include "Sakvel/Ui/Ortak/Aciklama.hpp"
#include "Sakvel/Ui/Sihirbaz/AltCubuk.hpp"
#include "Sakvel/Ui/Ortak/Baslik.hpp"
#include "Sakvel/Ui/Ortak/Cizgi.hpp"
#include "Sakvel/Ui/Ortak/Dugme.hpp"
#include "Sakvel/Ui/Ortak/Kap.hpp"
#include "Sakvel/Ui/Sihirbaz/Onay.hpp"
#include "Sakvel/Ui/Ortak/Yazi.hpp"

namespace sakvel {

MacKontrolu::MacKontrolu(Uygulama& u, QWidget* ebeveyn)
    : AdimSayfasi(u, 14, ebeveyn),
      baslik_(new Baslik(QString(), this)),
      aciklama_(new Aciklama(QString(), this)),
      liste_(new Kap(std::nullopt, Renk::cizgi, 10, this)),
      yeniden_(new IkincilDugme(QString(), this)) {
    sutun()->addWidget(baslik_);
    sutun()->addWidget(aciklama_);
    auto* listeYerlesimi = new QVBoxLayout(liste_);
    listeYerlesimi->setContentsMargins(0, 0, 0, 0);
    listeYerlesimi->setSpacing(0);
    sutun()->addWidget(liste_);
    sutun()->addWidget(yeniden_, 0, Qt::AlignLeft);
    // The button reruns the check on the same storage path, and the new result goes into the state
    // object.
    connect(yeniden_, &Dugme::clicked, this, [this] { denetle(); });
    // Shown: the check runs (again, when the user comes back with Back).
    denetle();
    bitir();
}

void MacKontrolu::denetle() {
    // The checks take the storage folder path, so changing that path can change the result.
    u_.setKontroller(Sistem::kontroller(u_.kayitYeriYolu()));
}

void MacKontrolu::yenile() {
    const bool uygun = u_.macUygun();
    baslik_->setMetin(uygun ? Dil::metin(QStringLiteral("Your Mac is ready for Sakvel"),
                                         QStringLiteral("Mac'iniz Sakvel için uygun"))
                            : Dil::metin(QStringLiteral("There is a problem with this Mac"),
                                         QStringLiteral("Bu Mac'te bir sorun var")));
    aciklama_->setMetin(Dil::metin(QStringLiteral("We checked this Mac before setup."),
                                   QStringLiteral("Kurulumdan önce bu Mac'i kontrol ettik.")));
    yeniden_->setText(Dil::metin(QStringLiteral("Check again"), QStringLiteral("Yeniden kontrol et")));
    // The label changes with the language, so updateGeometry() lets the layout pick up the new
    // button width.
    yeniden_->updateGeometry();
    yeniden_->setVisible(!uygun);

    // The rows, rebuilt only when they changed; every row has its divider, the last one too.
    if (ilk_ || u_.kontroller() != gosterilen_) {
        ilk_ = false;
        gosterilen_ = u_.kontroller();
        auto* yerlesim = static_cast<QVBoxLayout*>(liste_->layout());
        // takeAt(0) returns null once the layout is empty, which ends the loop. Row widgets are
        // released with deleteLater() and each layout item is deleted directly.
        while (QLayoutItem* oge = yerlesim->takeAt(0)) {
            if (QWidget* w = oge->widget()) w->deleteLater();
            delete oge;
        }
        for (const Kontrol& k : gosterilen_) {
            auto* satir = new QWidget(liste_);
            auto* yatayYerlesim = new QHBoxLayout(satir);
            yatayYerlesim->setContentsMargins(14, 11, 14, 11);
            yatayYerlesim->setSpacing(12);
            yatayYerlesim->addWidget(new Onay(k.uygun, satir), 0, Qt::AlignVCenter);
            auto* ad = new Yazi(k.ad, 13, QFont::DemiBold, Renk::murekkep, satir);
            // The fixed 140-pixel name column lines the values up across all rows. The value
            // column takes the rest and has stretch 1.
            ad->setFixedWidth(140);
            yatayYerlesim->addWidget(ad, 0, Qt::AlignVCenter);
            auto* deger = new Yazi(k.deger, 13, QFont::Normal, Renk::yazi2, satir);
            deger->setKaydir(true);
            yatayYerlesim->addWidget(deger, 1, Qt::AlignVCenter);
            yerlesim->addWidget(satir);
            yerlesim->addWidget(new Cizgi(Qt::Horizontal, liste_));
        }
    }
    // Continue follows the same macUygun() verdict that picks the title and hides "Check again".
    cubuk()->ayarla(std::nullopt, Dil::metin(QStringLiteral("Continue"), QStringLiteral("Devam")),
                    uygun, true);
}

}  // namespace sakvel
