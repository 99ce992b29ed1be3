// The scan state's text form.
#include "Sakvel/State/TaramaDurumu.hpp"

namespace sakvel {

QString TaramaDurumu::metin() const {
    switch (tur_) {
        case Tur::duraklatildi:
            return QStringLiteral("duraklatildi(\"") + neden_ + QStringLiteral("\")");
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
