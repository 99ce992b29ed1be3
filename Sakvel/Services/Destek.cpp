// The support folder under the user's home folder, and the atomic replacement of the
// files kept there.
#include "Sakvel/Services/Destek.hpp"

#include <QDir>
#include <QSaveFile>

namespace sakvel {

QString destekKlasoru() {
    return QDir::homePath() + QStringLiteral("/Library/Application Support/Sakvel");
}

bool dosyayiDegistir(const QString& dosya, const QByteArray& icerik) {
    QSaveFile f(dosya);
    // Unbuffered, so a write the disk refuses fails here. A buffered one fails only in
    // commit()'s flush, and commit() then still renames the empty temporary file into place.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) return false;
    if (f.write(icerik) != icerik.size()) return false;  // the temporary file goes with `f`
    return f.commit();
}

}  // namespace sakvel
