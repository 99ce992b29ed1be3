/*
 * Shows the running or paused scan: headings, a count line with a status text, a bar and three
 * boxes, refilled from Uygulama on each guncelle. guncelle stores whether the scan is paused in
 * duraklatildi_. The single button's click reads that flag to call baslat() or duraklat(), so a
 * click acts on the state as of the last refresh.
 */
#include "Sakvel/Ui/TaramaEkrani/IlerlemeYuzu.hpp"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "Sakvel/Services/Bicim.hpp"
#include "Sakvel/Services/Dil.hpp"
#include "Sakvel/State/Uygulama.hpp"
#include "Sakvel/Ui/Ortak/Dugme.hpp"
#include "Sakvel/Ui/Ortak/IlerlemeCubugu.hpp"
#include "Sakvel/Ui/Ortak/Logo.hpp"
#include "Sakvel/Ui/Ortak/Not.hpp"
#include "Sakvel/Ui/TaramaEkrani/SayiKutusu.hpp"
#include "Sakvel/Ui/TaramaEkrani/TaramaMetinleri.hpp"
#include "Sakvel/Ui/Ortak/Yazi.hpp"

namespace sakvel {

IlerlemeYuzu::IlerlemeYuzu(TaramaEkrani& ekran, QWidget* ebeveyn)
    : TaramaYuzu(ekran, ebeveyn),
      baslik_(new Yazi(QString(), 18, QFont::Bold, Renk::murekkep, this)),
      altBaslik_(new Yazi(QString(), 13, QFont::Normal, Renk::ikincil, this)),
      dugme_(new IkincilDugme(QString(), this)),
      sayim_(new Yazi(QString(), 13, QFont::DemiBold, Renk::murekkep, this)),
      durum_(new Yazi(QString(), 13, QFont::Normal, Renk::ikincil, this)),
      cubuk_(new IlerlemeCubugu(this)),
      not_(new Not(QString(), false, this)) {
    altBaslik_->setBastanKirp(true);
    durum_->setHizalama(Qt::AlignRight | Qt::AlignVCenter);
    auto* yerlesim = new QVBoxLayout(this);
    yerlesim->setContentsMargins(0, 0, 0, 0);
    yerlesim->setSpacing(18);

    auto* ust = new QHBoxLayout;
    ust->setSpacing(14);
    ust->addWidget(new Logo(44, Renk::murekkep, this), 0, Qt::AlignVCenter);
    auto* basliklar = new QVBoxLayout;
    basliklar->setSpacing(2);
    basliklar->addWidget(baslik_);
    basliklar->addWidget(altBaslik_);
    ust->addLayout(basliklar, 1);
    ust->addWidget(dugme_, 0, Qt::AlignVCenter);
    yerlesim->addLayout(ust);

    auto* ilerleme = new QVBoxLayout;
    ilerleme->setSpacing(8);
    auto* satir = new QHBoxLayout;
    satir->addWidget(sayim_);
    satir->addStretch(1);
    satir->addWidget(durum_);
    ilerleme->addLayout(satir);
    ilerleme->addWidget(cubuk_);
    yerlesim->addLayout(ilerleme);

    auto* kutular = new QHBoxLayout;
    kutular->setSpacing(10);
    for (SayiKutusu*& k : kutular_) {
        k = new SayiKutusu(this);
        kutular->addWidget(k, 1);
    }
    yerlesim->addLayout(kutular);
    yerlesim->addWidget(not_);
    yerlesim->addStretch(1);

    connect(dugme_, &Dugme::clicked, this, [this] {
        if (duraklatildi_) {
            islemler().baslat();
        } else {
            // The reason is stored as shown: in the language of the moment of the press.
            islemler().duraklat(
                Dil::metin(QStringLiteral("Paused"), QStringLiteral("Duraklatıldı")));
        }
    });
}

void IlerlemeYuzu::guncelle() {
    Uygulama& d = u();
    const auto m = [](const char* en, const char* tr) {
        return Dil::metin(QString::fromUtf8(en), QString::fromUtf8(tr));
    };
    // Set here and read by the button's handler; it also picks the title, the button text and the
    // status text, and it is passed to the bar.
    duraklatildi_ = d.tarama().tur() == TaramaDurumu::Tur::duraklatildi;
    const auto& p = d.ilerleme();
    // Neither a progress record nor a pending count of this catalog is known (a catalog
    // switched off before it was prepared): no count, no bar, no figure in the boxes.
    const bool sayiYok = !p && !d.taranacak();
    // The dash shown in the boxes when no count is known.
    const QString bilinmiyor = QStringLiteral("—");

    baslik_->setMetin(duraklatildi_ ? m("Scan paused", "Tarama duraklatıldı")
                                    : m("Scanning photos", "Kareler taranıyor"));
    altBaslik_->setMetin(TaramaMetinleri::katalogAdi(d.katalog()) + QStringLiteral(" · ") +
                         d.modelAdi());
    dugme_->setText(duraklatildi_ ? m("Resume", "Sürdür") : m("Pause", "Duraklat"));
    dugme_->updateGeometry();

    const QString kare = m("photos", "kare");
    // There are three cases. With a record the line shows biten / toplam; with only a pending
    // count it shows 0 / that count, for example "0 / 350 photos"; with neither it is empty.
    if (p) {
        sayim_->setMetin(sayi(p->biten) + QStringLiteral(" / ") + sayi(p->toplam) +
                         QLatin1Char(' ') + kare);
    } else if (d.taranacak()) {
        sayim_->setMetin(sayi(0) + QStringLiteral(" / ") + sayi(*d.taranacak()) + QLatin1Char(' ') +
                         kare);
    } else {
        sayim_->setMetin(QString());
    }
    // While paused, the reason stored at the pause replaces the remaining-time text.
    durum_->setMetin(duraklatildi_ ? d.tarama().neden() : TaramaMetinleri::kalanMetni(p));
    // The bar is hidden only when neither a record nor a pending count is known.
    cubuk_->setVisible(!sayiYok);
    if (p) {
        // toplam is raised to at least 1 so the maximum is never zero; a record of 0 of 0 is drawn
        // as 0 of 1.
        cubuk_->ayarla(static_cast<double>(p->biten),
                       static_cast<double>(std::max<std::int64_t>(p->toplam, 1)), duraklatildi_);
    } else {
        // Without a record, the bar is drawn empty at 0 of 1.
        cubuk_->ayarla(0, 1, duraklatildi_);
    }

    // With a count but no record, the speed box shows hizMetni(0.0) and the unreadable box shows
    // 0.
    kutular_[0]->ayarla(sayiYok ? bilinmiyor : TaramaMetinleri::hizMetni(p ? p->hiz : 0.0),
                        m("photos / second", "kare / saniye"));
    kutular_[1]->ayarla(sayiYok ? bilinmiyor : sayi(p ? p->hata : 0),
                        m("unreadable photos", "okunamayan kare"));
    // bekleyenToplami combines the waiting disks, the problem list and the record into one number.
    kutular_[2]->ayarla(
        sayiYok ? bilinmiyor : sayi(bekleyenToplami(d.bekleyenDiskler(), d.sorunlular(), p)),
        m("photos waiting for a disk", "kare diski bekliyor"));
    // A fixed note, set again on each refresh through Dil::metin.
    not_->setMetin(
        m("You can close this window; follow the scan from the Sakvel icon in the menu bar. "
          "If the Mac shuts down, the scan resumes where it left off.",
          "Bu pencereyi kapatabilirsiniz; tarama menü çubuğundaki Sakvel simgesinden izlenir. "
          "Mac kapanırsa kaldığı yerden sürer."));
}

}  // namespace sakvel
