/*
 * Keeps the system tray icon in step with Uygulama. yenile redraws the icon and tooltip only when
 * the percentage label changes. menuyuKur refills the context menu each time it is about to open.
 * A click or double-click opens MenuPaneli beside the icon. The icon, the menu and the panel all
 * take their texts from the same Menu functions, so all three show the same state.
 */
#include "Sakvel/Ui/Menu/MenuSimgesi.hpp"

#include <QCursor>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QSystemTrayIcon>

#include "Sakvel/State/Uygulama.hpp"
#include "Sakvel/Ui/Ortak/Gorunum.hpp"
#include "Sakvel/Ui/Ortak/Renk.hpp"
#include "Sakvel/Ui/Ortak/Simge.hpp"
#include "Sakvel/Ui/Ortak/Yazi.hpp"

namespace sakvel {

MenuSimgesi::MenuSimgesi(Uygulama& u, MenuEylemleri eylemler, QObject* ebeveyn)
    : QObject(ebeveyn),
      u_(u),
      eylemler_(std::move(eylemler)),
      tepsi_(new QSystemTrayIcon(this)),
      menu_(new QMenu),
      panel_(new MenuPaneli(u, eylemler_)) {
    tepsi_->setContextMenu(menu_);
    connect(tepsi_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason r) {
        if (r == QSystemTrayIcon::Trigger || r == QSystemTrayIcon::DoubleClick) paneliAc();
    });
    // The menu is filled as it opens, so its rows follow the state and the language.
    connect(menu_, &QMenu::aboutToShow, this, &MenuSimgesi::menuyuKur);
    connect(&u_, &Uygulama::degisti, this, &MenuSimgesi::yenile);
    yenile();
    menuyuKur();
    tepsi_->show();
}

// tepsi_ is a child of this object and goes with it, so only the two parentless objects are
// deleted here.
MenuSimgesi::~MenuSimgesi() {
    delete panel_;
    delete menu_;
}

bool MenuSimgesi::tepsiVar() {
    return QSystemTrayIcon::isSystemTrayAvailable();
}

// Draws on a transparent 64×64 pixmap. koyu picks the colour set, so the ink matches a dark or
// light tray.
QIcon MenuSimgesi::simge(const std::optional<QString>& etiket, bool koyu) {
    constexpr int kBoyut = 64;
    QPixmap resim(kBoyut, kBoyut);
    resim.fill(Qt::transparent);
    QPainter p(&resim);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor murekkep = Renk::murekkep.renk(koyu);
    if (!etiket) {
        // The magnifier in a circle.
        p.setPen(QPen(murekkep, 4));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QRectF(4, 4, kBoyut - 8, kBoyut - 8));
        Simge::ciz(p, Simge::Tur::buyutec, QRectF(16, 16, 32, 32), murekkep);
        return QIcon(resim);
    }
    // While a scan runs: a small magnifier over the percentage.
    Simge::ciz(p, Simge::Tur::buyutec, QRectF(20, 2, 24, 24), murekkep);
    QFont font = YaziTipi::font(26, QFont::Bold);
    QString metin = *etiket;
    p.setFont(font);
    // Long labels (a count past 100 %) shrink to fit the square.
    while (QFontMetrics(font).horizontalAdvance(metin) > kBoyut && font.pixelSize() > 10) {
        font.setPixelSize(font.pixelSize() - 2);
        p.setFont(font);
    }
    p.setPen(Renk::aura.renk(koyu));
    p.drawText(QRectF(0, 28, kBoyut, 34), Qt::AlignCenter, metin);
    return QIcon(resim);
}

void MenuSimgesi::yenile() {
    const std::optional<QString> etiket = Menu::etiket(u_);
    // Redraws only on the first call or when the label text changes, so the many degisti signals
    // during a scan redraw the icon at most once per percent.
    if (!ilk_ && etiket == etiket_) return;
    ilk_ = false;
    etiket_ = etiket;
    tepsi_->setIcon(simge(etiket_, Gorunum::sistemKoyu()));
    tepsi_->setToolTip(etiket_.value_or(QStringLiteral("Sakvel")));
    // Counts only the redraws that got past the check above.
    ++cizimSayisi_;
}

void MenuSimgesi::menuyuKur() {
    menu_->clear();
    // First the label exactly as it would stand beside the icon, else the panel's title.
    QAction* ust = menu_->addAction(etiket_.value_or(Menu::baslik(u_)));
    // Disabled so it stands as a heading rather than a row that does something.
    ust->setEnabled(false);
    menu_->addSeparator();
    for (const MenuSatiri& satir : Menu::satirlar(u_, eylemler_)) {
        QAction* eylem = menu_->addAction(satir.metin);
        // The action is copied into the lambda, so each connection holds its own function after
        // the temporary row list is gone.
        const auto is = satir.eylem;
        connect(eylem, &QAction::triggered, this, [is] {
            if (is) is();
        });
    }
}

void MenuSimgesi::paneliAc() {
    // geometry() gives the icon's rectangle on screen, and the current pointer position goes along
    // for trays that give no rectangle.
    panel_->ac(tepsi_->geometry(), QCursor::pos());
}

}  // namespace sakvel
