/*
 * Builds the privacy step: a heading, then three framed boxes (what stays local and what goes
 * online side by side, the catalog note below at full width), each a coloured heading over
 * wrapping text. The constructor only lays them out empty; yenile writes every text in the current
 * language on each rebuild, so a language switch relabels the view, and sets the bar to an
 * always-enabled Next with Back shown.
 */
#include "Sakvel/Ui/Sihirbaz/Gizlilik.hpp"

#include <QBoxLayout>

#include "Sakvel/Services/Dil.hpp"
#include "Sakvel/Ui/Sihirbaz/AltCubuk.hpp"
#include "Sakvel/Ui/Ortak/Baslik.hpp"
#include "Sakvel/Ui/Ortak/Kap.hpp"
#include "Sakvel/Ui/Ortak/Yazi.hpp"

namespace sakvel {

// Returns the two texts for later filling and hands the box itself back through kutuGorunumu so
// the caller can place it; the Kap is parented to this view, which owns it.
Gizlilik::KutuYazilari Gizlilik::kutu(const RenkCifti& renk, QWidget*& kutuGorunumu) {
    auto* kap = new Kap(std::nullopt, Renk::cizgi, 10, this);
    auto* yerlesim = new QVBoxLayout(kap);
    yerlesim->setContentsMargins(14, 14, 14, 14);
    yerlesim->setSpacing(8);
    KutuYazilari y{new Yazi(QString(), 12, QFont::Bold, renk, kap),
                   new Yazi(QString(), 13, QFont::Normal, Renk::murekkep, kap)};
    // Wrapping makes the box's height follow its width, so the two boxes sharing the top row grow
    // to fit their text.
    y.metin->setKaydir(true);
    y.metin->setSatirAraligi(3);
    yerlesim->addWidget(y.baslik);
    yerlesim->addWidget(y.metin);
    yerlesim->addStretch(1);
    kutuGorunumu = kap;
    return y;
}

Gizlilik::Gizlilik(Uygulama& u, QWidget* ebeveyn)
    : AdimSayfasi(u, 14, ebeveyn), baslik_(new Baslik(QString(), this)) {
    sutun()->addWidget(baslik_);
    QWidget* kalan = nullptr;
    QWidget* internet = nullptr;
    QWidget* katalog = nullptr;
    kalan_ = kutu(Renk::yaprak, kalan);
    internet_ = kutu(Renk::kehribar, internet);
    katalog_ = kutu(Renk::yazi3, katalog);
    auto* ust = yatay(12);
    // Stretch 1 on both gives the two top boxes equal shares of the row's width.
    ust->addWidget(kalan, 1);
    ust->addWidget(internet, 1);
    sutun()->addLayout(ust);
    sutun()->addWidget(katalog);
    bitir();
}

void Gizlilik::yenile() {
    baslik_->setMetin(Dil::metin(QStringLiteral("Your photos stay with you"),
                                 QStringLiteral("Fotoğraflarınız sizde kalır")));
    kalan_.baslik->setMetin(
        Dil::metin(QStringLiteral("STAYS ON YOUR MAC"), QStringLiteral("MAC'İNİZDE KALAN")));
    kalan_.metin->setMetin(Dil::metin(
        QStringLiteral("Your photos, your catalog, file names and paths, your keywords, your "
                       "search results and the sentences you search with."),
        QStringLiteral("Fotoğraflarınız, kataloğunuz, dosya adları ve yolları, anahtar "
                       "kelimeleriniz, arama sonuçlarınız ve aramada yazdığınız cümleler.")));
    internet_.baslik->setMetin(
        Dil::metin(QStringLiteral("GOES TO THE INTERNET"), QStringLiteral("İNTERNETE ÇIKAN")));
    internet_.metin->setMetin(Dil::metin(
        QStringLiteral("Only the one-time download of the AI model, and update checks when you "
                       "ask. No photo or catalog data is sent."),
        QStringLiteral("Yalnız yapay zekâ modelinin bir kez indirilmesi ve siz isterseniz "
                       "güncelleme denetimi. Fotoğraf ya da katalog bilgisi gönderilmez.")));
    katalog_.baslik->setMetin(
        Dil::metin(QStringLiteral("YOUR CATALOG"), QStringLiteral("KATALOĞUNUZA")));
    katalog_.metin->setMetin(Dil::metin(
        QStringLiteral("Sakvel never writes to any photo, keyword, star rating or color label. "
                       "It only adds search results as collections under \"Sakvel\"; you can "
                       "delete them any time."),
        QStringLiteral("Sakvel hiçbir kareye, anahtar kelimeye, yıldıza ya da renk etiketine "
                       "yazmaz. Yalnız arama sonuçlarını \"Sakvel\" başlıklı koleksiyonlar olarak "
                       "ekler; bunları istediğiniz an silebilirsiniz.")));
    // No note, Next always enabled, Back shown; with no action passed, Next raises the step by
    // one.
    cubuk()->ayarla(std::nullopt,
                    Dil::metin(QStringLiteral("Got it, continue"), QStringLiteral("Anladım, devam")),
                    true, true);
}

}  // namespace sakvel
