/*
 * Builds the tray panel from Uygulama's scan state. The free functions in Menu turn that state
 * into a title, an icon label, a progress line and a list of rows with their actions, and
 * MenuPaneli lays these out in a frameless popup. Each Uygulama::degisti reaches yenile through a
 * Yenileyici. yenile refreshes the texts, reuses or hides rows, and then calls yerlestir to size
 * the panel to its content. ac stores where the tray icon or pointer is, rebuilds at once and
 * places the panel through yeri, which keeps it on screen.
 */
#include "Sakvel/Ui/Menu/MenuPaneli.hpp"

#include <QApplication>
#include <QBoxLayout>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <algorithm>

#include "Sakvel/Services/Bicim.hpp"
#include "Sakvel/Services/Dil.hpp"
#include "Sakvel/State/Uygulama.hpp"
#include "Sakvel/Ui/Ortak/Cizgi.hpp"
#include "Sakvel/Ui/Ortak/Gorunum.hpp"
#include "Sakvel/Ui/Ortak/IlerlemeCubugu.hpp"
#include "Sakvel/Ui/Ortak/Renk.hpp"
#include "Sakvel/Ui/Ortak/Yazi.hpp"
#include "Sakvel/Ui/Ortak/Yenileyici.hpp"

namespace sakvel {

namespace Menu {

// The scan state decides first. For preparing and ready, the title falls through to "Sakvel" once
// setup is finished, and to the setup message before that. When paused, the title is the stored
// pause reason, in the language it was set in.
QString baslik(const Uygulama& u) {
    switch (u.tarama().tur()) {
        case TaramaDurumu::Tur::suruyor:
            return Dil::metin(QStringLiteral("Scanning photos"), QStringLiteral("Kareler taranıyor"));
        case TaramaDurumu::Tur::bitti:
            return Dil::metin(QStringLiteral("Scan finished"), QStringLiteral("Tarama bitti"));
        case TaramaDurumu::Tur::duraklatildi:
            return u.tarama().neden();
        case TaramaDurumu::Tur::hazirlaniyor:
        case TaramaDurumu::Tur::hazir:
            break;
    }
    return u.kurulumBitti()
               ? QStringLiteral("Sakvel")
               : Dil::metin(QStringLiteral("Setup in progress"), QStringLiteral("Kurulum sürüyor"));
}

std::optional<QString> etiket(const Uygulama& u) {
    const auto& i = u.ilerleme();
    // No label unless a scan is running with progress whose total is at least 1. This also keeps
    // the division below from dividing by zero.
    if (u.tarama().tur() != TaramaDurumu::Tur::suruyor || !i || i->toplam < 1) return std::nullopt;
    // Signed 64-bit, truncating, not clamped.
    const std::int64_t yuzde = i->biten * 100 / i->toplam;
    return QStringLiteral("%") + QString::number(yuzde);
}

std::optional<QString> ilerlemeSatiri(const Uygulama& u) {
    const auto& i = u.ilerleme();
    // Unlike etiket, this line also shows while preparing or paused. Only a finished scan, missing
    // progress or a total below 1 hides it.
    if (u.tarama().tur() == TaramaDurumu::Tur::bitti || !i || i->toplam < 1) return std::nullopt;
    QString satir = sayi(i->biten) + QStringLiteral(" / ") + sayi(i->toplam);
    // The time left is added only when a rate is known. Example: (200 − 120) / 2 = 40 is passed to
    // sure.
    if (i->hiz > 0) {
        satir += QStringLiteral(" · ") +
                 sure(static_cast<double>(i->toplam - i->biten) / i->hiz) +
                 Dil::metin(QStringLiteral(" left"), QStringLiteral(" kaldı"));
    }
    return satir;
}

// Pause appears only while scanning and Resume only while paused. Language, open window, settings
// and quit are always present. The Uygulama actions capture a pointer to u, so u must outlive the
// rows that hold them.
std::vector<MenuSatiri> satirlar(Uygulama& u, const MenuEylemleri& eylemler) {
    std::vector<MenuSatiri> sonuc;
    const auto tur = u.tarama().tur();
    Uygulama* durum = &u;
    if (tur == TaramaDurumu::Tur::suruyor) {
        sonuc.push_back({Dil::metin(QStringLiteral("Pause"), QStringLiteral("Duraklat")), [durum] {
                             // The reason takes the language of the moment of the click.
                             durum->duraklat(Dil::metin(QStringLiteral("Paused"),
                                                        QStringLiteral("Duraklatıldı")));
                         }});
    }
    if (tur == TaramaDurumu::Tur::duraklatildi) {
        sonuc.push_back({Dil::metin(QStringLiteral("Resume"), QStringLiteral("Sürdür")),
                         [durum] { durum->taramayiBaslat(); }});
    }
    // The label names the current language and the one a click switches to.
    sonuc.push_back({Dil::metin(QStringLiteral("Language: English → Türkçe"),
                                QStringLiteral("Dil: Türkçe → English")),
                     [durum] { durum->dilDegistir(); }});
    sonuc.push_back({Dil::metin(QStringLiteral("Open Sakvel window"),
                                QStringLiteral("Sakvel penceresini aç")),
                     eylemler.anaPencereyiAc});
    sonuc.push_back(
        {Dil::metin(QStringLiteral("Settings…"), QStringLiteral("Ayarlar…")), eylemler.ayarlariAc});
    sonuc.push_back(
        {Dil::metin(QStringLiteral("Quit Sakvel"), QStringLiteral("Sakvel'den çık")), eylemler.cik});
    return sonuc;
}

}  // namespace Menu

// A row: a flat button whose whole width is the click target, highlighted under the pointer.
class MenuPaneli::Satir : public QWidget {
public:
    // WA_Hover makes Qt send HoverEnter and HoverLeave, which event() turns into repaints for the
    // highlight.
    explicit Satir(QWidget* ebeveyn)
        : QWidget(ebeveyn), yazi_(new Yazi(QString(), 13, QFont::Normal, Renk::murekkep, this)) {
        auto* yerlesim = new QHBoxLayout(this);
        yerlesim->setContentsMargins(6, 5, 6, 5);
        yerlesim->addWidget(yazi_, 1);
        setCursor(Qt::PointingHandCursor);
        setAttribute(Qt::WA_Hover);
    }
    void ayarla(const MenuSatiri& satir) {
        yazi_->setMetin(satir.metin);
        eylem_ = satir.eylem;
    }
    QString metin() const { return yazi_->metin(); }
    void bas() {
        // The action may close the panel or rebuild it: keep a copy for the call.
        const auto eylem = eylem_;
        if (eylem) eylem();
    }

protected:
    // Only the row under the pointer paints a rounded background in Renk::kum. The other rows stay
    // transparent over the panel.
    void paintEvent(QPaintEvent*) override {
        if (!underMouse()) return;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(Renk::kum.renk(this));
        p.drawRoundedRect(QRectF(rect()), 5, 5);
    }
    // The action runs only if the left button is released inside the row, so pressing and dragging
    // off cancels it. The popup is hidden before the action runs.
    void mouseReleaseEvent(QMouseEvent* olay) override {
        if (olay->button() == Qt::LeftButton && rect().contains(olay->position().toPoint())) {
            window()->hide();
            bas();
        }
    }
    // A hover change alone does not repaint the row, so update() is asked for here and
    // paintEvent's underMouse check picks the change up.
    bool event(QEvent* olay) override {
        if (olay->type() == QEvent::HoverEnter || olay->type() == QEvent::HoverLeave) update();
        return QWidget::event(olay);
    }

private:
    Yazi* yazi_;
    std::function<void()> eylem_;
};

// Qt::Popup closes the panel when the user clicks outside it. Each degisti of Uygulama is sent to
// yenileyici_->iste, and the constructor builds once with simdi, so the panel has texts and rows
// before it is first shown.
MenuPaneli::MenuPaneli(Uygulama& u, MenuEylemleri eylemler, QWidget* ebeveyn)
    : QWidget(ebeveyn, Qt::Popup | Qt::FramelessWindowHint),
      u_(u),
      eylemler_(std::move(eylemler)),
      yenileyici_(new Yenileyici(this, [this] { yenile(); })),
      baslik_(new Yazi(QString(), 13, QFont::Bold, Renk::murekkep, this)),
      sayi_(new Yazi(QString(), 12, QFont::Normal, Renk::ikincil, this)),
      ilerleme_(new IlerlemeCubugu(this)),
      ilerlemeYazisi_(new Yazi(QString(), 12, QFont::Normal, Renk::ikincil, this)),
      satirKutusu_(new QWidget(this)) {
    setObjectName(QStringLiteral("menuPaneli"));
    // The width is fixed at 300. yerlestir sets the height to match, using the same 300 for
    // height-for-width.
    setFixedWidth(300);
    auto* sutun = new QVBoxLayout(this);
    sutun->setContentsMargins(14, 14, 14, 14);
    sutun->setSpacing(12);
    auto* ust = new QVBoxLayout;
    ust->setSpacing(6);
    ust->addWidget(baslik_);
    ust->addWidget(sayi_);
    ust->addWidget(ilerleme_);
    ust->addWidget(ilerlemeYazisi_);
    sutun->addLayout(ust);
    sutun->addWidget(new Cizgi(Qt::Horizontal, this));
    auto* satirYerlesimi = new QVBoxLayout(satirKutusu_);
    satirYerlesimi->setContentsMargins(0, 0, 0, 0);
    satirYerlesimi->setSpacing(2);
    sutun->addWidget(satirKutusu_);
    Gorunum::sistemiIzle(this);
    connect(&u_, &Uygulama::degisti, yenileyici_, &Yenileyici::iste);
    yenileyici_->simdi();
}

void MenuPaneli::yenile() {
    baslik_->setMetin(Menu::baslik(u_));
    // The searchable count once finished, when it is known.
    const bool aranabilir =
        u_.tarama().tur() == TaramaDurumu::Tur::bitti && u_.taranmisSayisi().has_value();
    // The count shows only once the scan is finished and the number of scanned photos is known.
    sayi_->setVisible(aranabilir);
    sayi_->setMetin(aranabilir ? sayi(*u_.taranmisSayisi()) +
                                     Dil::metin(QStringLiteral(" photos searchable"),
                                                QStringLiteral(" kare aranabilir"))
                               : QString());
    const std::optional<QString> satir = Menu::ilerlemeSatiri(u_);
    ilerleme_->setVisible(satir.has_value());
    ilerlemeYazisi_->setVisible(satir.has_value());
    if (satir) {
        // ilerleme() is dereferenced safely here, because ilerlemeSatiri returns a value only when
        // progress exists.
        ilerleme_->ayarla(static_cast<double>(u_.ilerleme()->biten),
                          static_cast<double>(u_.ilerleme()->toplam), false);
        ilerlemeYazisi_->setMetin(*satir);
    }
    const std::vector<MenuSatiri> satirlar = Menu::satirlar(u_, eylemler_);
    // Rows are only ever added, never deleted. Extra ones are hidden, so the number of Satir
    // widgets is the largest row count seen so far.
    while (satirlar_.size() < satirlar.size()) {
        auto* s = new Satir(satirKutusu_);
        satirKutusu_->layout()->addWidget(s);
        satirlar_.push_back(s);
    }
    for (std::size_t i = 0; i < satirlar_.size(); ++i) {
        satirlar_[i]->setVisible(i < satirlar.size());
        if (i < satirlar.size()) satirlar_[i]->ayarla(satirlar[i]);
    }
    // The row count may have changed, so the panel's height is measured again.
    yerlestir();
}

void MenuPaneli::yerlestir() {
    // Rows shown or hidden while the panel is hidden only mark the rows' own box as
    // changed; the panel's layout still holds that box's old size. Every layout from the
    // rows' box up is made to measure afresh, then the panel takes the height its content
    // needs at 300 pixels.
    satirKutusu_->layout()->invalidate();
    satirKutusu_->layout()->activate();
    satirKutusu_->updateGeometry();
    layout()->invalidate();
    layout()->activate();
    const int yukseklik = layout()->hasHeightForWidth() ? layout()->totalHeightForWidth(300)
                                                        : layout()->totalSizeHint().height();
    // Returns early only when the height is unchanged and already fixed, where equal minimum and
    // maximum heights mean a fixed height was set. The first call always gets past this, since the
    // minimum and maximum start out different.
    if (yukseklik == height() && minimumHeight() == maximumHeight()) return;
    setFixedHeight(yukseklik);
    // Activated again so the children get their geometry at the new height.
    layout()->activate();
    // Open: it stays beside its icon and on the screen at its new height.
    if (isVisible()) move(yeri());
}

QPoint MenuPaneli::yeri() const {
    const QRect& simge = simge_;
    const QPoint& imlec = imlec_;
    const QSize boyut = size();
    // Example: an icon centred at x = 1000 with its bottom at 30 and a panel 300 wide gives (850,
    // 34).
    QPoint yer = simge.isValid() ? QPoint(simge.center().x() - boyut.width() / 2, simge.bottom() + 4)
                                 : imlec;
    // The screen is picked by the icon's centre, or by the pointer, and falls back to the primary
    // screen.
    QScreen* ekran = QGuiApplication::screenAt(simge.isValid() ? simge.center() : imlec);
    if (ekran == nullptr) ekran = QGuiApplication::primaryScreen();
    if (ekran != nullptr) {
        const QRect alan = ekran->availableGeometry();
        // A tray at the bottom of the screen: open above the icon.
        if (simge.isValid() && yer.y() + boyut.height() > alan.bottom()) {
            yer.setY(simge.top() - boyut.height() - 4);
        }
        // max keeps the upper bound at least the lower one, as std::clamp requires. A panel wider
        // or taller than the area then aligns to its left or top edge.
        yer.setX(std::clamp(yer.x(), alan.left(), std::max(alan.left(), alan.right() - boyut.width())));
        yer.setY(std::clamp(yer.y(), alan.top(), std::max(alan.top(), alan.bottom() - boyut.height())));
    }
    return yer;
}

// The icon rectangle and pointer are stored first, because yerlestir and yeri read them during the
// rebuild.
void MenuPaneli::ac(const QRect& simge, const QPoint& imlec) {
    simge_ = simge;
    imlec_ = imlec;
    // Rebuilt and laid out for the rows of this moment before it shows.
    yenileyici_->simdi();
    move(yeri());
    show();
    raise();
    activateWindow();
}

// isHidden is used, not isVisible, so rows report correctly while the panel itself is hidden.
QStringList MenuPaneli::satirMetinleri() const {
    QStringList metinler;
    for (const Satir* s : satirlar_) {
        if (!s->isHidden()) metinler << s->metin();
    }
    return metinler;
}

std::vector<QWidget*> MenuPaneli::gorunenSatirlar() const {
    std::vector<QWidget*> gorunen;
    for (Satir* s : satirlar_) {
        if (!s->isHidden()) gorunen.push_back(s);
    }
    return gorunen;
}

// The 0.5 inset puts the 1-pixel border on pixel centres inside the widget, so it is drawn whole
// and not clipped.
void MenuPaneli::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setPen(QPen(Renk::cizgi.renk(this), 1));
    p.setBrush(Renk::zemin.renk(this));
    p.drawRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
}

}  // namespace sakvel
