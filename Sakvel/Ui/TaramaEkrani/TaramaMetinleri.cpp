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

std::function<QLocale()>& yerel() {
    static std::function<QLocale()> y;
    return y;
}

// The format without its seconds (and their fraction) or time zone: the fields and the
// separators before them go, quoted literal text stays as it is.
QString dakikayaKadar(const QString& bicim) {
    const auto saniyeAlani = [](QChar c) {
        return c == QLatin1Char('s') || c == QLatin1Char('z') || c == QLatin1Char('t');
    };
    QString sonuc;
    const qsizetype n = bicim.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = bicim[i];
        if (c == QLatin1Char('\'')) {
            // Quoted text up to the closing quote ('' is a quote inside it).
            qsizetype j = i + 1;
            while (j < n) {
                if (bicim[j] == QLatin1Char('\'')) {
                    if (j + 1 < n && bicim[j + 1] == QLatin1Char('\'')) {
                        j += 2;
                        continue;
                    }
                    break;
                }
                ++j;
            }
            sonuc += bicim.mid(i, std::min(j + 1, n) - i);
            i = j + 1;
            continue;
        }
        if (saniyeAlani(c)) {
            while (!sonuc.isEmpty() && !sonuc.back().isLetter() &&
                   sonuc.back() != QLatin1Char('\''))
                sonuc.chop(1);
            // The field with a fraction after it ("ss.zzz").
            while (i < n && (saniyeAlani(bicim[i]) || ((bicim[i] == QLatin1Char('.') ||
                                                    bicim[i] == QLatin1Char(',')) &&
                                                   i + 1 < n && bicim[i + 1] == QLatin1Char('z'))))
                ++i;
            continue;
        }
        sonuc += c;
        ++i;
    }
    return sonuc;
}

}  // namespace

void saatKaynagi(std::function<QDateTime()> yeni) {
    saat() = std::move(yeni);
}

void yerelKaynagi(std::function<QLocale()> yeni) {
    yerel() = std::move(yeni);
}

QString kisaSaat(const QTime& zaman, const QLocale& yer) {
    return yer.toString(zaman, dakikayaKadar(yer.timeFormat(QLocale::ShortFormat)));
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
    const QString saatMetni = kisaSaat(bitis.time(), yerel() ? yerel()() : QLocale::system());
    QString s = sure(kalan);
    if (!s.isEmpty()) s[0] = s[0].toUpper();
    return Dil::metin(s + QStringLiteral(" left, finishes around ") + saatMetni,
                      s + QStringLiteral(" kaldı, ") + saatMetni + QStringLiteral(" civarı biter"));
}

QString hazirlikMetni(const std::optional<HazirlikBeklemesi>& bekleme) {
    if (!bekleme)
        return Dil::metin(QStringLiteral("Reading the photo list and measuring this Mac's speed…"),
                          QStringLiteral("Fotoğraf listesi okunuyor, bu Mac'in hızı ölçülüyor…"));
    switch (bekleme->neden) {
        case HazirlikBeklemesi::Neden::model:
            return Dil::metin(QStringLiteral("Checking the model…"),
                              QStringLiteral("Model denetleniyor…"));
        case HazirlikBeklemesi::Neden::dizin:
            break;
    }
    const QString kacinci =
        QStringLiteral("(%1/%2)").arg(bekleme->deneme).arg(bekleme->enCok);
    return Dil::metin(QStringLiteral("Another program is using the search index; trying again ") +
                          kacinci + QStringLiteral("…"),
                      QStringLiteral("Arama dizinini başka bir program kullanıyor; yeniden "
                                     "deneniyor ") +
                          kacinci + QStringLiteral("…"));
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

QString katalogAdi(const std::optional<Lightroom::Katalog>& katalog) {
    if (!katalog) return {};
    return QFileInfo(katalog->ozet.katalog).fileName();
}

}  // namespace sakvel::TaramaMetinleri
