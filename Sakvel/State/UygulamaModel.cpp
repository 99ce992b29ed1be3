// Model installation and switch.
#include "Sakvel/State/Uygulama.hpp"

namespace sakvel {

void Uygulama::modeliIndir(std::function<void()> sonra) {
    Q_UNUSED(sonra);
}
void Uygulama::modeliDegistir() {}
QString Uygulama::modelAdi() const {
    return {};
}

}  // namespace sakvel
