// The General page.
#include "Sakvel/Ui/Ayarlar/Genel.hpp"

#include <QCheckBox>
#include <QVBoxLayout>

#include "Sakvel/Services/Dil.hpp"
#include "Sakvel/State/Uygulama.hpp"
#include "Sakvel/Ui/Ortak/Secici.hpp"
#include "Sakvel/Ui/Ortak/Yazi.hpp"

namespace sakvel {

using namespace ayarlar;
namespace {

// Each check box uses the 13-point font. With TabFocus, a click does not take the focus.
QCheckBox* secenek(QWidget* ebeveyn) {
    auto* kutu = new QCheckBox(ebeveyn);
    kutu->setFont(YaziTipi::font(13));
    kutu->setFocusPolicy(Qt::TabFocus);
    return kutu;
}

// The index order matches the segments, Türkçe then English. kGorunumler matches System, Light and
// Dark in both languages.
const QStringList kDiller = {QStringLiteral("tr"), QStringLiteral("en")};
const QStringList kGorunumler = {QStringLiteral("sistem"), QStringLiteral("acik"),
                                 QStringLiteral("koyu")};

// Selectors are made without a parent, and Satir::ekle reparents them.
Secici* secici(int genislik, const char* ad) {
    auto* s = new Secici;
    s->setObjectName(QString::fromLatin1(ad));
    s->setFixedWidth(genislik);
    return s;
}

}  // namespace

Genel::Genel(Uygulama& u, QWidget* ebeveyn) : AyarSayfasi(u, 18, ebeveyn) {
    setObjectName(QStringLiteral("genel"));

    dilSatiri_ = new Satir(QString(), this);
    // The language selector is 200 pixels wide. The appearance selector is 260, for three
    // segments.
    dil_ = secici(200, "dil");
    // The language names read the same in both languages.
    dil_->setSecenekler({QStringLiteral("Türkçe"), QStringLiteral("English")});
    dilSatiri_->ekle(dil_);
    dilNotu_ = notYazisi(dilSatiri_);
    dilSatiri_->ekle(dilNotu_);
    connect(dil_, &Secici::secildi, this, [this](int i) {
        // A click on the language already in use changes nothing.
        const QString kod = kDiller.value(i);
        // value returns an empty string for an index outside the list, so such an index selects no
        // language.
        if (!kod.isEmpty() && kod != Dil::kod()) u_.diliSec(kod);
    });

    taramaSatiri_ = new Satir(QString(), this);
    uykuEngelle_ = secenek(taramaSatiri_);
    pildeDuraklat_ = secenek(taramaSatiri_);
    otomatikTara_ = secenek(taramaSatiri_);
    // The three scan options stack in one row, and the "Scanning" label stands level with the
    // first one.
    for (QCheckBox* kutu : {uykuEngelle_, pildeDuraklat_, otomatikTara_}) taramaSatiri_->ekle(kutu);
    // clicked fires only on a user action, not on setChecked, so the refresh in yenile never
    // writes settings back.
    connect(uykuEngelle_, &QCheckBox::clicked, this, [this](bool b) { u_.setUykuEngelle(b); });
    connect(pildeDuraklat_, &QCheckBox::clicked, this, [this](bool b) { u_.setPildeDuraklat(b); });
    connect(otomatikTara_, &QCheckBox::clicked, this, [this](bool b) { u_.setOtomatikTara(b); });

    gorunumSatiri_ = new Satir(QString(), this);
    gorunum_ = secici(260, "gorunum");
    gorunumSatiri_->ekle(gorunum_);
    connect(gorunum_, &Secici::secildi, this, [this](int i) {
        // Indexes outside 0 to 2 are ignored. For example, 2 stores "koyu".
        if (i >= 0 && i < kGorunumler.size()) u_.setGorunum(kGorunumler[i]);
    });

    sutun()->addWidget(dilSatiri_);
    sutun()->addWidget(taramaSatiri_);
    sutun()->addWidget(gorunumSatiri_);
    sutun()->addStretch(1);
}

void Genel::yenile() {
    const bool en = Dil::ingilizce();
    dilSatiri_->baslik()->setMetin(en ? QStringLiteral("Language") : QStringLiteral("Dil"));
    // A value that names no segment selects none.
    dil_->setSecili(static_cast<int>(kDiller.indexOf(Dil::kod())));
    dilNotu_->setMetin(
        en ? QStringLiteral("The language of the Sakvel menus in Lightroom changes after "
                            "Lightroom is quit and reopened.")
           : QStringLiteral("Lightroom'daki Sakvel menülerinin dili, Lightroom kapatılıp yeniden "
                            "açıldığında değişir."));

    taramaSatiri_->baslik()->setMetin(en ? QStringLiteral("Scanning") : QStringLiteral("Tarama"));
    uykuEngelle_->setText(en ? QStringLiteral("Keep the Mac awake while scanning")
                             : QStringLiteral("Tarama sürerken Mac uyumasın"));
    pildeDuraklat_->setText(en ? QStringLiteral("Pause on battery power")
                               : QStringLiteral("Pil gücündeyken duraklat"));
    otomatikTara_->setText(en ? QStringLiteral("Scan new photos automatically")
                              : QStringLiteral("Yeni fotoğrafları kendiliğinden tara"));
    // The check marks are read from the state on every refresh, so changes made elsewhere show
    // here.
    uykuEngelle_->setChecked(u_.uykuEngelle());
    pildeDuraklat_->setChecked(u_.pildeDuraklat());
    otomatikTara_->setChecked(u_.otomatikTara());

    gorunumSatiri_->baslik()->setMetin(en ? QStringLiteral("Appearance")
                                          : QStringLiteral("Görünüm"));
    // The segment names are replaced on each refresh to follow the language, while their order and
    // indexes stay the same.
    gorunum_->setSecenekler(
        en ? QStringList{QStringLiteral("System"), QStringLiteral("Light"), QStringLiteral("Dark")}
           : QStringList{QStringLiteral("Sistem gibi"), QStringLiteral("Açık"),
                         QStringLiteral("Koyu")});
    // For example, a stored "acik" gives index 1, which is Light or Açık. Any unknown value
    // selects none.
    gorunum_->setSecili(static_cast<int>(kGorunumler.indexOf(u_.gorunum())));
}

}  // namespace sakvel
