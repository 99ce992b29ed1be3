// Where windows and dialogs appear: the geometry, the asking window and the placing.
#include "Sakvel/Ui/Ortak/PencereYeri.hpp"

#include <QApplication>
#include <QMargins>
#include <QPointer>
#include <QScreen>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <climits>

namespace sakvel::PencereYeri {
namespace {

// One axis of `icinde`: the start of a length `boy` at `bas`, inside [alanBas, alanBas +
// alanBoy), its start first.
int eksenIcinde(int bas, int boy, int alanBas, int alanBoy) {
    return std::max(std::min(bas, alanBas + alanBoy - boy), alanBas);
}

// The top-level widget whose native window is `pencere`.
QWidget* pencerenin(const QWindow* pencere) {
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->windowHandle() == pencere) return w;
    }
    return nullptr;
}

// Follows the user's clicks and key presses: the window of the one being handled. It is
// forgotten in the next turn of the event loop, so a question asked later, not from a
// button (a catalog the plug-in reports), is not put over a window clicked long ago.
class SoranIzci final : public QObject {
public:
    explicit SoranIzci(QObject* ebeveyn) : QObject(ebeveyn) {}

    QWidget* pencere() const { return pencere_.data(); }

protected:
    bool eventFilter(QObject* nesne, QEvent* olay) override {
        switch (olay->type()) {
            case QEvent::MouseButtonPress:
            case QEvent::MouseButtonRelease:
            case QEvent::MouseButtonDblClick:
            case QEvent::KeyPress:
            case QEvent::KeyRelease:
            case QEvent::ShortcutOverride:
            case QEvent::Shortcut:
                break;
            default:
                return false;
        }
        QWidget* pencere = nullptr;
        if (nesne->isWidgetType()) {
            pencere = static_cast<QWidget*>(nesne)->window();
        } else if (nesne->isWindowType()) {
            pencere = pencerenin(static_cast<QWindow*>(nesne));
        } else if (nesne->parent() != nullptr && nesne->parent()->isWidgetType()) {
            // A shortcut: the window it belongs to.
            pencere = static_cast<QWidget*>(nesne->parent())->window();
        }
        if (pencere != nullptr) {
            pencere_ = pencere;
            QMetaObject::invokeMethod(
                this, [this] { pencere_.clear(); }, Qt::QueuedConnection);
        }
        return false;
    }

private:
    QPointer<QWidget> pencere_;
};

// The frame the window manager puts around `pencere` (known once it has been shown).
QMargins cercevesi(const QWidget* pencere) {
    const QRect ic = pencere->geometry();
    const QRect dis = pencere->frameGeometry();
    return {ic.left() - dis.left(), ic.top() - dis.top(), dis.right() - ic.right(),
            dis.bottom() - ic.bottom()};
}

// Whether the window manager frames `w` now: a window or dialog on the screen (not a popup,
// nor the tray icon's own window).
bool cerceveli(const QWidget* w) {
    const Qt::WindowType tur = w->windowType();
    return w->isVisible() && (tur == Qt::Window || tur == Qt::Dialog) &&
           !w->windowFlags().testAnyFlags(Qt::BypassWindowManagerHint | Qt::FramelessWindowHint);
}

// The frame a window shown for the first time will get, before the window manager has put
// it around: that of `ust`, else of another window of the application on the screen (a
// window manager frames an application's windows alike); none without one.
QMargins tahminiCerceve(const QWidget* ust) {
    if (ust != nullptr && cerceveli(ust)) return cercevesi(ust);
    for (const QWidget* w : QApplication::topLevelWidgets()) {
        if (cerceveli(w)) return cercevesi(w);
    }
    return {};
}

// The application's one tracker; none before `soraniIzle` and after the application ends.
SoranIzci* izci = nullptr;

}  // namespace

QPoint icinde(const QRect& cerceve, const QRect& alan) {
    return {eksenIcinde(cerceve.x(), cerceve.width(), alan.x(), alan.width()),
            eksenIcinde(cerceve.y(), cerceve.height(), alan.y(), alan.height())};
}

QPoint ortasinda(const QRect& ust, const QSize& boyut, const QRect& alan) {
    const QRect ortada(QPoint(ust.x() + (ust.width() - boyut.width()) / 2,
                              ust.y() + (ust.height() - boyut.height()) / 2),
                       boyut);
    return icinde(ortada, alan);
}

QRect alan(const QRect& cerceve) {
    const QPoint orta = cerceve.center();
    QScreen* ekran = QGuiApplication::screenAt(orta);
    if (ekran == nullptr) {
        // Off every screen: the nearest one.
        long long enYakin = LLONG_MAX;
        for (QScreen* s : QGuiApplication::screens()) {
            const QRect g = s->geometry();
            const long long dx = orta.x() < g.left()    ? g.left() - orta.x()
                                 : orta.x() > g.right() ? orta.x() - g.right()
                                                        : 0;
            const long long dy = orta.y() < g.top()      ? g.top() - orta.y()
                                 : orta.y() > g.bottom() ? orta.y() - g.bottom()
                                                         : 0;
            if (dx * dx + dy * dy < enYakin) {
                enYakin = dx * dx + dy * dy;
                ekran = s;
            }
        }
    }
    if (ekran == nullptr) ekran = QGuiApplication::primaryScreen();
    return ekran != nullptr ? ekran->availableGeometry() : cerceve;
}

void soraniIzle() {
    QCoreApplication* uygulama = QCoreApplication::instance();
    if (izci != nullptr || uygulama == nullptr) return;
    izci = new SoranIzci(uygulama);
    QObject::connect(izci, &QObject::destroyed, [] { izci = nullptr; });
    uygulama->installEventFilter(izci);
}

QWidget* soran() {
    if (QWidget* w = izci != nullptr ? izci->pencere() : nullptr) return w;
    QWidget* etkin = QApplication::activeWindow();
    if (etkin != nullptr && etkin->isVisible() && etkin->windowType() != Qt::Popup) return etkin;
    return nullptr;
}

void yerlestir(QWidget* pencere, const QWidget* ust) {
    if (pencere == nullptr || !pencere->isWindow()) return;
    // Marks a window placed once: from then on it keeps its place.
    static const char* const kYerlesti = "sakvelYerlesti";
    const QWidget* ustPencere = ust != nullptr ? ust->window() : nullptr;
    if (ustPencere == pencere) ustPencere = nullptr;
    const bool yerlesti = pencere->property(kYerlesti).toBool();
    const QMargins kenar = yerlesti ? cercevesi(pencere) : tahminiCerceve(ustPencere);
    const QRect cerceve = pencere->geometry().marginsAdded(kenar);
    QPoint yeri;
    if (yerlesti) {
        yeri = icinde(cerceve, alan(cerceve));
    } else if (ustPencere != nullptr) {
        const QRect ustYeri = ustPencere->frameGeometry();
        yeri = ortasinda(ustYeri, cerceve.size(), alan(ustYeri));
    } else {
        const QRect ekran = pencere->screen()->availableGeometry();
        yeri = ortasinda(ekran, cerceve.size(), ekran);
    }
    pencere->setProperty(kYerlesti, true);
    // The window's own place inside its frame. Given to the native window too: a move to
    // where the widget already is changes nothing in Qt, and the place must never be left to
    // the window manager's choice.
    const QPoint icerik = yeri + QPoint(kenar.left(), kenar.top());
    pencere->setGeometry(QRect(icerik, pencere->size()));
    if (QWindow* w = pencere->windowHandle()) w->setPosition(icerik);
}

}  // namespace sakvel::PencereYeri
