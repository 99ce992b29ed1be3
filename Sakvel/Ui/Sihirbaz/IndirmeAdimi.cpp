/*
 * Shows the model download step: the constructor starts the download through the state as soon as
 * the view is made, and yenile redraws the heading, progress bar and status line from u_.indirme()
 * and u_.modelHazir() on every change. An error from the state shows its text with a Try again
 * button that starts the download once more. Continue is enabled only once the model is ready; its
 * action moves the state to step 6 and prepares the scan.
 */
#include "Sakvel/Ui/Sihirbaz/IndirmeAdimi.hpp"

#include <QBoxLayout>
#include <algorithm>

#include "Sakvel/Services/Bicim.hpp"
#include "Sakvel/Services/Dil.hpp"
#include "Sakvel/State/Uygulama.hpp"
#include "Sakvel/Ui/Ortak/Aciklama.hpp"
#include "Sakvel/Ui/Sihirbaz/AltCubuk.hpp"
#include "Sakvel/Ui/Ortak/Baslik.hpp"
#include "Sakvel/Ui/Ortak/Dugme.hpp"
#include "Sakvel/Ui/Ortak/IlerlemeCubugu.hpp"
#include "Sakvel/Ui/Ortak/Not.hpp"
#include "Sakvel/Ui/Ortak/Yazi.hpp"

namespace sakvel {

IndirmeAdimi::IndirmeAdimi(Uygulama& u, QWidget* ebeveyn)
    : AdimSayfasi(u, 14, ebeveyn),
      baslik_(new Baslik(QString(), this)),
      aciklama_(new Aciklama(QString(), this)),
      ilerleme_(new IlerlemeCubugu(this)),
      durum_(new Yazi(QString(), 13, QFont::Normal, Renk::ikincil, this)),
      hata_(new Not(QString(), true, this)),
      yeniden_(new IkincilDugme(QString(), this)),
      bilgi_(new Not(QString(), false, this)) {
    sutun()->addWidget(baslik_);
    sutun()->addWidget(aciklama_);
    auto* cubukKutusu = new QVBoxLayout;
    cubukKutusu->setContentsMargins(0, 10, 0, 0);
    cubukKutusu->addWidget(ilerleme_);
    sutun()->addLayout(cubukKutusu);
    sutun()->addWidget(durum_);
    sutun()->addWidget(hata_);
    sutun()->addWidget(yeniden_, 0, Qt::AlignLeft);
    sutun()->addWidget(bilgi_);
    connect(yeniden_, &Dugme::clicked, this, [this] { u_.modeliIndir(); });
    // Shown: one run that makes the chosen model ready.
    u_.modeliIndir();
    bitir();
}

QString IndirmeAdimi::indirilen(const QString& model, double indirme) {
    // Only "hizli" maps to the base archive; every other model name maps to so400m.
    const QString kimlik = model == QLatin1String("hizli") ? QStringLiteral("base")
                                                           : QStringLiteral("so400m");
    const auto& tablo = Uygulama::modelDosyalari();
    const auto arsiv = tablo.find(kimlik);
    // The archive size in bytes over 1e9 gives gigabytes; a name missing from the table gives a
    // total of 0, so the line reads 0 of 0 GB.
    const double toplam = arsiv == tablo.end() ? 0.0 : static_cast<double>(arsiv->second.boyut) / 1e9;
    // The archive counts as fully downloaded once indirme reaches 0.85; for example indirme 0.34
    // on a 2.0 GB archive gives oran 0.4, so the line reports 34 percent and 0.8 of 2.0 GB.
    const double oran = std::min(indirme / 0.85, 1.0);
    return QStringLiteral("%") + ondalik(indirme * 100, 0) + QStringLiteral(" · ") +
           ondalik(toplam * oran, 1) + QStringLiteral(" / ") + ondalik(toplam, 1) +
           QStringLiteral(" GB");
}

void IndirmeAdimi::yenile() {
    const bool hazir = u_.modelHazir();
    baslik_->setMetin(hazir ? Dil::metin(QStringLiteral("Model ready"), QStringLiteral("Model hazır"))
                            : Dil::metin(QStringLiteral("Downloading model"),
                                         QStringLiteral("Model indiriliyor")));
    const QString ad = QLatin1Char('"') + u_.modelAdi() + QLatin1Char('"');
    aciklama_->setMetin(Dil::metin(
        QStringLiteral("The ") + ad +
            QStringLiteral(" model is downloaded once; no internet is needed afterwards."),
        ad + QStringLiteral(" modeli bir kez indirilir, sonra internet gerekmez.")));
    // The bar shows the raw fraction on a 0 to 1.0 scale, including the part after the archive
    // counts as downloaded.
    ilerleme_->ayarla(u_.indirme(), 1.0, false);
    if (hazir) {
        durum_->setMetin(Dil::metin(QStringLiteral("The model was tested on this Mac and works."),
                                    QStringLiteral("Model bu Mac'te denendi, çalışıyor.")));
    } else if (u_.indirme() >= 0.9) {
        durum_->setMetin(Dil::metin(QStringLiteral("Testing the model on this Mac…"),
                                    QStringLiteral("Model bu Mac'te deneniyor…")));
    } else {
        durum_->setMetin(indirilen(u_.model(), u_.indirme()));
    }
    // hata_ and yeniden_ share visibility, so the retry button appears only together with an error
    // message.
    const bool hataVar = u_.modelHatasi().has_value();
    hata_->setVisible(hataVar);
    yeniden_->setVisible(hataVar);
    hata_->setMetin(u_.modelHatasi().value_or(QString()));
    yeniden_->setText(Dil::metin(QStringLiteral("Try again"), QStringLiteral("Yeniden dene")));
    yeniden_->updateGeometry();
    // The permission note only shows once the model is ready, just before leaving for the scan.
    bilgi_->setVisible(hazir);
    bilgi_->setMetin(Dil::metin(
        QStringLiteral("Next, Sakvel starts reading your photos. If they are on an external or "
                       "network disk, macOS will ask for permission for Sakvel; click \"Allow\"."),
        QStringLiteral("Sırada fotoğraflarınızı okumak var. Fotoğraflarınız harici bir diskte ya "
                       "da ağda duruyorsa macOS Sakvel için izin isteyecek; \"İzin Ver\" (Allow) "
                       "düğmesine basın.")));
    // Binds the state to a local reference so the action captures the state rather than this view.
    Uygulama& u = u_;
    cubuk()->ayarla(std::nullopt, Dil::metin(QStringLiteral("Continue"), QStringLiteral("Devam")),
                    hazir, true, [&u] {
                        // Leaving the assistant replaces this view: only the state is touched.
                        u.setAdim(6);
                        u.taramayaHazirlan();
                    });
}

}  // namespace sakvel
