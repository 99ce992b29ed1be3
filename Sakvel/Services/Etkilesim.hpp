#pragma once
// Everything that waits for the user in a modal way: alerts with buttons, the folder
// panel, bringing the application to the front. The state object and the services go
// through this interface only, so they run and are tested without a screen; the
// windows' implementation (QMessageBox, QFileDialog) lives with the windows. Main
// thread only.

#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

namespace sakvel {

struct Uyari {
    QString mesaj;         // the bold message
    QString bilgi;         // the informative text under it
    QStringList dugmeler;  // button titles, the first confirms; empty: one default "OK" button
    bool ikaz = false;     // warning style
};

struct KlasorPaneli {
    QString dugme;  // title of the confirming button
    QString mesaj;  // text shown in the panel; may be empty
};

class Etkilesim {
public:
    virtual ~Etkilesim() = default;

    // Brings the application to the front.
    virtual void oneGetir() = 0;
    // Shows the alert modally and returns the index of the pressed button (0 for the
    // first). Esc and closing the alert's window answer as its last button; -1 when it
    // went away without an answer (its window closed for good, or a quit already under
    // way).
    virtual int uyar(const Uyari& uyari) = 0;
    // Lets the user choose or create a folder; its absolute path, or nothing when cancelled.
    virtual std::optional<QString> klasorSec(const KlasorPaneli& panel) = 0;
};

// The implementation for a process without a screen: nothing is brought to the front,
// no alert is confirmed (-1) and no folder is chosen.
std::shared_ptr<Etkilesim> sessizEtkilesim();

}  // namespace sakvel
