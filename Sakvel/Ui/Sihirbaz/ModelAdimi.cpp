/*
 * Shows the model choice and the storage location of the setup step. ModelKarti is a clickable
 * card that paints its own rounded frame and lays out a title, a badge, a description and four
 * label/value rows. ModelAdimi holds two cards keyed "iyi" and "hizli". A click writes the card's
 * key into the shared state, and yenile() reads u_.model() back to mark the selected card and to
 * pick the space figure and the Continue text. The storage row shows the folder name and the free
 * space on its parent volume, and its button calls u_.kayitYeriSec().
 */
#include "Sakvel/Ui/Sihirbaz/ModelAdimi.hpp"

#include <QBoxLayout>
#include <QDir>
#include <QFileInfo>
#include <QPainter>

#include "Sakvel/Services/Bicim.hpp"
#include "Sakvel/Services/Dil.hpp"
#include "Sakvel/Services/Sistem.hpp"
#include "Sakvel/State/Uygulama.hpp"
#include "Sakvel/Ui/Sihirbaz/AltCubuk.hpp"
#include "Sakvel/Ui/Ortak/Baslik.hpp"
#include "Sakvel/Ui/Ortak/Dugme.hpp"
#include "Sakvel/Ui/Ortak/Kap.hpp"
#include "Sakvel/Ui/Ortak/Simge.hpp"
#include "Sakvel/Ui/Ortak/Yazi.hpp"

namespace sakvel {

// The card's badge: bold 11-pixel text, 8 pixels each side and 3 above and below, on a
// capsule.
class ModelKarti::Rozet : public QWidget {
public:
    // The fixed size policy keeps the badge at exactly its sizeHint, whatever room the card row
    // has.
    explicit Rozet(QWidget* ebeveyn) : QWidget(ebeveyn) {
        setFont(YaziTipi::font(11, QFont::Bold));
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }
    // Changing the text changes the size hint, so updateGeometry() is needed as well as a repaint.
    void ayarla(const QString& metin, bool secili) {
        metin_ = metin;
        secili_ = secili;
        updateGeometry();
        update();
    }
    QSize sizeHint() const override {
        const QFontMetrics olcu(font());
        // For example, text 40 pixels wide in a font 14 pixels tall gives a 56 × 20 badge.
        return {olcu.horizontalAdvance(metin_) + 16, olcu.height() + 6};
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush((secili_ ? Renk::etiketZemin : Renk::cizgi).renk(this));
        // A radius of half the height makes the ends fully round. At height 20 the radius is 10.
        const qreal r = height() / 2.0;
        p.drawRoundedRect(QRectF(rect()), r, r);
        p.setPen(Renk::murekkep.renk(this));
        p.setFont(font());
        p.drawText(rect(), Qt::AlignCenter, metin_);
    }

private:
    QString metin_;
    bool secili_ = false;
};

ModelKarti::ModelKarti(QString kimlik, QWidget* ebeveyn)
    : QAbstractButton(ebeveyn),
      kimlik_(std::move(kimlik)),
      ad_(new Yazi(QString(), 15, QFont::Bold, Renk::murekkep, this)),
      rozet_(new Rozet(this)),
      aciklama_(new Yazi(QString(), 12, QFont::Normal, Renk::yazi2, this)) {
    setCursor(Qt::PointingHandCursor);
    // TabFocus lets the keyboard focus the card with Tab, while a mouse click does not take focus.
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    auto* sutun = new QVBoxLayout(this);
    sutun->setContentsMargins(12, 12, 12, 12);
    sutun->setSpacing(6);
    auto* ust = yatay(6);
    ust->addWidget(ad_, 0, Qt::AlignVCenter);
    ust->addStretch(1);
    ust->addWidget(rozet_, 0, Qt::AlignVCenter);
    sutun->addLayout(ust);
    aciklama_->setKaydir(true);
    sutun->addWidget(aciklama_);
    // Four label/value rows, indexed 0 to 3, matching the bilgiler[4][2] argument of ayarla().
    for (int i = 0; i < 4; ++i) {
        auto* satir = yatay(6);
        etiketler_[i] = new Yazi(QString(), 12, QFont::Normal, Renk::ikincil, this);
        degerler_[i] = new Yazi(QString(), 12, QFont::DemiBold, Renk::murekkep, this);
        satir->addWidget(etiketler_[i]);
        satir->addStretch(1);
        satir->addWidget(degerler_[i]);
        sutun->addLayout(satir);
    }
    sutun->addStretch(1);
}

void ModelKarti::ayarla(bool secili, const QString& ad, const QString& rozet,
                        const QString& aciklama, const QString (&bilgiler)[4][2]) {
    // secili_ drives the frame colours in paintEvent, and the same flag goes to the badge for its
    // background.
    secili_ = secili;
    ad_->setMetin(ad);
    rozet_->ayarla(rozet, secili);
    aciklama_->setMetin(aciklama);
    for (int i = 0; i < 4; ++i) {
        etiketler_[i]->setMetin(bilgiler[i][0]);
        degerler_[i]->setMetin(bilgiler[i][1]);
    }
    setAccessibleName(ad);
    update();
}

// i must be in 0–3, the range of degerler_.
QString ModelKarti::bilgi(int i) const {
    return degerler_[i]->metin();
}

// Both hints come straight from the layout, so the card is as large as its text needs.
QSize ModelKarti::sizeHint() const {
    return layout()->sizeHint();
}

QSize ModelKarti::minimumSizeHint() const {
    return layout()->minimumSize();
}

void ModelKarti::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The 1-pixel inset keeps the 2-pixel pen inside the widget; otherwise half the stroke would
    // fall outside rect() and be clipped.
    const QRectF alan = QRectF(rect()).adjusted(1, 1, -1, -1);
    p.setBrush((secili_ ? Renk::seciliZemin : Renk::zemin).renk(this));
    p.setPen(QPen((secili_ ? Renk::aura : Renk::cizgi).renk(this), 2));
    p.drawRoundedRect(alan, 12, 12);
}

