// The application's entry: one instance per support folder (a later launch asks the
// running one to reopen and ends), the application with its state object and main
// window, then the event loop until a quit; SIGTERM and SIGINT quit like the quit
// command. Without a display the offscreen platform serves, so the plug-in's requests
// are answered on a machine with no screen.
#include <sys/socket.h>
#include <unistd.h>
#include <QApplication>
#include <QByteArray>
#include <QSocketNotifier>
#include <csignal>
#include <cstdio>

#include "Sakvel/Shell/SakvelApp.hpp"
#include "Sakvel/Shell/TekOrnek.hpp"
#include "Sakvel/Ui/Ortak/Gorunum.hpp"

namespace {

int sinyalCifti[2] = {-1, -1};

void sinyalGeldi(int) {
    const char c = 1;
    [[maybe_unused]] const auto yazilan = ::write(sinyalCifti[0], &c, 1);
}

// SIGTERM and SIGINT (a desktop session's end among them) quit as the quit command does.
// Qt's quit closes every window first, an open question or folder panel included, which
// answers it as Cancel (Esc's button); the quit goes on once each has closed.
void sinyalleriBagla() {
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, sinyalCifti) != 0) return;
    auto* bildirici = new QSocketNotifier(sinyalCifti[1], QSocketNotifier::Read, qApp);
    QObject::connect(bildirici, &QSocketNotifier::activated, qApp, [] {
        char c = 0;
        [[maybe_unused]] const auto okunan = ::read(sinyalCifti[1], &c, 1);
        QCoreApplication::quit();
    });
    struct sigaction eylem {};
    eylem.sa_handler = sinyalGeldi;
    sigemptyset(&eylem.sa_mask);
    eylem.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &eylem, nullptr);
    sigaction(SIGINT, &eylem, nullptr);
}

}  // namespace

int main(int argc, char* argv[]) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY") &&
        qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) {
        qputenv("QT_QPA_PLATFORM", QByteArrayLiteral("offscreen"));
    }
    QApplication uygulama(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Sakvel"));
    QApplication::setApplicationName(QStringLiteral("Sakvel"));
    // Closing a window never ends the application.
    QApplication::setQuitOnLastWindowClosed(false);

    sakvel::TekOrnek tek;
    switch (tek.baslat()) {
        case sakvel::TekOrnek::Sonuc::ilk:
            break;
        case sakvel::TekOrnek::Sonuc::iletildi:
            return 0;
        case sakvel::TekOrnek::Sonuc::ulasilamadi:
            std::fputs("Sakvel is already running but does not answer.\n", stderr);
            return 1;
    }

    sakvel::Gorunum::uygulamayiHazirla();
    sinyalleriBagla();
    sakvel::SakvelApp app;
    QObject::connect(&tek, &sakvel::TekOrnek::yenidenAc, &app, &sakvel::SakvelApp::yenidenAc);
    app.baslat();
    return QApplication::exec();
}
