/*
 * Shows the preparation face: a fixed title, a spinner beside the text
 * TaramaMetinleri::hazirlikMetni makes from hazirlikBeklemesi, and a fixed note about disk
 * permissions. The face has no buttons; guncelle only copies state into the texts, so each refresh
 * shows the current wait.
 */
#include "Sakvel/Ui/TaramaEkrani/HazirlikYuzu.hpp"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "Sakvel/Services/Dil.hpp"
#include "Sakvel/State/Uygulama.hpp"
#include "Sakvel/Ui/Ortak/Baslik.hpp"
#include "Sakvel/Ui/Ortak/IlerlemeCubugu.hpp"
#include "Sakvel/Ui/Ortak/Not.hpp"
#include "Sakvel/Ui/Ortak/Yazi.hpp"
#include "Sakvel/Ui/TaramaEkrani/TaramaMetinleri.hpp"

namespace sakvel {

HazirlikYuzu::HazirlikYuzu(TaramaEkrani& ekran, QWidget* ebeveyn)
    : TaramaYuzu(ekran, ebeveyn),
      baslik_(new Baslik(QString(), this)),
      yapilan_(new Yazi(QString(), 13, QFont::Normal, Renk::ikincil, this)),
      not_(new Not(QString(), false, this)) {
    yapilan_->setKaydir(true);
    auto* yerlesim = new QVBoxLayout(this);
    yerlesim->setContentsMargins(0, 0, 0, 0);
    yerlesim->setSpacing(12);
    yerlesim->addWidget(baslik_);
    auto* satir = new QHBoxLayout;
    satir->setSpacing(8);
    // The spinner is owned through its parent and kept in no field, since nothing here touches it
    // after construction.
    satir->addWidget(new DonenCark(this), 0, Qt::AlignVCenter);
    satir->addWidget(yapilan_, 1, Qt::AlignVCenter);
    yerlesim->addLayout(satir);
    yerlesim->addWidget(not_);
    yerlesim->addStretch(1);
}

void HazirlikYuzu::guncelle() {
    baslik_->setMetin(
        Dil::metin(QStringLiteral("Preparing the scan"), QStringLiteral("Tarama hazırlanıyor")));
    // What the preparation does, or what it waits for.
    yapilan_->setMetin(TaramaMetinleri::hazirlikMetni(u().hazirlikBeklemesi()));
    // The note is set again on every refresh, like the other texts, so it follows whichever
    // language Dil::metin picks at that moment.
    not_->setMetin(Dil::metin(
        QStringLiteral(
            "If macOS asks for permission for a disk, click \"Allow\". If you declined by "
            "mistake: in System Settings › Privacy & Security › Files and Folders › Sakvel, "
            "turn the disk on, then restart Sakvel."),
        QStringLiteral("macOS bir disk için izin isterse \"İzin Ver\"e (Allow) basın. Yanlışlıkla "
                       "reddettiyseniz: System Settings › Privacy & Security › Files and Folders › "
                       "Sakvel'de ilgili diski açın, sonra Sakvel'i yeniden başlatın.")));
}

}  // namespace sakvel
