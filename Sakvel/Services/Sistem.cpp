// The five rows of the computer check and the facts behind them. Numbers are
// formatted without a locale, so the decimal point is "." in both languages.

#include "Sakvel/Services/Sistem.hpp"

#include <QFile>
#include <QXmlStreamReader>

#include <charconv>
#include <filesystem>
#include <system_error>

#include "Platform/System/System.hpp"
#include "Sakvel/Services/Dil.hpp"

namespace sakvel::Sistem {
namespace {

namespace fs = std::filesystem;

// Turns facts asked of platform::system() into the five check rows. kontroller probes processor,
// OS, memory, free disk and Lightroom Classic in that order, and wraps each fact in a fresh row
// with its pass flag. The Lightroom row takes the bundle path from lrcUygulamasi, then reads its
// Info.plist through plistMetni. Free space is measured on the nearest existing folder, so a
// storage folder not yet created still gets a figure. Nothing is kept between calls.
constexpr double kGerekenGB = 3.2;
// Memory in 2^30-byte units from which the best model counts as enough; below it the row still
// passes but recommends the fast model.
constexpr double kIyiModelBellegi = 15.0;

// printf's "%.<n>f" in the C locale.
QString sabit(double deger, int basamak) {
    char tampon[64];
    auto [son, ec] =
        std::to_chars(tampon, tampon + sizeof tampon, deger, std::chars_format::fixed, basamak);
    // Only when the digits would not fit in the 64-byte buffer; the row then shows "0".
    if (ec != std::errc()) return QStringLiteral("0");
    return QString::fromLatin1(tampon, son - tampon);
}

Kontrol satir(QString ad, QString deger, bool uygun) {
    return Kontrol{QUuid::createUuid(), std::move(ad), std::move(deger), uygun};
}

}  // namespace

QList<Kontrol> kontroller(const QString& kayitYeri) {
    auto& sistem = platform::system();
    const bool en = Dil::ingilizce();
    QList<Kontrol> satirlar;

    // A missing entry counts as not arm, so the processor row fails and gains the notice.
    const bool arm = sistem.controlInteger("hw.optional.arm64").value_or(0) == 1;
    QString islemci = sysctl(QStringLiteral("machdep.cpu.brand_string"));
    if (!arm)
        islemci += QStringLiteral(": ") +
                   (en ? QStringLiteral("Sakvel only runs on Macs with Apple silicon")
                       : QStringLiteral("Sakvel yalnız Apple çipli Mac'lerde çalışır"));
    satirlar.append(
        satir(en ? QStringLiteral("Processor") : QStringLiteral("İşlemci"), islemci, arm));

    const auto surum = sistem.osVersion();
    // Passes only for major versions above 13: 14.0 passes, 13.6 fails.
    satirlar.append(satir(QStringLiteral("macOS"),
                          QStringLiteral("macOS %1.%2").arg(surum.major).arg(surum.minor),
                          surum.major > 13));

    // Divides by 2^30, so 16 GiB gives "16 GB"; the disk row divides by 10^9 instead.
    const double bellek = static_cast<double>(sistem.physicalMemory()) / 1073741824.0;
    const bool yeterli = bellek >= kIyiModelBellegi;
    satirlar.append(satir(QStringLiteral("Bellek"),
                          sabit(bellek, 0) + QStringLiteral(" GB") +
                              (yeterli ? (en ? QStringLiteral(" (enough for the best model)")
                                             : QStringLiteral(" (en iyi model için yeterli)"))
                                       : (en ? QStringLiteral(" (fast model recommended)")
                                             : QStringLiteral(" (hızlı model önerilir)"))),
                          true));

    // A failed read gives 0, which fails the row against the 3.2 threshold.
    const double bos = bosAlanGB(kayitYeri);
    satirlar.append(
        satir(en ? QStringLiteral("Free disk") : QStringLiteral("Boş disk"),
              en ? QStringLiteral("%1 GB (about %2 GB needed; can also go on an external disk)")
                       .arg(sabit(bos, 0), sabit(kGerekenGB, 1))
                 : QStringLiteral("%1 GB (gereken yaklaşık %2 GB; harici diske de kurulabilir)")
                       .arg(sabit(bos, 0), sabit(kGerekenGB, 1)),
              bos >= kGerekenGB));

    const auto lrc = lrcSurumu();
    satirlar.append(satir(
        QStringLiteral("Lightroom Classic"),
        lrc ? (en ? QStringLiteral("Installed, version ") : QStringLiteral("Kurulu, sürüm ")) + *lrc
            : (en ? QStringLiteral("Not found: please install Lightroom Classic first")
                  : QStringLiteral("Bulunamadı: önce Lightroom Classic'i kurun")),
        lrc.has_value()));
    return satirlar;
}

double bosAlanGB(const QString& yol) {
    fs::path klasor = fs::path(QFile::encodeName(yol).toStdString()).lexically_normal();
    // Drops a trailing separator so each parent_path below climbs one real folder:
    // "/Volumes/X/new/" becomes "/Volumes/X/new". The root keeps itself.
    if (klasor.has_relative_path() && klasor.filename().empty()) klasor = klasor.parent_path();
    std::error_code ec;
    while (!fs::exists(klasor, ec) && klasor.has_relative_path()) klasor = klasor.parent_path();
    const auto bayt = platform::system().availableBytes(klasor);
    return static_cast<double>(bayt.value_or(0)) / 1e9;
}

QString lrcUygulamasi() {
    // The system's answer for the bundle id wins; otherwise the default install path is assumed.
    if (auto yer = platform::system().applicationFor("com.adobe.LightroomClassicCC7"))
        return QFile::decodeName(yer->c_str());
    return QStringLiteral("/Applications/Adobe Lightroom Classic/Adobe Lightroom Classic.app");
}

std::optional<QString> lrcSurumu() {
    QFile plist(lrcUygulamasi() + QStringLiteral("/Contents/Info.plist"));
    // Files over 16 MiB (16 << 20 bytes) are refused; a missing file has size 0 and fails to open.
    if (plist.size() > (16 << 20) || !plist.open(QIODevice::ReadOnly)) return std::nullopt;
    return plistMetni(plist.readAll(), QStringLiteral("CFBundleShortVersionString"));
}

QString sysctl(const QString& ad) {
    auto metin = platform::system().controlText(ad.toStdString());
    if (!metin) return {};
    // Up to the first zero byte.
    return QString::fromUtf8(metin->c_str());
}

std::optional<QString> plistMetni(const QByteArray& plist, const QString& anahtar) {
    QXmlStreamReader xml(plist);
    // The document must open with plist, then dict as its first child element.
    if (!xml.readNextStartElement() || xml.name() != QLatin1String("plist")) return std::nullopt;
    if (!xml.readNextStartElement() || xml.name() != QLatin1String("dict")) return std::nullopt;
    // The top-level dictionary: <key> then its value, in turn.
    while (xml.readNextStartElement()) {
        // Anything but a key where a key belongs ends with nothing, instead of pairing keys with
        // the wrong values.
        if (xml.name() != QLatin1String("key")) return std::nullopt;
        const QString ad = xml.readElementText();
        if (xml.hasError() || !xml.readNextStartElement()) return std::nullopt;
        if (ad == anahtar) {
            // Only a string value counts: an <integer> under the key gives nothing.
            if (xml.name() != QLatin1String("string")) return std::nullopt;
            QString deger = xml.readElementText();
            if (xml.hasError()) return std::nullopt;
            return deger;
        }
        // Skips the unmatched value with all its children, so the next start element is the next
        // key.
        xml.skipCurrentElement();
    }
    return std::nullopt;
}

}  // namespace sakvel::Sistem
