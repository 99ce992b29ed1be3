// File-system failures in the application's own words, with the system's description.
#include "Sakvel/Services/DosyaHatasi.hpp"

#include <QFileDevice>
#include <QtGlobal>
#include <cerrno>
#include <initializer_list>

#include "Sakvel/Services/Dil.hpp"

namespace sakvel::DosyaHatasi {
namespace {

// The error numbers that have words of their own, each with its kind.
struct Numara {
    int kod;
    Tur tur;
};
// Both `turu` overloads scan this table in order and return the first match. For the text search,
// that means the first entry whose Qt wording appears in the text decides the kind.
constexpr Numara kNumaralar[] = {
    {EROFS, Tur::saltOkunur}, {EACCES, Tur::izinYok},     {EPERM, Tur::izinYok},
    {ENOSPC, Tur::yerYok},    {EDQUOT, Tur::yerYok},      {ENOENT, Tur::bulunamadi},
    {EBUSY, Tur::kullanimda}, {ETXTBSY, Tur::kullanimda}, {ENAMETOOLONG, Tur::adUzun},
};

// `genel`, and any value outside the listed cases, gets the general sentence. The language is read
// anew at each call.
QString cumle(Tur tur) {
    switch (tur) {
        case Tur::saltOkunur:
            return Dil::metin(QStringLiteral("The disk is read-only"),
                              QStringLiteral("Disk salt okunur"));
        case Tur::izinYok:
            return Dil::metin(QStringLiteral("Sakvel does not have permission for this item"),
                              QStringLiteral("Sakvel'in bu öğe için izni yok"));
        case Tur::yerYok:
            return Dil::metin(QStringLiteral("There is not enough free space on the disk"),
                              QStringLiteral("Diskte yeterli boş yer yok"));
        case Tur::bulunamadi:
            return Dil::metin(QStringLiteral("The item could not be found"),
                              QStringLiteral("Öğe bulunamadı"));
        case Tur::kullanimda:
            return Dil::metin(QStringLiteral("The item is in use"),
                              QStringLiteral("Öğe kullanımda"));
        case Tur::adUzun:
            return Dil::metin(QStringLiteral("The item's name or path is too long"),
                              QStringLiteral("Öğenin adı ya da yolu çok uzun"));
        case Tur::genel:
            break;
    }
    return Dil::metin(QStringLiteral("The disk operation could not be completed"),
                      QStringLiteral("Disk işlemi tamamlanamadı"));
}

// The C library's description of the number, taken through the generic category.
QString sistemMetni(int kod) {
    return QString::fromStdString(std::generic_category().message(kod));
}

}  // namespace

Tur turu(int kod) {
    for (const Numara& n : kNumaralar)
        if (n.kod == kod) return n.tur;
    return Tur::genel;
}

Tur turu(const QString& qtMetni) {
    for (const Numara& n : kNumaralar) {
        // Qt's wording of each number in its current translation. An empty wording is skipped
        // because every text contains the empty string, so it would always match.
        const QString bicim = qt_error_string(n.kod);
        if (!bicim.isEmpty() && qtMetni.contains(bicim, Qt::CaseInsensitive)) return n.tur;
    }
    return Tur::genel;
}

QString metin(Tur tur, const QString& ayrinti) {
    // Trimming and dropping one closing full stop avoid a doubled stop. For example, "Permission
    // denied." becomes "… (Permission denied)."
    QString ek = ayrinti.trimmed();
    if (ek.endsWith(QLatin1Char('.'))) ek.chop(1);
    if (ek.isEmpty()) return cumle(tur) + QLatin1Char('.');
    return cumle(tur) + QStringLiteral(" (") + ek + QStringLiteral(").");
}

QString metin(int kod) {
    return metin(turu(kod), sistemMetni(kod));
}

// On POSIX, the generic and system categories carry errno values, so they go through the number's
// kind. Other categories keep only their message, under the general sentence.
QString metin(const std::error_code& ec) {
    if (ec.category() == std::generic_category() || ec.category() == std::system_category())
        return metin(ec.value());
    return metin(Tur::genel, QString::fromStdString(ec.message()));
}

QString metin(const QFileDevice& dosya) {
    // Only the device's text is used: the kind comes from the system wording inside that text, not
    // from Qt's own error code.
    return qtMetni(dosya.errorString());
}

QString qtMetni(const QString& qt) {
    return metin(turu(qt), qt);
}

// The item in curly quotes, then the sentence, as in "“Photos”: The disk is read-only (Read-only
// file system)." The errno becomes the error's code.
Hata hata(const QString& oge, int kod) {
    return Hata(
        "Dosya", kod,
        (QStringLiteral("\u201c") + oge + QStringLiteral("\u201d: ") + metin(kod)).toStdString());
}

Hata hata(const QString& oge, const std::error_code& ec) {
    return Hata(
        "Dosya", ec.value(),
        (QStringLiteral("\u201c") + oge + QStringLiteral("\u201d: ") + metin(ec)).toStdString());
}

// Only the last component is shown: "/a/b/c.zip" is reported as "“c.zip”: …".
Hata hata(const std::filesystem::path& oge, const std::error_code& ec) {
    return hata(QString::fromStdString(oge.filename().string()), ec);
}

}  // namespace sakvel::DosyaHatasi
