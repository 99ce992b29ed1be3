#pragma once
// The interaction of the windows: QMessageBox for alerts, QFileDialog for folders, both in
// the application's language and appearance; and Qt's own texts in that language.

#include <QObject>
#include <QString>
#include <memory>

#include "Sakvel/Services/Etkilesim.hpp"

class QTranslator;

namespace sakvel {

class Uygulama;

// Alerts and folder panels. Every text and button is the application's in the current
// language: an alert without buttons of its own gets one "OK" / "Tamam", the folder panel
// its labels, title and "Cancel" / "Vazgeç"; Qt's remaining texts (tooltips, column
// titles) come from `QtCevirisi`. The folder panel is Qt's own (never the desktop's, whose
// language follows the system) and opens in the home folder. Each dialog opens centred
// over the window whose button asked for it (`PencereYeri::soran`; the settings window,
// the main window, or where the tray's panel was), inside the screen, and takes that
// window's palette, so it shows in the same appearance. Esc and closing an alert's window
// answer as its last button (a question's "Cancel" / "Vazgeç" or "No" / "Hayır", an
// alert's "OK"); the folder panel cancels on Esc and on close.
std::shared_ptr<Etkilesim> qtEtkilesimi();

// Qt's own texts (the standard dialogs' labels and tooltips, text fields' context menus,
// Qt Network's error details) in the application's language: Qt's translation for Turkish
// ("qtbase_tr" from Qt's translations folder), with the few folder-panel texts it lacks,
// is installed whenever the language is not English ("en"), as the application's texts
// are Turkish then, and none for English. It follows every change of `u.dil`; open
// windows are retranslated by Qt.
class QtCevirisi : public QObject {
    Q_OBJECT

public:
    explicit QtCevirisi(Uygulama& u, QObject* ebeveyn = nullptr);
    ~QtCevirisi() override;

    // Installs the translation for `Dil::kod()`, or removes it, when that changed.
    void uygula();
    // The language of the installed translation: "tr", or empty for Qt's English (also
    // when the translation files are missing).
    QString dil() const { return dil_; }

private:
    void kaldir();

    std::unique_ptr<QTranslator> cevirmen_;
    std::unique_ptr<QTranslator> eksikler_;
    QString dil_;
};

}  // namespace sakvel
