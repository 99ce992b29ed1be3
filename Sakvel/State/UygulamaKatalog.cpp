// Catalog decisions and catalog changes.
#include "Sakvel/State/Uygulama.hpp"

namespace sakvel {

std::optional<bool> Uygulama::katalogKarari(const QString& kimlik) const {
    Q_UNUSED(kimlik);
    return std::nullopt;
}
bool Uygulama::katalogTaraniyor(const QString& kimlik) const {
    return kimlik == aktifKatalog();
}
void Uygulama::katalogTaramasiniDegistir(const Lightroom::Katalog& k) {
    Q_UNUSED(k);
}
void Uygulama::yeniKatalog(const Lightroom::Katalog& k) {
    Q_UNUSED(k);
}

}  // namespace sakvel
