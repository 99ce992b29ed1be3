// The appearance source and the windows that follow it.
#include "Sakvel/Ui/Ortak/Gorunum.hpp"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QGuiApplication>
#include <QPalette>
#include <QPointer>
#include <QWidget>

#include "Sakvel/State/Uygulama.hpp"
#include "Sakvel/Ui/Ortak/Renk.hpp"
#include "Sakvel/Ui/Ortak/Stil.hpp"
#include "Sakvel/Ui/Ortak/Yazi.hpp"

namespace sakvel::Gorunum {
namespace {

// The portal's bus name, object path, settings interface and the colour-scheme key that is read
// and watched.
const QString kPortal = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kYol = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kArayuz = QStringLiteral("org.freedesktop.portal.Settings");
const QString kAlan = QStringLiteral("org.freedesktop.appearance");
const QString kAnahtar = QStringLiteral("color-scheme");

// Carries the portal's change signal to the followed windows.
class Yayin : public QObject {
    Q_OBJECT
public:
    // Made on first call and never deleted, so windows can connect to it at any point in the
    // application's life.
    static Yayin& o() {
        static auto* yayin = new Yayin;
        return *yayin;
    }
signals:
    void degisti();
public slots:
    // The portal reports every setting change; only the colour-scheme key is passed on. The new
    // value is ignored because each window asks its source again.
    void portalDegisti(const QString& alan, const QString& anahtar, const QDBusVariant&) {
        if (alan == kAlan && anahtar == kAnahtar) emit degisti();
    }

private:
    Yayin() {
        QDBusConnection oturum = QDBusConnection::sessionBus();
        // Without a session bus no change is ever heard; windows then update only through
        // sistemDegisti or the application's own setting.
        if (oturum.isConnected()) {
            oturum.connect(kPortal, kYol, kArayuz, QStringLiteral("SettingChanged"), this,
                           SLOT(portalDegisti(QString, QString, QDBusVariant)));
        }
    }
};

// The portal's "color-scheme": 1 prefers dark, 2 prefers light, 0 (or nothing) no
// preference. Only asked when the portal is already running, so nothing is started.
std::optional<bool> portaldan() {
    QDBusConnection oturum = QDBusConnection::sessionBus();
    if (!oturum.isConnected() || oturum.interface() == nullptr) return std::nullopt;
    // Checking registration first avoids a call that would make the bus start the portal.
    if (!oturum.interface()->isServiceRegistered(kPortal).value()) return std::nullopt;
    QDBusMessage istek =
        QDBusMessage::createMethodCall(kPortal, kYol, kArayuz, QStringLiteral("Read"));
    istek << kAlan << kAnahtar;
    // Blocks for at most 300 ms; a timeout or error reply gives nullopt, so the palette is used
    // instead.
    const QDBusMessage yanit = oturum.call(istek, QDBus::Block, 300);
    if (yanit.type() != QDBusMessage::ReplyMessage || yanit.arguments().isEmpty())
        return std::nullopt;
    QVariant deger = yanit.arguments().constFirst();
    // The value comes wrapped in one or two variants.
    while (deger.canConvert<QDBusVariant>()) deger = deger.value<QDBusVariant>().variant();
    bool tamam = false;
    const uint sema = deger.toUInt(&tamam);
    // 1 gives true, 2 false; 0, 3 or a non-number gives nullopt.
    if (!tamam || sema == 0 || sema > 2) return std::nullopt;
    return sema == 1;
}

// The platform's palette as the application found it, before any window had ours.
bool paletKoyu() {
    // Computed once, at the first call; uygulamayiHazirla makes that call before it sets the
    // style, which can replace the application palette.
    static const bool koyu = QGuiApplication::palette().color(QPalette::Window).lightness() < 128;
    return koyu;
}

bool varsayilanKaynak() {
    if (auto portal = portaldan()) return *portal;
    return paletKoyu();
}

std::function<bool()>& kaynak() {
    static std::function<bool()> k;
    return k;
}

void paletiKoy(QWidget* pencere, bool koyu) {
    const QPalette yeni = Renk::palet(koyu);
    // A window that already holds this palette explicitly is left alone, which avoids a needless
    // palette change. The attribute check still sets it on a window that only inherits an equal
    // palette.
    if (pencere->palette() == yeni && pencere->testAttribute(Qt::WA_SetPalette)) return;
    pencere->setPalette(yeni);
    // Auto-fill makes the window paint its background in the new Window colour.
    pencere->setAutoFillBackground(true);
}

}  // namespace

bool sistemKoyu() {
    if (kaynak()) return kaynak()();
    return varsayilanKaynak();
}

void sistemKaynagi(std::function<bool()> yeni) {
    kaynak() = std::move(yeni);
}

void sistemDegisti() {
    emit Yayin::o().degisti();
}

bool koyu(const Uygulama& u) {
    // An explicit light or dark setting wins; only an empty setting defers to the system.
    if (auto sema = u.gorunumSemasi()) return *sema == RenkSemasi::koyu;
    return sistemKoyu();
}

void izle(QWidget* pencere, Uygulama& u) {
    // Child windows (sheets, dialogs) take the same palette.
    pencere->setAttribute(Qt::WA_WindowPropagation);
    paletiKoy(pencere, koyu(u));
    QPointer<QWidget> p(pencere);
    Uygulama* durum = &u;
    const auto guncelle = [p, durum] {
        if (p) paletiKoy(p, koyu(*durum));
    };
    // Both a setting change and a system change re-run koyu, so a system change cannot override an
    // explicit choice. Using pencere as context drops both connections when the window is
    // destroyed.
    QObject::connect(&u, &Uygulama::gorunumDegisti, pencere, guncelle);
    QObject::connect(&Yayin::o(), &Yayin::degisti, pencere, guncelle);
}

// Ignores the setting: the window always shows the system's scheme.
void sistemiIzle(QWidget* pencere) {
    pencere->setAttribute(Qt::WA_WindowPropagation);
    paletiKoy(pencere, sistemKoyu());
    QPointer<QWidget> p(pencere);
    QObject::connect(&Yayin::o(), &Yayin::degisti, pencere, [p] {
        if (p) paletiKoy(p, sistemKoyu());
    });
}

// The platform palette must be captured before the style is set, and the broadcaster is made early
// so portal changes are heard from the start.
void uygulamayiHazirla() {
    paletKoyu();  // remember the platform's palette first
    Yayin::o();
    QApplication::setStyle(sakvelStili());
    QApplication::setFont(YaziTipi::font(13));
}

}  // namespace sakvel::Gorunum

#include "Gorunum.moc"
