// The assistant's frame and side panel.
#include "Sakvel/Ui/Sihirbaz/Sihirbaz.hpp"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include "Sakvel/State/Uygulama.hpp"
#include "Sakvel/Ui/Ortak/Cizgi.hpp"
#include "Sakvel/Ui/Ortak/Logo.hpp"
#include "Sakvel/Ui/Ortak/Renk.hpp"
#include "Sakvel/Ui/Sihirbaz/SihirbazAdimlari.hpp"
#include "Sakvel/Ui/Ortak/Yazi.hpp"
#include "Sakvel/Ui/Ortak/Yenileyici.hpp"

namespace sakvel {
namespace {

// A widget that fills itself with one palette colour (and optionally rounds it).
class Zemin : public QWidget {
public:
    // Keeps an optional colour. When it is set, the widget paints a filled, optionally rounded
    // rectangle over its whole area; when it is empty, paintEvent draws nothing and the parent's
    // background shows through.
    Zemin(RenkCifti renk, QWidget* ebeveyn) : QWidget(ebeveyn), renk_(renk) {}
    void setRenk(std::optional<RenkCifti> renk) {
        renk_ = renk;
        update();
    }
    // Does not call update(), so the radius takes effect on the next paint; Satir sets it in its
    // constructor, before the first paint.
    void setKose(qreal kose) { kose_ = kose; }

protected:
    void paintEvent(QPaintEvent*) override {
        if (!renk_) return;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(renk_->renk(this));
        p.drawRoundedRect(QRectF(rect()), kose_, kose_);
    }

private:
    std::optional<RenkCifti> renk_;
    qreal kose_ = 0;
};

// The marker of a row: an 18-pixel circle with a tick or the step's number.
class Isaret : public QWidget {
public:
    // The fixed 18 by 18 size keeps every row's marker the same size whatever its text.
    explicit Isaret(QWidget* ebeveyn) : QWidget(ebeveyn) {
        setFixedSize(18, 18);
        setFont(YaziTipi::font(11, QFont::Bold));
    }
    // Stores the text and both colours, then update() schedules a repaint that uses them.
    void ayarla(const QString& metin, RenkCifti daire, RenkCifti yazi) {
        metin_ = metin;
        daire_ = daire;
        yazi_ = yazi;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(daire_.renk(this));
        p.drawEllipse(QRectF(rect()));
        p.setPen(yazi_.renk(this));
        p.setFont(font());
        p.drawText(rect(), Qt::AlignCenter, metin_);
    }

private:
    QString metin_;
    RenkCifti daire_ = Renk::cizgi;
    RenkCifti yazi_ = Renk::murekkep;
};

}  // namespace

// One side-panel row: a Zemin behind a marker and a name, all recoloured by ayarla. The background
// is outside the layout and is sized in resizeEvent.
class Sihirbaz::Satir : public QWidget {
public:
    explicit Satir(QWidget* ebeveyn)
        : QWidget(ebeveyn),
          zemin_(new Zemin(Renk::seciliAdim, this)),
          isaret_(new Isaret(this)),
          ad_(new Yazi(QString(), 13, QFont::Normal, Renk::ikincil, this)) {
        zemin_->setKose(7);
        // Sends the background to the bottom of the sibling stack so it never covers the marker or
        // the name.
        zemin_->lower();
        auto* yerlesim = new QHBoxLayout(this);
        yerlesim->setContentsMargins(8, 7, 8, 7);
        yerlesim->setSpacing(10);
        yerlesim->addWidget(isaret_, 0, Qt::AlignVCenter);
        yerlesim->addWidget(ad_, 0, Qt::AlignVCenter);
        yerlesim->addStretch(1);
    }

    // Compares row index i with step adim: below is done, equal is current, above is future. With
    // adim 2, rows 0 and 1 show ✓, row 2 shows 3 on a highlighted row, and rows 3 onward show 4, 5
    // and so on.
    void ayarla(const QString& ad, int i, int adim) {
        bilgi.ad = ad;
        bilgi.durum = i < adim    ? AdimDurumu::bitti
                      : i == adim ? AdimDurumu::simdiki
                                  : AdimDurumu::gelecek;
        bilgi.isaret =
            bilgi.durum == AdimDurumu::bitti ? QStringLiteral("✓") : QString::number(i + 1);
        ad_->setMetin(ad);
        switch (bilgi.durum) {
            case AdimDurumu::bitti:
                isaret_->ayarla(bilgi.isaret, Renk::yaprak, Renk::zemin);
                ad_->setRenk(Renk::ikincil);
                zemin_->setRenk(std::nullopt);
                break;
            case AdimDurumu::simdiki:
                isaret_->ayarla(bilgi.isaret, Renk::aura, Renk::dugmeYazi);
                ad_->setRenk(Renk::murekkep);
                zemin_->setRenk(Renk::seciliAdim);
                break;
            case AdimDurumu::gelecek:
                isaret_->ayarla(bilgi.isaret, Renk::cizgi, Renk::murekkep);
                ad_->setRenk(Renk::ikincil);
                zemin_->setRenk(std::nullopt);
                break;
        }
        // Only the current row is DemiBold; updateGeometry lets the layout re-measure the name
        // after its text or weight changes.
        ad_->setFont(YaziTipi::font(
            13, bilgi.durum == AdimDurumu::simdiki ? QFont::DemiBold : QFont::Normal));
        ad_->updateGeometry();
    }

