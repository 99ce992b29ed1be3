// The scan window's computed texts.
#include "Sakvel/Ui/TaramaEkrani/TaramaMetinleri.hpp"

#include <QFileInfo>
#include <QLocale>
#include <algorithm>

#include "Sakvel/Services/Bicim.hpp"
#include "Sakvel/Services/Dil.hpp"

namespace sakvel::TaramaMetinleri {
namespace {

std::function<QDateTime()>& saat() {
    static std::function<QDateTime()> s;
    return s;
}

}  // namespace

void saatKaynagi(std::function<QDateTime()> yeni) {
    saat() = std::move(yeni);
}

QDateTime simdi() {
    return saat() ? saat()() : QDateTime::currentDateTime();
}

QString kalanMetni(const std::optional<Tarayici::Ilerleme>& p) {
    if (!p || !(p->hiz > 0)) {
        return Dil::metin(QStringLiteral("Calculating time…"),
                          QStringLiteral("Süre hesaplanıyor…"));
    }
    const double kalan = static_cast<double>(p->toplam - p->biten) / p->hiz;
    const QDateTime bitis = simdi().addMSecs(static_cast<qint64>(kalan * 1000.0));
    const QString saatMetni = QLocale::system().toString(bitis.time(), QLocale::ShortFormat);
    QString s = sure(kalan);
    if (!s.isEmpty()) s[0] = s[0].toUpper();
    return Dil::metin(s + QStringLiteral(" left, finishes around ") + saatMetni,
                      s + QStringLiteral(" kaldı, ") + saatMetni + QStringLiteral(" civarı biter"));
}

QString hizMetni(double hiz) {
    return QString::asprintf("%.1f", hiz);
}

std::vector<std::pair<QString, std::int64_t>> bekleyenSirasi(const DiskSayilari& diskler) {
    std::vector<std::pair<QString, std::int64_t>> sira(diskler.begin(), diskler.end());
    const auto anahtar = [](const QString& ad) {
        return ad.normalized(QString::NormalizationForm_C).toUcs4();
    };
    std::stable_sort(sira.begin(), sira.end(), [&](const auto& a, const auto& b) {
        return anahtar(a.first) < anahtar(b.first);
    });
    return sira;
}

std::int64_t bekleyenToplami(const DiskSayilari& diskler, const SorunluListesi& sorunlular,
                             const std::optional<Tarayici::Ilerleme>& p) {
    std::int64_t toplam = 0;
    for (const auto& [ad, sayi] : diskler) toplam += sayi;
    if (!p) return toplam;
    std::int64_t kayitli = 0;
    for (const auto& s : sorunlular) {
        if (s.durum == "bekliyor") ++kayitli;
    }
    return toplam + std::max<std::int64_t>(0, p->bekleyen - kayitli);
}

QString katalogAdi(const std::optional<Lightroom::Katalog>& katalog) {
    if (!katalog) return {};
    return QFileInfo(katalog->ozet.katalog).fileName();
}

}  // namespace sakvel::TaramaMetinleri
