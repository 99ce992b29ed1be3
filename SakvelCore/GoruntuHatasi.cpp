// The three reasons a photo cannot be loaded, with their fixed Turkish texts.

#include "SakvelCore/GoruntuHatasi.hpp"

namespace sakvel {

// The text is built once here, so what() keeps pointing at the same string; only diskYok's text
// includes the disk name, e.g. diskYok("Arsiv") gives "Disk bağlı değil: Arsiv".
GoruntuHatasi::GoruntuHatasi(Tur tur, std::string disk) : tur_(tur), disk_(std::move(disk)) {
    switch (tur_) {
        case Tur::diskYok:
            description_ = "Disk bağlı değil: " + disk_;
            break;
        case Tur::dosyaYok:
            description_ = "Dosya bulunamadı";
            break;
        case Tur::okunamadi:
            description_ = "Dosya okunamadı ya da biçim desteklenmiyor";
            break;
    }
}

GoruntuHatasi GoruntuHatasi::diskYok(std::string disk) {
    return GoruntuHatasi(Tur::diskYok, std::move(disk));
}

GoruntuHatasi GoruntuHatasi::dosyaYok() {
    // An empty disk name makes any two dosyaYok errors compare equal.
    return GoruntuHatasi(Tur::dosyaYok, {});
}

GoruntuHatasi GoruntuHatasi::okunamadi() {
    return GoruntuHatasi(Tur::okunamadi, {});
}

}  // namespace sakvel