ModelAdimi::ModelAdimi(Uygulama& u, QWidget* ebeveyn)
    : AdimSayfasi(u, 12, ebeveyn),
      baslik_(new Baslik(QString(), this)),
      iyi_(new ModelKarti(QStringLiteral("iyi"), this)),
      hizli_(new ModelKarti(QStringLiteral("hizli"), this)),
      konum_(new Yazi(QString(), 13, QFont::DemiBold, Renk::murekkep, this)),
      alan_(new Yazi(QString(), 12, QFont::Normal, Renk::ikincil, this)),
      baskaDisk_(new IkincilDugme(QString(), this)),
      not_(new Yazi(QString(), 12, QFont::Normal, Renk::ikincil, this)) {
    sutun()->addWidget(baslik_);
    auto* kartlar = yatay(12);
    kartlar->addWidget(iyi_, 1);
    kartlar->addWidget(hizli_, 1);
    sutun()->addLayout(kartlar);
    // A click only writes the key into the state. The selected look is set later by ayarla() in
    // yenile().
    for (ModelKarti* kart : {iyi_, hizli_}) {
        connect(kart, &QAbstractButton::clicked, this,
                [this, kart] { u_.setModel(kart->kimlik()); });
    }

    auto* kayit = new Kap(std::nullopt, Renk::cizgi, 10, this);
    auto* kayitYerlesimi = new QHBoxLayout(kayit);
    kayitYerlesimi->setContentsMargins(10, 10, 10, 10);
    kayitYerlesimi->setSpacing(12);
    kayitYerlesimi->addWidget(new Simge(Simge::Tur::disk, 20, Renk::yazi3, kayit), 0,
                              Qt::AlignVCenter);
    auto* yazilar = new QVBoxLayout;
    yazilar->setSpacing(1);
    // The labels and the button were created with the page as parent, and are moved into the
    // storage frame here before they join its layout.
    konum_->setParent(kayit);
    alan_->setParent(kayit);
    konum_->setBastanKirp(true);
    yazilar->addWidget(konum_);
    yazilar->addWidget(alan_);
    kayitYerlesimi->addLayout(yazilar, 1);
    baskaDisk_->setParent(kayit);
    kayitYerlesimi->addWidget(baskaDisk_, 0, Qt::AlignVCenter);
    connect(baskaDisk_, &Dugme::clicked, this, [this] { u_.kayitYeriSec(); });
    sutun()->addWidget(kayit);

    not_->setKaydir(true);
    sutun()->addWidget(not_);
    bitir();
}

// Multiplies the master count by the seconds per photo, then shortens the current language's
// "about " prefix from sure() to "~". For example, 1000 photos at 0.1 gives sure(100.0). Text
// without that prefix stays as it is.
QString ModelAdimi::tahmin(std::optional<std::int64_t> asil, double saniye) {
    if (!asil) return QStringLiteral("—");
    QString metin = sure(static_cast<double>(*asil) * saniye);
    return metin.replace(Dil::metin(QStringLiteral("about "), QStringLiteral("yaklaşık ")),
                         QStringLiteral("~"));
}

