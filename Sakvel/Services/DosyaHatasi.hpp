#pragma once
// File-system failures in the application's own words. Whenever a move, a copy, an
// unpacking, a write, a removal or a move to the Trash fails and a person is told, the
// text says what happened in the interface language: the disk is read-only, permission is
// missing, the disk is full, the item is missing, the item is in use, its name is too
// long, or one general sentence for every other failure. The system's own description
// follows in brackets, as the downloader says its network failures
// (`Indirici::agHatasiMetni`): "The disk is read-only (Read-only file system)."
//
// The language is `Dil::kod()` at the call; safe on any thread.

#include <QString>
#include <filesystem>
#include <system_error>

#include "SakvelCore/Hata.hpp"

class QFileDevice;

namespace sakvel::DosyaHatasi {

// What happened, as a person is told it.
enum class Tur { saltOkunur, izinYok, yerYok, bulunamadi, kullanimda, adUzun, genel };

// The kind of a system error number (errno); 0 and unknown numbers are `genel`.
Tur turu(int kod);
// The kind of a failure of which only Qt's text is known (QFileDevice::errorString, a
// failed move to the Trash): Qt words a system error number as `qt_error_string` does,
// in the translation loaded at the moment, and that wording is looked for in `qtMetni`.
Tur turu(const QString& qtMetni);

// The sentence of `tur`, then `ayrinti` in brackets without its closing full stop, then
// a full stop; the sentence and a full stop when `ayrinti` is empty.
QString metin(Tur tur, const QString& ayrinti);
// Of a system error number, with the system's description of it.
QString metin(int kod);
QString metin(const std::error_code& ec);
// Of a failed Qt file operation, with Qt's text.
QString metin(const QFileDevice& dosya);
// Of a failure of which only Qt's text is known.
QString qtMetni(const QString& qtMetni);

// The error thrown for a failed operation on an item: domain "Dosya", the system error
// number as its code, and "“" + `oge` + "”: " + `metin(kod)` as its text. `oge` is what
// the person is shown of the item (its name, or its whole path where the name alone
// would not tell where it is).
Hata hata(const QString& oge, int kod);
Hata hata(const QString& oge, const std::error_code& ec);
// The item's last name component.
Hata hata(const std::filesystem::path& oge, const std::error_code& ec);

}  // namespace sakvel::DosyaHatasi
