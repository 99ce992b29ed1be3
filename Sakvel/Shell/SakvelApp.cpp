#include "Sakvel/Shell/SakvelApp.hpp"

#include <QApplication>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeySequence>
#include <QShortcut>

#include "Sakvel/Services/Sunucu.hpp"
#include "Sakvel/Shell/Temsilci.hpp"
#include "Sakvel/State/Uygulama.hpp"
#include "Sakvel/Ui/AnaPencere.hpp"
#include "Sakvel/Ui/Ayarlar/AyarlarPenceresi.hpp"
#include "Sakvel/Ui/Menu/MenuSimgesi.hpp"
#include "Sakvel/Ui/QtEtkilesim.hpp"

namespace sakvel {

SakvelApp::SakvelApp()
    : u_(std::make_unique<Uygulama>(qtEtkilesimi())), ana_(std::make_unique<AnaPencere>(*u_)) {
    // Qt's own texts follow the application's language.
    new QtCevirisi(*u_, u_.get());
    // The settings window opens with Ctrl+, from the main window.
    auto* ayarlar = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Comma), ana_.get());
    connect(ayarlar, &QShortcut::activated, this, &SakvelApp::ayarlariAc);
    AnaPencere* ana = ana_.get();
    Temsilci::anaPencereyiAc = [ana] { ana->ac(); };
    if (MenuSimgesi::tepsiVar()) {
        simge_ = std::make_unique<MenuSimgesi>(
            *u_, MenuEylemleri{[ana] { ana->ac(); }, [this] { ayarlariAc(); },
                               [] { QCoreApplication::quit(); }});
    } else {
        // No tray to quit from: the main window is the way in and out.
        auto* cik = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q), ana_.get());
        connect(cik, &QShortcut::activated, qApp, &QCoreApplication::quit);
    }
}

SakvelApp::~SakvelApp() {
    Temsilci::anaPencereyiAc = nullptr;
    simge_.reset();
    ana_.reset();
    u_.reset();
    baglantiyiBirak(QCoreApplication::applicationPid());
}

void SakvelApp::baslat() {
    u_->baslat();
    ana_->show();
}

void SakvelApp::yenidenAc() {
    bool gorunur = false;
    for (QWidget* w : QApplication::topLevelWidgets()) gorunur = gorunur || gorunurPencere(w);
    Temsilci::yenidenAcilinca(gorunur);
    // The application's own handling: its visible windows come to the front.
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (gorunurPencere(w)) {
            w->raise();
            w->activateWindow();
        }
    }
}

bool SakvelApp::gorunurPencere(const QWidget* w) {
    if (!w->isWindow() || !w->isVisible() || w->isMinimized()) return false;
    const Qt::WindowType tur = w->windowType();
    if (tur != Qt::Window && tur != Qt::Dialog && tur != Qt::Sheet) return false;
    // A window the window manager leaves alone (the tray icon's own window) is no window
    // of the user's.
    return !w->windowFlags().testFlag(Qt::BypassWindowManagerHint);
}

void SakvelApp::ayarlariAc() {
    AyarlarPenceresi::ac(*u_);
}

void SakvelApp::baglantiyiBirak(qint64 pid) {
    const QString dosya = Sunucu::baglantiDosyasi();
    QFile f(dosya);
    if (!f.open(QIODevice::ReadOnly)) return;
    const QJsonObject icerik = QJsonDocument::fromJson(f.read(4096)).object();
    f.close();
    if (icerik.value(QStringLiteral("pid")).toInteger(-1) == pid) QFile::remove(dosya);
}

}  // namespace sakvel