QString ModelAdimi::alanSatiri() const {
    // The free space of the volume that holds the storage folder's parent.
    const QString ust = QFileInfo(QDir::cleanPath(u_.kayitYeriYolu())).path();
    const double bos = Sistem::bosAlanGB(ust);
    // Any model other than "hizli" counts as needing 3.2 GB, the same figures shown on the two
    // cards.
    const double gereken = u_.model() == QLatin1String("hizli") ? 1.1 : 3.2;
    return Dil::ingilizce()
               ? ondalik(bos, 0) + QStringLiteral(" GB free · Space needed: ") +
                     ondalik(gereken, 1) + QStringLiteral(" GB")
               : ondalik(bos, 0) + QStringLiteral(" GB boş · Kullanılacak alan: ") +
                     ondalik(gereken, 1) + QStringLiteral(" GB");
}

void ModelAdimi::yenile() {
    const QString model = u_.model();
    std::optional<std::int64_t> asil;
    // With no known catalog asil stays empty, and both estimates read "—".
    if (u_.katalog()) asil = u_.katalog()->ozet.asil;
    const QString etiketler[4] = {
        Dil::metin(QStringLiteral("Scan time"), QStringLiteral("Tarama süresi")),
        Dil::metin(QStringLiteral("Space needed"), QStringLiteral("Kullanılacak alan")),
        Dil::metin(QStringLiteral("Text search"), QStringLiteral("Yazıyla arama")),
        Dil::metin(QStringLiteral("Finding similar photos"), QStringLiteral("Benzer kare bulma")),
    };
    const QString cokIyi = Dil::metin(QStringLiteral("Very good"), QStringLiteral("Çok iyi"));

    // 0.1 seconds per master photo for this model. 1000 photos give a 100-second estimate, against
    // 20 seconds at the fast card's 0.02.
    const QString iyiBilgi[4][2] = {
        {etiketler[0], tahmin(asil, 0.1)},
        {etiketler[1], Dil::metin(QStringLiteral("3.2 GB"), QStringLiteral("3,2 GB"))},
        {etiketler[2], cokIyi},
        {etiketler[3], cokIyi},
    };
    // Selection is a plain string comparison, so a model value other than "iyi" or "hizli" leaves
    // neither card selected.
    iyi_->ayarla(model == QLatin1String("iyi"),
                 Dil::metin(QStringLiteral("Best results"), QStringLiteral("En iyi sonuç")),
                 Dil::metin(QStringLiteral("Recommended"), QStringLiteral("Önerilen")),
                 Dil::metin(QStringLiteral("The most accurate model for text search. The right "
                                           "choice for most Macs."),
                            QStringLiteral("Yazıyla aramada en isabetli model. Çoğu Mac için "
                                           "doğru seçim.")),
                 iyiBilgi);
    const QString hizliBilgi[4][2] = {
        {etiketler[0], tahmin(asil, 0.02)},
        {etiketler[1], Dil::metin(QStringLiteral("1.1 GB"), QStringLiteral("1,1 GB"))},
        {etiketler[2], Dil::metin(QStringLiteral("Good"), QStringLiteral("İyi"))},
        {etiketler[3], cokIyi},
    };
    hizli_->ayarla(model == QLatin1String("hizli"),
                   Dil::metin(QStringLiteral("Fast and light"), QStringLiteral("Hızlı ve hafif")),
                   Dil::metin(QStringLiteral("Fast"), QStringLiteral("Hızlı")),
                   Dil::metin(QStringLiteral("For Macs with less memory. Relatively lower "
                                             "accuracy in text search."),
                              QStringLiteral("Az bellekli Mac'ler için. Yazıyla aramada başarısı "
                                             "görece düşük.")),
                   hizliBilgi);

    baslik_->setMetin(Dil::metin(QStringLiteral("Which model?"), QStringLiteral("Hangi model?")));
    konum_->setMetin(Dil::metin(QStringLiteral("Model and search index: "),
                                QStringLiteral("Model ve arama dizini: ")) +
                     u_.kayitYeriAdi());
    alan_->setMetin(alanSatiri());
    baskaDisk_->setText(
        Dil::metin(QStringLiteral("Choose another disk…"), QStringLiteral("Başka disk seç…")));
    baskaDisk_->updateGeometry();
    not_->setMetin(Dil::metin(
        QStringLiteral("If you change the model later, the whole catalog is scanned again. The "
                       "old one keeps working until the new scan finishes."),
        QStringLiteral("Modeli sonra değiştirirseniz bütün katalog yeniden taranır. Yeni tarama "
                       "bitene kadar eskisi çalışmaya devam eder.")));
    // Only "hizli" gets the fast wording, and every other value reads "Best results". The third
    // argument is always true on this step.
    cubuk()->ayarla(std::nullopt,
                    model == QLatin1String("hizli")
                        ? Dil::metin(QStringLiteral("Continue with Fast"),
                                     QStringLiteral("Hızlı modelle devam"))
                        : Dil::metin(QStringLiteral("Continue with Best results"),
                                     QStringLiteral("En iyi sonuçla devam")),
                    true, true);
}

}  // namespace sakvel
