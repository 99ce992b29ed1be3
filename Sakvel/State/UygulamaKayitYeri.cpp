// The storage folder: its choice, its move and its display name.
#include "Sakvel/State/Uygulama.hpp"

namespace sakvel {

void Uygulama::kayitYeriSec() {}
void Uygulama::kayitYeriniTasi() {}
QString Uygulama::kayitYeriAdi() const {
    return {};
}

}  // namespace sakvel
