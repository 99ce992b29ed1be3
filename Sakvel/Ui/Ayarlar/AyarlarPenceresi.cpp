// The settings window and its strip of tabs.
#include "Sakvel/Ui/Ayarlar/AyarlarPenceresi.hpp"

#include <QAbstractButton>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QShowEvent>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "Sakvel/Services/Dil.hpp"
#include "Sakvel/State/Uygulama.hpp"
#include "Sakvel/Ui/Ayarlar/BakimSekmesi.hpp"
#include "Sakvel/Ui/Ortak/Cizgi.hpp"
#include "Sakvel/Ui/Ayarlar/Genel.hpp"
#include "Sakvel/Ui/Ortak/Gorunum.hpp"
#include "Sakvel/Ui/Ortak/PencereYeri.hpp"
#include "Sakvel/Ui/Ayarlar/Kataloglar.hpp"
#include "Sakvel/Ui/Ayarlar/ModelVeDisk.hpp"
#include "Sakvel/Ui/Ortak/Renk.hpp"
#include "Sakvel/Ui/Ortak/Simge.hpp"
#include "Sakvel/Ui/Ortak/Yazi.hpp"
#include "Sakvel/Ui/Ortak/Yenileyici.hpp"

namespace sakvel {
namespace {

// One tab: its symbol over its name, on a soft background while it is selected.
class SekmeDugmesi : public QAbstractButton {
public:
    // The four tabs are auto-exclusive, checkable children of the same window, so checking one
    // unchecks the others. With TabFocus, a mouse click does not take the focus.
    SekmeDugmesi(Simge::Tur simge, QWidget* ebeveyn) : QAbstractButton(ebeveyn), simge_(simge) {
        setCheckable(true);
        setAutoExclusive(true);
        setFont(YaziTipi::font(11, QFont::Medium));
        setFocusPolicy(Qt::TabFocus);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }

    QSize sizeHint() const override {
        const int yazi = QFontMetrics(font()).horizontalAdvance(text());
        // The width is at least 76, otherwise the text width plus 10 on each side. For example, a
        // 90-pixel name gives 110 × 50. The 50 fits the symbol at 7 to 27 and the name from 30
        // down.
        return {std::max(76, yazi + 20), 50};
    }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // A pressed tab also gets the soft background, before the click checks it.
        if (isChecked() || isDown()) {
            p.setPen(Qt::NoPen);
            p.setBrush(Renk::cizgi.renk(this));
            p.drawRoundedRect(QRectF(rect()), 7, 7);
        }
        // The ring is drawn only when focus arrived by Tab or Backtab. Mouse focus draws none.
        if (hasFocus() && klavyeOdagi_) {
            QColor odak = Renk::aura.renk(this);
            odak.setAlphaF(0.6f);
            p.setPen(QPen(odak, 2));
            p.setBrush(Qt::NoBrush);
            p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 6, 6);
        }
        const QColor renk = (isChecked() ? Renk::murekkep : Renk::ikincil).renk(this);
        // The 20 × 20 symbol is centred horizontally, 7 pixels from the top. Its colour and the
        // name's colour both follow the checked state.
        Simge::ciz(p, simge_, QRectF(width() / 2.0 - 10, 7, 20, 20), renk);
        p.setPen(renk);
        p.setFont(font());
        p.drawText(QRect(0, 30, width(), height() - 32), Qt::AlignHCenter | Qt::AlignTop, text());
    }

    void focusInEvent(QFocusEvent* olay) override {
        // The reason is recorded before the base call, so the repaint it triggers already knows
        // whether to draw the ring.
        klavyeOdagi_ =
            olay->reason() == Qt::TabFocusReason || olay->reason() == Qt::BacktabFocusReason;
        QAbstractButton::focusInEvent(olay);
    }

private:
    Simge::Tur simge_;
    bool klavyeOdagi_ = false;  // focus came from the keyboard: draw the focus ring
};

}  // namespace

AyarlarPenceresi* AyarlarPenceresi::ac(Uygulama& u) {
    // This keeps one window across calls. The QPointer turns null once the window is deleted, for
    // example when its state object is destroyed, and then a new window is made.
    static QPointer<AyarlarPenceresi> pencere;
    AyarlarPenceresi* p = pencere.data();
    // A window built for a different state object is deleted and replaced.
    if (p != nullptr && &p->u_ != &u) {
        delete p;
        p = nullptr;
    }
    if (p == nullptr) {
        p = new AyarlarPenceresi(u);
        pencere = p;
    } else if (p->isVisible()) {
        // A hidden window's page is rebuilt as it shows; an open one's is rebuilt here, so
        // every opening shows the disk and the catalogs of this moment.
        p->sayfa(p->sekme())->simdiYenile();
    }
    // A hidden window that is shown here rebuilds its current page through that page's showEvent.
    p->show();
    p->raise();
    p->activateWindow();
    return p;
}

