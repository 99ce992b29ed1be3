/*
 * Builds the welcome step: the logo and a language picker on top, a heading, a description and
 * three ticked feature lines. Picking a language goes through the state (diliSec), and the state's
 * change brings yenile, which rewrites every text through Dil::metin and sets the picker's
 * selection from the current language code, so the view relabels itself without being rebuilt. The
 * bar shows a note about setup time and a Next with no Back.
 */
#include "Sakvel/Ui/Sihirbaz/HosGeldiniz.hpp"

#include <QBoxLayout>

#include "Sakvel/Services/Dil.hpp"
#include "Sakvel/State/Uygulama.hpp"
#include "Sakvel/Ui/Ortak/Aciklama.hpp"
#include "Sakvel/Ui/Sihirbaz/AltCubuk.hpp"
#include "Sakvel/Ui/Ortak/Logo.hpp"
#include "Sakvel/Ui/Ortak/Secici.hpp"
#include "Sakvel/Ui/Ortak/Simge.hpp"
#include "Sakvel/Ui/Ortak/Yazi.hpp"

namespace sakvel {
namespace {
// Index order matches the picker's options: 0 is Türkçe, 1 is English; the lambda below and yenile
// both rely on it.
const char* const kDiller[] = {"tr", "en"};
}

HosGeldiniz::HosGeldiniz(Uygulama& u, QWidget* ebeveyn)
    : AdimSayfasi(u, 16, ebeveyn),
      secici_(new Secici(this)),
      baslik_(new Yazi(QString(), 26, QFont::Bold, Renk::murekkep, this)),
      aciklama_(new Aciklama(QString(), this)) {
    // The mark (12 pixels lower) on the left, the language on the right; both languages
    // name themselves.
    auto* ust = yatay(6);
    auto* logoKutusu = new QVBoxLayout;
    logoKutusu->setContentsMargins(0, 12, 0, 0);
    logoKutusu->addWidget(new Logo(64, Renk::murekkep, this));
    ust->addLayout(logoKutusu);
    ust->addStretch(1);
    secici_->setSecenekler({QStringLiteral("Türkçe"), QStringLiteral("English")});
    secici_->setFixedWidth(150);
    ust->addWidget(secici_, 0, Qt::AlignTop);
    sutun()->addLayout(ust);
    connect(secici_, &Secici::secildi, this,
            [this](int sira) { u_.diliSec(QString::fromLatin1(kDiller[sira])); });

    sutun()->addWidget(baslik_);
    // Caps the description at 440 pixels wide so its lines stay short even in a wide window.
    aciklama_->setMaximumWidth(440);
    sutun()->addWidget(aciklama_);

    auto* liste = new QVBoxLayout;
    liste->setContentsMargins(0, 0, 0, 0);
    liste->setSpacing(10);
    // Three rows, matching the three texts in yenile; the loop there walks ozellikler_ and indexes
    // a three-entry array, so both counts must stay equal.
    for (int i = 0; i < 3; ++i) {
        auto* satir = yatay(10);
        auto* tik = new Simge(Simge::Tur::tik, 12, Renk::yaprak, this);
        // AlignTop keeps the tick beside the first line when the text wraps onto several.
        satir->addWidget(tik, 0, Qt::AlignTop);
        auto* yazi = new Yazi(QString(), 13, QFont::Normal, Renk::murekkep, this);
        yazi->setKaydir(true);
        satir->addWidget(yazi, 1);
        ozellikler_.push_back(yazi);
        liste->addLayout(satir);
    }
    sutun()->addLayout(liste);
    bitir();
}

void HosGeldiniz::yenile() {
    const QString kod = Dil::kod();
    // A code other than tr or en gives -1, selecting neither option.
    secici_->setSecili(kod == QLatin1String("tr") ? 0 : kod == QLatin1String("en") ? 1 : -1);
    baslik_->setMetin(Dil::metin(QStringLiteral("Search your archive with words"),
                                 QStringLiteral("Arşivinizi kelimelerle arayın")));
    aciklama_->setMetin(Dil::metin(
        QStringLiteral("Sakvel looks at every photo in your Lightroom Classic catalog once. Then, "
                       "when you type \"someone walking in a misty forest\" or pick a photo and "
                       "ask to \"find similar\", the results open in Lightroom as a collection "
                       "within seconds."),
        QStringLiteral("Sakvel, Lightroom Classic kataloğunuzdaki her kareye bir kez bakar. Sonra "
                       "\"sisli ormanda yürüyen biri\" yazdığınızda ya da bir kareyi seçip \"buna "
                       "benzeyenleri bul\" dediğinizde, sonuçlar saniyeler içinde Lightroom'da bir "
                       "koleksiyon olarak açılır.")));
    const QString ozellikler[3] = {
        Dil::metin(QStringLiteral("Your photos and your catalog never leave your Mac."),
                   QStringLiteral("Fotoğraflarınız ve kataloğunuz Mac'inizden hiç çıkmaz.")),
        Dil::metin(
            QStringLiteral("Nothing is written to your catalog or photos; Sakvel only reads."),
            QStringLiteral("Kataloğunuza ve fotoğraflarınıza hiçbir şey yazılmaz; Sakvel yalnız "
                           "okur.")),
        Dil::metin(QStringLiteral("Scanning runs in the background; pause any time and continue "
                                  "the next day."),
                   QStringLiteral("Tarama arka planda sürer, istediğiniz an durdurup ertesi gün "
                                  "devam edebilirsiniz.")),
    };
    for (std::size_t i = 0; i < ozellikler_.size(); ++i) ozellikler_[i]->setMetin(ozellikler[i]);
    // The note sits beside the buttons; false hides Back, and Next without an action raises the
    // step by one.
    cubuk()->ayarla(Dil::metin(QStringLiteral("Setup takes about 10 minutes."),
                               QStringLiteral("Kurulum yaklaşık 10 dakika sürer.")),
                    Dil::metin(QStringLiteral("Let's start"), QStringLiteral("Başlayalım")), true,
                    false);
}

}  // namespace sakvel
