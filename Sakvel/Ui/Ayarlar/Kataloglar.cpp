// The Catalogs page.
#include "Sakvel/Ui/Ayarlar/Kataloglar.hpp"

#include <QHBoxLayout>
#include <QScrollArea>
#include <QVBoxLayout>

#include "Sakvel/Services/Bicim.hpp"
#include "Sakvel/Services/Dil.hpp"
#include "Sakvel/State/Uygulama.hpp"
#include "Sakvel/Ui/Ortak/AcKapa.hpp"
#include "Sakvel/Ui/Ortak/Cizgi.hpp"
#include "Sakvel/Ui/Ortak/Renk.hpp"
#include "Sakvel/Ui/Ortak/Yazi.hpp"

namespace sakvel {

using namespace ayarlar;
namespace {

// The last component of a path, as a file URL names it (trailing slashes ignored).
QString sonBilesen(QString yol) {
    while (yol.size() > 1 && yol.endsWith(QLatin1Char('/'))) yol.chop(1);
    // The loop strips trailing slashes but leaves a lone "/" alone. Example: "/a/b.lrcat/" becomes
    // "/a/b.lrcat", lastIndexOf gives 2 and mid(3) gives "b.lrcat". A path with no slash gives -1,
    // so mid(0) returns the whole path, and "/" alone gives an empty string.
    return yol.mid(yol.lastIndexOf(QLatin1Char('/')) + 1);
}

// The list's frame: drawn over its whole rectangle while it holds rows.
class Liste : public QWidget {
public:
    using QWidget::QWidget;

protected:
    // The frame is skipped while the widget is at most 2 pixels high, which keeps a collapsed list
    // from showing a stray border.
    void paintEvent(QPaintEvent*) override {
        if (height() > 2) cerceveCiz(this);
    }
};

}  // namespace

// Name and subtitle are stacked on the left and take the spare width (stretch 1). The status text
// and the switch sit at the right, vertically centred. All texts start empty until goster fills
// them.
Kataloglar::Satir::Satir(QWidget* ebeveyn)
    : QWidget(ebeveyn),
      ad_(new Yazi(QString(), 13, QFont::DemiBold, Renk::murekkep, this)),
      alt_(new Yazi(QString(), 12, QFont::Normal, Renk::ikincil, this)),
      durum_(new Yazi(QString(), 12, QFont::Normal, Renk::murekkep, this)),
      anahtar_(new AcKapa(this)) {
    ad_->setKaydir(true);
    alt_->setKaydir(true);
    auto* yatay = new QHBoxLayout(this);
    yatay->setContentsMargins(12, 8, 12, 8);
    yatay->setSpacing(12);
    auto* metinler = new QVBoxLayout;
    metinler->setContentsMargins(0, 0, 0, 0);
    metinler->setSpacing(2);
    metinler->addWidget(ad_);
    metinler->addWidget(alt_);
    yatay->addLayout(metinler, 1);
    yatay->addWidget(durum_, 0, Qt::AlignVCenter);
    yatay->addWidget(anahtar_, 0, Qt::AlignVCenter);
}

// A copy of k is kept because the switch's click handler reads katalog(). A reused row therefore
// acts on the catalog it showed at the last rebuild. Example in English: asil 1234 and sonAcilan
// give sayi(1234) followed by " photos · last opened catalog".
void Kataloglar::Satir::goster(const Lightroom::Katalog& k, bool aktif, bool sonAcilan) {
    const bool en = Dil::ingilizce();
    katalog_ = k;
    ad_->setMetin(sonBilesen(k.ozet.katalog));
    alt_->setMetin(sayi(k.ozet.asil) + (en ? QStringLiteral(" photos") : QStringLiteral(" kare")) +
                   (sonAcilan ? (en ? QStringLiteral(" · last opened catalog")
                                    : QStringLiteral(" · son açılan katalog"))
                              : QString()));
    // The status text and its colour follow aktif: ink when Sakvel works in the catalog, the
    // secondary colour when it is off. This matches the switch position set just after.
    durum_->setMetin(aktif ? (en ? QStringLiteral("Sakvel active") : QStringLiteral("Sakvel aktif"))
                           : (en ? QStringLiteral("Sakvel off") : QStringLiteral("Sakvel kapalı")));
    durum_->setRenk(aktif ? Renk::murekkep : Renk::ikincil);
    anahtar_->setAcik(aktif);
    // The switch takes the catalog's file name as its accessible name, so each row's switch can be
    // told apart. It must come after ad_ has its text.
    anahtar_->setAccessibleName(ad_->metin());
}

// A note sits on top and a scroll area takes all the spare height. Inside the scroll area, a
// content widget holds the framed list followed by a stretch, so a short list stays at the top of
// the page.
Kataloglar::Kataloglar(Uygulama& u, QWidget* ebeveyn) : AyarSayfasi(u, 10, ebeveyn) {
    setObjectName(QStringLiteral("kataloglar"));
    not_ = notYazisi(this);

    kaydirma_ = new QScrollArea(this);
    kaydirma_->setFrameShape(QFrame::NoFrame);
    // With a resizable widget and no horizontal scrollbar, the content follows the viewport's
    // width and only scrolls vertically.
    kaydirma_->setWidgetResizable(true);
    kaydirma_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Both the scroll area and its content use the Window role, so no different base colour shows
    // behind or below the list.
    kaydirma_->setBackgroundRole(QPalette::Window);
    auto* icerik = new QWidget;
    icerik->setBackgroundRole(QPalette::Window);
    auto* icerikYerlesimi = new QVBoxLayout(icerik);
    icerikYerlesimi->setContentsMargins(0, 0, 0, 0);
    icerikYerlesimi->setSpacing(0);
    liste_ = new Liste(icerik);
    liste_->setObjectName(QStringLiteral("katalogListesi"));
    listeYerlesimi_ = new QVBoxLayout(liste_);
    listeYerlesimi_->setContentsMargins(0, 0, 0, 0);
    listeYerlesimi_->setSpacing(0);
    icerikYerlesimi->addWidget(liste_);
    icerikYerlesimi->addStretch(1);
    kaydirma_->setWidget(icerik);

    sutun()->addWidget(not_);
    sutun()->addWidget(kaydirma_, 1);
}

// Re-reads all catalogs from Lightroom::tumListeler, grows or shrinks the row pool to the same
// count, then refreshes each row in list order.
void Kataloglar::yenile() {
    const bool en = Dil::ingilizce();
    not_->setMetin(
        en ? QStringLiteral("Catalogs you open in Lightroom appear here. Sakvel works only in "
                            "active catalogs: it scans them, follows new photos and searches "
                            "them. A search always runs in the catalog currently open in "
                            "Lightroom.")
           : QStringLiteral("Lightroom'da açtığınız kataloglar burada görünür. Sakvel yalnız "
                            "aktif kataloglarda çalışır: onları tarar, yeni fotoğraflarını izler "
                            "ve onlarda arama yapar. Arama her zaman Lightroom'da o an açık olan "
                            "katalogda yapılır."));

    const QList<Lightroom::Katalog> listeler = Lightroom::tumListeler();
    const std::size_t n = static_cast<std::size_t>(listeler.size());
    // Rows are kept and reused, so a rebuild keeps the keyboard focus and the scroll place.
    while (satirlar_.size() < n) {
        // Each row is followed by its own separator line. Rows and lines stay paired by index in
        // satirlar_ and cizgiler_, and the loop below removes them in pairs.
        auto* satir = new Satir(liste_);
        auto* cizgi = new Cizgi(Qt::Horizontal, liste_);
        listeYerlesimi_->addWidget(satir);
        listeYerlesimi_->addWidget(cizgi);
        // The lambda reads satir->katalog() at click time, so a reused row toggles whatever
        // catalog it shows now. The connection goes away with the row's switch when the row is
        // deleted.
        connect(satir->anahtar(), &AcKapa::clicked, this,
                [this, satir] { u_.katalogTaramasiniDegistir(satir->katalog()); });
        satirlar_.push_back(satir);
        cizgiler_.push_back(cizgi);
    }
    // Surplus rows are hidden at once but deleted only later by the event loop, so a row whose own
    // click started this rebuild is not destroyed inside its handler.
    while (satirlar_.size() > n) {
        satirlar_.back()->hide();
        satirlar_.back()->deleteLater();
        cizgiler_.back()->hide();
        cizgiler_.back()->deleteLater();
        satirlar_.pop_back();
        cizgiler_.pop_back();
    }
    // When no catalog is in use, no row is marked as the last opened one.
    const auto& kullanilan = u_.katalog();
    for (std::size_t i = 0; i < n; ++i) {
        const Lightroom::Katalog& k = listeler[static_cast<qsizetype>(i)];
        // Catalogs are matched to rows by index only. Whether Sakvel is active is asked by each
        // catalog's kimlik.
        satirlar_[i]->goster(k, u_.katalogTaraniyor(k.kimlik()),
                             kullanilan && kullanilan->kimlik() == k.kimlik());
    }
    // With no catalogs, the framed list is hidden entirely and only the note remains.
    liste_->setVisible(n > 0);
}

}  // namespace sakvel
