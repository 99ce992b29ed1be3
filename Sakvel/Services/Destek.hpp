#pragma once
// The support folder: home + "Library/Application Support/Sakvel". It holds the
// connection file, the language file, the plug-in's marker and catalog folders, and it
// is the default storage folder. Read from the home folder at each call.

#include <QByteArray>
#include <QString>

class QFileDevice;

namespace sakvel {

// The support folder's absolute path, without a trailing slash.
QString destekKlasoru();

// Writes all of `veri` to `dosya`; false when the file refuses part of it, with the file
// system's reason in `dosya.errorString()`. (A disk that fills midway takes part of a write
// without an error; the rest is written again, and that write reports the full disk.)
bool hepsiniYaz(QFileDevice& dosya, const char* veri, qint64 boyut);

// Replaces a file's content atomically: a temporary file beside it, renamed into place.
// False when the file cannot be written (a full disk, for instance); the previous file
// then stays as it was and no temporary file is left behind, and `neden`, when given,
// receives why in the application's words (`DosyaHatasi`).
bool dosyayiDegistir(const QString& dosya, const QByteArray& icerik, QString* neden = nullptr);

}  // namespace sakvel
