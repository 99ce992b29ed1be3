// The interaction of a process without a screen.
#include "Sakvel/Services/Etkilesim.hpp"

namespace sakvel {
namespace {

class SessizEtkilesim final : public Etkilesim {
public:
    void oneGetir() override {}
    int uyar(const Uyari&) override { return -1; }
    std::optional<QString> klasorSec(const KlasorPaneli&) override { return std::nullopt; }
};

}  // namespace

std::shared_ptr<Etkilesim> sessizEtkilesim() {
    return std::make_shared<SessizEtkilesim>();
}

}  // namespace sakvel
