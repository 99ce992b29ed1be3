/*
 * Picks onayDolu with Renk::yaprak or carpiDolu with Renk::hata from the flag; setTamam swaps
 * shape and colour together, because tamam() reads back only the shape.
 */
#include "Sakvel/Ui/Sihirbaz/Onay.hpp"

namespace sakvel {

Onay::Onay(bool tamam, QWidget* ebeveyn)
    : Simge(tamam ? Tur::onayDolu : Tur::carpiDolu, 17, tamam ? Renk::yaprak : Renk::hata,
            ebeveyn) {}

void Onay::setTamam(bool tamam) {
    setTur(tamam ? Tur::onayDolu : Tur::carpiDolu);
    setRenk(tamam ? Renk::yaprak : Renk::hata);
}

}  // namespace sakvel
