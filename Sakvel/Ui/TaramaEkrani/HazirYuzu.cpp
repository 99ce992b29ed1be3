/*
 * Builds the ready summary once and refills it from Uygulama on each guncelle. The first two
 * options write back to the state through setDegisince, and guncelle sets their checked state from
 * uykuEngelle and pildeDuraklat, so both stay tied to the settings. "Back" sets step 4 on the
 * state, and "Start scan" calls baslat on the scan operations.
 */
#include "Sakvel/Ui/TaramaEkrani/HazirYuzu.hpp"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "Sakvel/Services/Bicim.hpp"
#include "Sakvel/Services/Dil.hpp"
#include "Sakvel/State/Uygulama.hpp"
#include "Sakvel/Ui/Ortak/Baslik.hpp"
#include "Sakvel/Ui/TaramaEkrani/DiskNotlari.hpp"
#include "Sakvel/Ui/Ortak/Dugme.hpp"
#include "Sakvel/Ui/TaramaEkrani/SayiKutusu.hpp"
#include "Sakvel/Ui/TaramaEkrani/Secenek.hpp"
#include "Sakvel/Ui/TaramaEkrani/TaramaMetinleri.hpp"

namespace sakvel {

HazirYuzu::HazirYuzu(TaramaEkrani& ekran, QWidget* ebeveyn)
    : TaramaYuzu(ekran, ebeveyn),
      baslik_(new Baslik(QString(), this)),
      diskler_(new DiskNotlari(true, 12, this)),
      geri_(new IkincilDugme(QString(), this)),
      baslat_(new AnaDugme(QString(), this)) {
    auto* yerlesim = new QVBoxLayout(this);
    yerlesim->setContentsMargins(0, 0, 0, 0);
    yerlesim->setSpacing(12);
    yerlesim->addWidget(baslik_);
    auto* kutular = new QHBoxLayout;
    kutular->setSpacing(10);
    for (SayiKutusu*& k : kutular_) {
        k = new SayiKutusu(this);
        kutular->addWidget(k, 1);
    }
    yerlesim->addLayout(kutular);
    yerlesim->addWidget(diskler_);
    for (int i = 0; i < 3; ++i) {
        // Secenek gets true for the first two and false for the third; only the first two get a
        // callback.
        secenekler_[i] = new Secenek(i < 2, this);
        yerlesim->addWidget(secenekler_[i]);
    }
    secenekler_[0]->setDegisince([this](bool secili) { u().setUykuEngelle(secili); });
    secenekler_[1]->setDegisince([this](bool secili) { u().setPildeDuraklat(secili); });
    yerlesim->addStretch(1);
    auto* dugmeler = new QHBoxLayout;
    dugmeler->addWidget(geri_);
    dugmeler->addStretch(1);
    dugmeler->addWidget(baslat_);
    yerlesim->addLayout(dugmeler);

    // Back returns to step 4 by setting it on the state; this face does not change the view
    // itself.
    connect(geri_, &Dugme::clicked, this, [this] { u().setAdim(4); });
    connect(baslat_, &Dugme::clicked, this, [this] { islemler().baslat(); });
}

void HazirYuzu::guncelle() {
    Uygulama& d = u();
    const auto m = [](const char* en, const char* tr) {
        return Dil::metin(QString::fromUtf8(en), QString::fromUtf8(tr));
    };
    // None when the catalog's pending count is not known.
    const std::optional<qint64> taranacak = d.taranacak();
    // Only a known count of zero means nothing new: a missing count keeps "Ready to scan" and an
    // enabled Start button.
    const bool yeniYok = taranacak == std::optional<qint64>(0);
    baslik_->setMetin(!yeniYok ? m("Ready to scan", "Taramaya hazır")
                               : m("No new photos to scan", "Taranacak yeni fotoğraf yok"));
    // An unknown count shows a dash instead of a number.
    kutular_[0]->ayarla(taranacak ? sayi(*taranacak) : QStringLiteral("—"),
                        m("photos to scan now", "kare şimdi taranacak"));
    kutular_[1]->ayarla(d.tahminiSaniye() ? sureAraligi(*d.tahminiSaniye()) : QStringLiteral("—"),
                        m("estimated time on this Mac", "bu Mac'te tahmini süre"));
    kutular_[2]->ayarla(
        sayi(d.katalog() ? d.katalog()->ozet.sanal : 0),
        m("virtual copies, not scanned separately", "sanal kopya, ayrıca taranmaz"));

    QStringList notlar;
    // Uses the same disk order as the finished face, but these texts say the disk is not
    // connected.
    for (const auto& [disk, n] : TaramaMetinleri::bekleyenSirasi(d.bekleyenDiskler())) {
        notlar << Dil::metin(QStringLiteral("Disk ") + disk +
                                 QStringLiteral(" is not connected. Its ") + sayi(n) +
                                 QStringLiteral(" photos will be scanned when it is connected."),
                             disk + QStringLiteral(" diski bağlı değil. Bu diskteki ") + sayi(n) +
                                 QStringLiteral(" kare, disk bağlandığında taranır."));
    }
    diskler_->ayarla(notlar);

    secenekler_[0]->ayarla(m("Keep the Mac awake while scanning", "Tarama sürerken Mac uyumasın"),
                           m("Only during the scan. Your Mac's energy settings are not changed.",
                             "Yalnız tarama süresince. Mac'in enerji ayarları değişmez."));
    // The checked state is set from the stored setting on every refresh.
    secenekler_[0]->setSecili(d.uykuEngelle());
    secenekler_[1]->ayarla(
        m("Pause on battery power", "Pil gücündeyken duraklat"),
        m("Resumes automatically when plugged in.", "Prize takınca kendiliğinden sürer."));
    secenekler_[1]->setSecili(d.pildeDuraklat());
    // The third option gets texts but no setSecili and no callback.
    secenekler_[2]->ayarla(
        m("Continues while Lightroom is closed", "Lightroom kapalıyken de devam eder"),
        m("The photo list has been received; Lightroom does not need to be open for the scan.",
          "Fotoğraf listesi alındı; tarama için Lightroom'un açık olması gerekmez."));

    geri_->setText(m("Back", "Geri"));
    geri_->updateGeometry();
    // Back is shown only while ilkTaramaBitti is false.
    geri_->setVisible(!d.ilkTaramaBitti());
    baslat_->setText(m("Start scan", "Taramayı başlat"));
    baslat_->updateGeometry();
    // For example, taranacak 0 disables the button, while taranacak 350 or no value leaves it
    // enabled.
    baslat_->setEnabled(!yeniYok);
}

}  // namespace sakvel
