#pragma once
// The check of this computer before anything is installed: the facts about the
// machine and Lightroom Classic, turned into five rows of `Kontrol`. The facts come
// from platform::system(), so tests and the facts file can stand in for a machine.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUuid>
#include <optional>

namespace sakvel {

// One row of the check.
struct Kontrol {
    QUuid id;            // new for each row built
    QString ad;          // the row's name
    QString deger;       // the value shown
    bool uygun = false;  // the row passes

    bool operator==(const Kontrol&) const = default;
};

namespace Sistem {

// The five rows (processor, OS, memory, free disk, Lightroom Classic) in the current
// language, free space measured for the storage folder `kayitYeri`.
QList<Kontrol> kontroller(const QString& kayitYeri);
// Free space on the volume of `yol` (or of its nearest existing parent), in 10^9 bytes;
// 0 when it cannot be read.
double bosAlanGB(const QString& yol);
// Lightroom Classic's short version text, from its bundle's Info.plist.
std::optional<QString> lrcSurumu();
// Where Lightroom Classic is installed.
QString lrcUygulamasi();
// The text value of a system-control entry; empty when there is none.
QString sysctl(const QString& ad);

// The piece that reads Info.plist (XML form), open for tests: the text value of a
// top-level key; nothing for a missing key, a value of another type or a bad file.
std::optional<QString> plistMetni(const QByteArray& plist, const QString& anahtar);

}  // namespace Sistem
}  // namespace sakvel
