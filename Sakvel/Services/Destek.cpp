// The support folder under the user's home folder, and the atomic replacement of the
// files kept there.
#include "Sakvel/Services/Destek.hpp"

#include <QDir>
#include <QSaveFile>

#include "Sakvel/Services/DosyaHatasi.hpp"

namespace sakvel {

QString destekKlasoru() {
    return QDir::homePath() + QStringLiteral("/Library/Application Support/Sakvel");
}

bool hepsiniYaz(QFileDevice& dosya, const char* veri, qint64 boyut) {
    for (qint64 yazilan = 0; yazilan < boyut;) {
        const qint64 n = dosya.write(veri + yazilan, boyut - yazilan);
        if (n <= 0) return false;
        yazilan += n;
    }
    return true;
}

bool dosyayiDegistir(const QString& dosya, const QByteArray& icerik, QString* neden) {
    QSaveFile f(dosya);
    const auto olmadi = [&] {
        if (neden) *neden = DosyaHatasi::metin(f);
        return false;
    };
    // Unbuffered, so a write the disk refuses fails here. A buffered one fails only in
    // commit()'s flush, and commit() then still renames the empty temporary file into place.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) return olmadi();
    // The temporary file goes with `f`.
    if (!hepsiniYaz(f, icerik.constData(), icerik.size())) return olmadi();
    return f.commit() || olmadi();
}

}  // namespace sakvel
