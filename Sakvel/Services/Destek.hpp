#pragma once
// The support folder: home + "Library/Application Support/Sakvel". It holds the
// connection file, the language file, the plug-in's marker and catalog folders, and it
// is the default storage folder. Read from the home folder at each call.

#include <QByteArray>
#include <QString>

namespace sakvel {

// The support folder's absolute path, without a trailing slash.
QString destekKlasoru();

// Replaces a file's content atomically: a temporary file beside it, renamed into place.
// False when the file cannot be written (a full disk, for instance); the previous file
// then stays as it was and no temporary file is left behind.
bool dosyayiDegistir(const QString& dosya, const QByteArray& icerik);

}  // namespace sakvel