    // What the row last drew, copied out by satirlar().
    SatirBilgisi bilgi;

protected:
    // Stretches the background over the whole row on each resize, since no layout sizes it.
    void resizeEvent(QResizeEvent*) override { zemin_->setGeometry(rect()); }

private:
    Zemin* zemin_;
    Isaret* isaret_;
    Yazi* ad_;
};

// The Yenileyici wraps yenile(); state changes reach yenile() through it rather than calling it
// directly.
Sihirbaz::Sihirbaz(Uygulama& u, QWidget* ebeveyn)
    : QWidget(ebeveyn), u_(u), yenileyici_(new Yenileyici(this, [this] { yenile(); })) {
    auto* yatay = new QHBoxLayout(this);
    yatay->setContentsMargins(0, 0, 0, 0);
    yatay->setSpacing(0);

    // Side panel.
    auto* kenar = new Zemin(Renk::kum, this);
    kenar->setObjectName(QStringLiteral("kenar"));
    kenar->setFixedWidth(200);
    auto* kenarYerlesimi = new QVBoxLayout(kenar);
    kenarYerlesimi->setContentsMargins(14, 20, 14, 20);
    kenarYerlesimi->setSpacing(4);
    auto* baslik = new QHBoxLayout;
    baslik->setContentsMargins(8, 0, 8, 18);
    baslik->setSpacing(8);
    baslik->addWidget(new Logo(26, Renk::murekkep, kenar), 0, Qt::AlignVCenter);
    baslik->addWidget(new Yazi(QStringLiteral("Sakvel"), 17, QFont::Bold, Renk::murekkep, kenar), 0,
                      Qt::AlignVCenter);
    baslik->addStretch(1);
    kenarYerlesimi->addLayout(baslik);
    // Seven rows; yenile() treats index 6 as the last one.
    for (int i = 0; i < 7; ++i) {
        auto* satir = new Satir(kenar);
        satirlar_.push_back(satir);
        kenarYerlesimi->addWidget(satir);
    }
    kenarYerlesimi->addStretch(1);
    yatay->addWidget(kenar);
    yatay->addWidget(new Cizgi(Qt::Vertical, this));

    // Step area.
    alan_ = new Zemin(Renk::zemin, this);
    alan_->setObjectName(QStringLiteral("adimAlani"));
    auto* alanYerlesimi = new QVBoxLayout(alan_);
    alanYerlesimi->setContentsMargins(40, 28, 40, 28);
    alanYerlesimi->setSpacing(0);
    yatay->addWidget(alan_, 1);

    // degisti only requests a refresh through iste. simdi() comes last because yenile() fills
    // satirlar_ and alan_, which must already exist at that point.
    connect(&u_, &Uygulama::degisti, yenileyici_, &Yenileyici::iste);
    yenileyici_->simdi();
}

// Copies each row's bilgi in panel order, top to bottom.
std::vector<Sihirbaz::SatirBilgisi> Sihirbaz::satirlar() const {
    std::vector<SatirBilgisi> sonuc;
    for (const Satir* s : satirlar_) sonuc.push_back(s->bilgi);
    return sonuc;
}

void Sihirbaz::yenile() {
    const QStringList adlar = Uygulama::adimlar();
    const int adim = u_.adim();
    for (int i = 0; i < static_cast<int>(satirlar_.size()); ++i) {
        // The last name stands for the first scan in the scan window: inside the assistant
        // it is always a future step.
        const int karsilastirma = i == 6 ? std::min(adim, 5) : adim;
        // adlar.value(i) gives an empty name when the list has fewer than seven entries.
        satirlar_[static_cast<std::size_t>(i)]->ayarla(adlar.value(i), i, karsilastirma);
    }
    // A new view is built only when the step differs from the one shown or when no view exists
    // yet; other state changes keep the current view and its inner state.
    if (adim != gosterilenAdim_ || adim_ == nullptr) {
        gosterilenAdim_ = adim;
        QWidget* yeni = sihirbazAdimi(u_, adim, alan_);
        if (adim_ != nullptr) {
            // replaceWidget puts the new view in the old view's place in the layout.
            alan_->layout()->replaceWidget(adim_, yeni);
            // Deleted now, not later: a redraw it had queued is dropped with it. The frame
            // redraws only from its own queued call, never from inside a step's code.
            delete adim_;
        } else {
            // The first view is added with stretch 1 so it takes all the height left in the step
            // area.
            static_cast<QVBoxLayout*>(alan_->layout())->addWidget(yeni, 1);
        }
        adim_ = yeni;
        // A widget added to an already visible parent stays hidden until it is shown.
        adim_->show();
    }
}

}  // namespace sakvel
