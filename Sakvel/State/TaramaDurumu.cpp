// The scan state's text form.
#include "Sakvel/State/TaramaDurumu.hpp"

namespace sakvel {
namespace {

// The reason as a string literal's inside: a backslash before a quotation mark or a
// backslash, and line feed, carriage return and tab as \n, \r and \t, so a reason can
// never end the quotation or break the line it stands in.
QString kacisli(const QString& metin) {
    QString sonuc;
    sonuc.reserve(metin.size());
    for (QChar c : metin) {
        switch (c.unicode()) {
            case u'"':
            case u'\'':
            case u'\\':
                sonuc += QLatin1Char('\\');
                sonuc += c;
                break;
            case u'\n':
                sonuc += QStringLiteral("\\n");
                break;
            case u'\r':
                sonuc += QStringLiteral("\\r");
                break;
            case u'\t':
                sonuc += QStringLiteral("\\t");
                break;
            default:
                sonuc += c;
        }
    }
    return sonuc;
}

}  // namespace

QString TaramaDurumu::metin() const {
    switch (tur_) {
        case Tur::duraklatildi:
            return QStringLiteral("duraklatildi(\"") + kacisli(neden_) + QStringLiteral("\")");
        case Tur::hazirlaniyor:
            return QStringLiteral("hazirlaniyor");
        case Tur::hazir:
            return QStringLiteral("hazir");
        case Tur::suruyor:
            return QStringLiteral("suruyor");
        case Tur::bitti:
            return QStringLiteral("bitti");
    }
    return {};
}

}  // namespace sakvel
