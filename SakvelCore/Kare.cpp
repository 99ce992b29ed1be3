// Kare: the photo record; only the path swap lives here.

#include "SakvelCore/Kare.hpp"

#include <utility>

namespace sakvel {

Kare Kare::yolla(std::string yeniYol) const {
    Kare kopya = *this;
    kopya.yol = std::move(yeniYol);
    return kopya;
}

}  // namespace sakvel
