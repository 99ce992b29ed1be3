// The application's entry: one state object for the life of the process, started at
// once, then the event loop. Without a display the offscreen platform serves, so the
// plug-in's requests are answered on a machine with no screen.
#include <QApplication>
#include <QByteArray>

#include "Sakvel/State/Uygulama.hpp"
#include "Sakvel/Ui/QtEtkilesim.hpp"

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

    sakvel::Uygulama durum(sakvel::qtEtkilesimi());
    durum.baslat();
    return QApplication::exec();
}
