// The language code and the language file for the plug-in.
#include "Sakvel/Services/Dil.hpp"

#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QSettings>
#include <mutex>

#include "Sakvel/Services/Destek.hpp"

namespace sakvel::Dil {
namespace {

std::mutex kaynakKilidi;
std::function<QStringList()> kaynak;

QStringList tercihler() {
    {
        std::lock_guard kilit(kaynakKilidi);
        if (kaynak) return kaynak();
    }
    return QLocale::system().uiLanguages();
}

}  // namespace

void tercihKaynagi(std::function<QStringList()> yeni) {
    std::lock_guard kilit(kaynakKilidi);
    kaynak = std::move(yeni);
}

QString kod() {
    const QVariant deger = QSettings().value(QStringLiteral("dil"));
    if (deger.typeId() == QMetaType::QString) return deger.toString();
    const QStringList diller = tercihler();
    if (!diller.isEmpty() && diller.first().startsWith(QStringLiteral("tr"))) {
        return QStringLiteral("tr");
    }
    return QStringLiteral("en");
}

bool ingilizce() {
    return kod() == QStringLiteral("en");
}

QString ayarDosyasi() {
    static const QString dosya = destekKlasoru() + QStringLiteral("/ayarlar.json");
    return dosya;
}

void eklentiyeBildir() {
    const QString dosya = ayarDosyasi();
    QDir().mkpath(QFileInfo(dosya).absolutePath());
    // The code goes in as it is, without escaping: the plug-in reads exactly this shape.
    const QByteArray icerik = "{\"dil\":\"" + kod().toUtf8() + "\"}";
    dosyayiDegistir(dosya, icerik);
}

}  // namespace sakvel::Dil
