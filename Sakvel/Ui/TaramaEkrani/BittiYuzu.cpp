/*
 * Builds the finished face once, then guncelle fills every text from the Uygulama state, setting
 * them all again through Dil::metin on each call. The unreadable count is the number of sorunlular
 * entries whose durum is "hata". The scanned count comes from the progress record when there is
 * one and otherwise from taranmisSayisi, and the waiting-disk notes come from bekleyenDiskler.
 * "See why" only sets setSorunlarAcik(true) on the state, and "Done" asks the TaramaEkrani to
 * close its window.
 */
#include "Sakvel/Ui/TaramaEkrani/BittiYuzu.hpp"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "Sakvel/Services/Bicim.hpp"
#include "Sakvel/Services/Dil.hpp"
#include "Sakvel/State/Uygulama.hpp"
#include "Sakvel/Ui/TaramaEkrani/DiskNotlari.hpp"
#include "Sakvel/Ui/Ortak/Dugme.hpp"
#include "Sakvel/Ui/Ortak/Kap.hpp"
#include "Sakvel/Ui/Ortak/Simge.hpp"
#include "Sakvel/Ui/TaramaEkrani/TaramaMetinleri.hpp"
#include "Sakvel/Ui/Ortak/Yazi.hpp"

namespace sakvel {

BittiYuzu::BittiYuzu(TaramaEkrani& ekran, QWidget* ebeveyn)
    : TaramaYuzu(ekran, ebeveyn),
      baslik_(new Yazi(QString(), 20, QFont::Bold, Renk::murekkep, this)),
      satir_(new Yazi(QString(), 13, QFont::Normal, Renk::ikincil, this)),
      diskler_(new DiskNotlari(false, 12, this)),
      alt_(new Yazi(QString(), 12, QFont::Normal, Renk::ikincil, this)),
      tamam_(new AnaDugme(QString(), this)) {
    baslik_->setKaydir(true);
    satir_->setBastanKirp(true);
    alt_->setKaydir(true);
    auto* yerlesim = new QVBoxLayout(this);
    yerlesim->setContentsMargins(0, 0, 0, 0);
    yerlesim->setSpacing(16);

    auto* ust = new QHBoxLayout;
    ust->setSpacing(14);
    // A fixed 40-pixel onayDolu icon; no pointer to it is kept and nothing changes it afterwards.
    ust->addWidget(new Simge(Simge::Tur::onayDolu, 40, Renk::yaprak, this), 0, Qt::AlignVCenter);
    auto* basliklar = new QVBoxLayout;
    basliklar->setSpacing(2);
    basliklar->addWidget(baslik_);
    basliklar->addWidget(satir_);
    ust->addLayout(basliklar, 1);
    yerlesim->addLayout(ust);

    auto* panel = new Kap(std::nullopt, Renk::cizgi, 10, this);
    auto* panelYerlesimi = new QVBoxLayout(panel);
    panelYerlesimi->setContentsMargins(14, 14, 14, 14);
    panelYerlesimi->setSpacing(10);
    panelBasligi_ = new Yazi(QString(), 12, QFont::Bold, Renk::yazi3, panel);
    panelYerlesimi->addWidget(panelBasligi_);
    // Three rows, filled in order by guncelle; the array size and the three setMetin calls must
    // stay in step.
    for (Yazi*& y : panelSatirlari_) {
        y = new Yazi(QString(), 13, QFont::Normal, Renk::murekkep, panel);
        y->setKaydir(true);
        panelYerlesimi->addWidget(y);
    }
    yerlesim->addWidget(panel);

    // Built with the rest of the face, but only guncelle shows it, and only when an unreadable
    // photo exists.
    okunamayan_ = new Kap(Renk::uyariZemin, std::nullopt, 8, this);
    auto* cubuk = new QHBoxLayout(okunamayan_);
    cubuk->setContentsMargins(10, 10, 10, 10);
    okunamayanYazi_ = new Yazi(QString(), 13, QFont::Normal, Renk::uyariYazi, okunamayan_);
    nedenler_ = new Dugme(Dugme::Tur::baglanti, QString(), okunamayan_);
    cubuk->addWidget(okunamayanYazi_);
    cubuk->addStretch(1);
    cubuk->addWidget(nedenler_);
    yerlesim->addWidget(okunamayan_);
    yerlesim->addWidget(diskler_);
    yerlesim->addStretch(1);

    auto* altSatir = new QHBoxLayout;
    altSatir->setSpacing(0);
    altSatir->addWidget(alt_, 1);
    altSatir->addSpacing(24);
    altSatir->addWidget(tamam_, 0, Qt::AlignVCenter);
    yerlesim->addLayout(altSatir);
    tamam_->setVarsayilan(true);

    // The sheet opens through the state, not from this face.
    connect(nedenler_, &Dugme::clicked, this, [this] { u().setSorunlarAcik(true); });
    // "Done" goes through ekran_, which owns the call that closes the window.
    connect(tamam_, &Dugme::clicked, this, [this] { ekran_.pencereyiKapat(); });
}

void BittiYuzu::guncelle() {
    Uygulama& d = u();
    const auto m = [](const char* en, const char* tr) {
        return Dil::metin(QString::fromUtf8(en), QString::fromUtf8(tr));
    };
    // Only entries whose durum is exactly "hata" are counted; other problems stay out of the bar.
    std::int64_t okunamayan = 0;
    for (const auto& s : d.sorunlular()) {
        if (s.durum == "hata") ++okunamayan;
    }
    // None when the catalog's count is not known: the line names the catalog alone.
    const std::optional<qint64> taranan =
        d.ilerleme() ? std::optional<qint64>(d.ilerleme()->biten) : d.taranmisSayisi();

    baslik_->setMetin(
        m("Sakvel is now ready for your archive", "Artık Sakvel arşiviniz için kullanılabilir"));
    // With a progress record whose biten is 1200, the line reads the catalog name, " · ",
    // sayi(1200) and " photos scanned"; with no known count it is the name alone.
    satir_->setMetin(
        TaramaMetinleri::katalogAdi(d.katalog()) +
        (taranan ? QStringLiteral(" · ") + sayi(*taranan) + m(" photos scanned", " kare tarandı")
                 : QString()));
    panelBasligi_->setMetin(m("TRY IT IN LIGHTROOM NOW", "LIGHTROOM'DA ŞİMDİ DENEYİN"));
    panelSatirlari_[0]->setMetin(
        m("1. Library › Plug-in Extras › Sakvel › Search in Everyday Language… For example, type "
          "\"woman "
          "with an umbrella in the rain\".",
          "1. Library › Plug-in Extras › Sakvel › Gündelik Dille Ara… Örneğin \"yağmurda şemsiyeli "
          "kadın\" yazın."));
    panelSatirlari_[1]->setMetin(
        m("2. Select a photo, then Library › Plug-in Extras › Sakvel › Find Similar.",
          "2. Bir kare seçin, Library › Plug-in Extras › Sakvel › Benzerlerini Bul."));
    panelSatirlari_[2]->setMetin(m("3. Results open in the \"Sakvel\" collection set.",
                                   "3. Sonuçlar \"Sakvel\" koleksiyon kümesinde açılır."));

    // The text is set even while the bar is hidden, so it is already current when the bar appears.
    okunamayan_->setVisible(okunamayan > 0);
    okunamayanYazi_->setMetin(sayi(okunamayan) + m(" photos could not be read", " kare okunamadı"));
    nedenler_->setText(m("See why", "Nedenlerini gör"));
    // updateGeometry after each setText makes the layout re-measure the button for its new text.
    nedenler_->updateGeometry();

    QStringList notlar;
    // One note per waiting disk, in the order bekleyenSirasi gives, with the disk name and its
    // photo count.
    for (const auto& [disk, n] : TaramaMetinleri::bekleyenSirasi(d.bekleyenDiskler())) {
        notlar << Dil::metin(
            sayi(n) + QStringLiteral(" photos on ") + disk +
                QStringLiteral(" are waiting; they will be scanned when the disk is connected."),
            disk + QStringLiteral(" diskindeki ") + sayi(n) +
                QStringLiteral(" kare bekliyor; disk bağlanınca taranır."));
    }
    // DiskNotlari rebuilds its notes only when this list differs from the last one.
    diskler_->ayarla(notlar);

    alt_->setMetin(
        m("Sakvel waits in the menu bar and scans new photos automatically. Even if you quit it, "
          "it opens by itself when you search from Lightroom.",
          "Sakvel menü çubuğunda bekler ve yeni fotoğrafları kendiliğinden tarar. Kapatsanız "
          "bile Lightroom'dan arama yaptığınızda kendiliğinden açılır."));
    tamam_->setText(m("Done", "Tamam"));
    tamam_->updateGeometry();
}

}  // namespace sakvel
