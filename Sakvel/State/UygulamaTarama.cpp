// Scan preparation, run, pause and end.
#include "Sakvel/State/Uygulama.hpp"

namespace sakvel {

void Uygulama::taramayaHazirlan() {}
void Uygulama::taramayiBaslat() {}
void Uygulama::duraklat(const QString& neden) {
    setTarama(TaramaDurumu::duraklatildi(neden));
}
bool Uygulama::pildeMi() {
    return false;
}
void Uygulama::okunamayanlariBildir() {}

}  // namespace sakvel