AyarlarPenceresi::AyarlarPenceresi(Uygulama& u, QWidget* ebeveyn)
    : QWidget(ebeveyn, Qt::Window), u_(u) {
    // Deleting this window when the state object is destroyed ensures the pages never read a
    // destroyed state object through u_.
    setObjectName(QStringLiteral("ayarlar"));
    // The window lives no longer than the state object it shows.
    connect(&u_, &QObject::destroyed, this, [this] { delete this; });

    auto* dikey = new QVBoxLayout(this);
    dikey->setContentsMargins(0, 0, 0, 0);
    dikey->setSpacing(0);

    auto* serit = new QHBoxLayout;
    serit->setContentsMargins(12, 8, 12, 8);
    serit->setSpacing(4);
    serit->addStretch(1);
    // The symbols follow the Sekme order. Index i is both the button's and the page's index, and
    // the click lambda turns i back into a Sekme.
    const Simge::Tur simgeler[] = {Simge::Tur::cark, Simge::Tur::disk, Simge::Tur::izgara,
                                   Simge::Tur::anahtar};
    for (std::size_t i = 0; i < dugmeler_.size(); ++i) {
        auto* dugme = new SekmeDugmesi(simgeler[i], this);
        dugmeler_[i] = dugme;
        serit->addWidget(dugme);
        connect(dugme, &QAbstractButton::clicked, this,
                [this, i] { sekmeSec(static_cast<Sekme>(i)); });
    }
    serit->addStretch(1);
    dikey->addLayout(serit);
    dikey->addWidget(new Cizgi(Qt::Horizontal, this));

    yigin_ = new QStackedWidget(this);
    yigin_->setFixedSize(kGenislik, kYukseklik);
    // This order must match Sekme: genel 0, modelVeDisk 1, kataloglar 2, bakim 3.
    sayfalar_ = {new Genel(u_, yigin_), new ModelVeDisk(u_, yigin_), new Kataloglar(u_, yigin_),
                 new BakimSekmesi(u_, yigin_)};
    for (ayarlar::AyarSayfasi* sayfa : sayfalar_) yigin_->addWidget(sayfa);
    dikey->addWidget(yigin_);
    // The width equals the page area. The height is the strip plus the hairline plus the 400-pixel
    // page area, taken from the layout's hint, so the window cannot be resized.
    setFixedSize(kGenislik, dikey->sizeHint().height());

    Gorunum::izle(this, u_);
    auto* yenileyici = new Yenileyici(this, [this] { yenile(); });
    connect(&u_, &Uygulama::dilDegisti, yenileyici, &Yenileyici::iste);
    // Selecting the first tab also sets the tab names and the window title for the first time.
    sekmeSec(Sekme::genel);
}

void AyarlarPenceresi::sekmeSec(Sekme sekme) {
    sekme_ = sekme;
    const auto i = static_cast<std::size_t>(sekme);
    // Checking here also covers calls from code, not only clicks. Auto-exclusivity unchecks the
    // tab selected before.
    static_cast<QAbstractButton*>(dugmeler_[i])->setChecked(true);
    // Making a page current shows it, and its showEvent reads the state afresh.
    yigin_->setCurrentWidget(sayfalar_[i]);
    yenile();
}

void AyarlarPenceresi::showEvent(QShowEvent* olay) {
    QWidget::showEvent(olay);
    // Opened by the application (not restored by the window system): over the window whose
    // shortcut or row opened it.
    if (!olay->spontaneous()) PencereYeri::yerlestir(this, PencereYeri::soran());
}

// The Sekme value is used directly as the array index.
ayarlar::AyarSayfasi* AyarlarPenceresi::sayfa(Sekme sekme) const {
    return sayfalar_[static_cast<std::size_t>(sekme)];
}

QWidget* AyarlarPenceresi::sekmeDugmesi(Sekme sekme) const {
    return dugmeler_[static_cast<std::size_t>(sekme)];
}

void AyarlarPenceresi::yenile() {
    // This runs on each language change and each tab change. The names are rebuilt in the language
    // now in use.
    const bool en = Dil::ingilizce();
    const QString adlar[] = {
        en ? QStringLiteral("General") : QStringLiteral("Genel"),
        en ? QStringLiteral("Model & Disk") : QStringLiteral("Model ve disk"),
        en ? QStringLiteral("Catalogs") : QStringLiteral("Kataloglar"),
        en ? QStringLiteral("Maintenance") : QStringLiteral("Bakım"),
    };
    for (std::size_t i = 0; i < dugmeler_.size(); ++i) {
        auto* dugme = static_cast<QAbstractButton*>(dugmeler_[i]);
        dugme->setText(adlar[i]);
        // A tab's size hint depends on its name's width, so the layout is told to measure it
        // again. A longer English name widens the tab.
        dugme->updateGeometry();
    }
    // Like a platform settings window, the title names the page shown.
    setWindowTitle(adlar[static_cast<std::size_t>(sekme_)]);
}

}  // namespace sakvel
