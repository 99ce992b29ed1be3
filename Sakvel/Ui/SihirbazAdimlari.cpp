// The steps' views. Until each step has its own view the step area stays empty.
#include "Sakvel/Ui/SihirbazAdimlari.hpp"

namespace sakvel {

QWidget* sihirbazAdimi(Uygulama& u, int adim, QWidget* ebeveyn) {
    Q_UNUSED(u);
    auto* bos = new QWidget(ebeveyn);
    bos->setObjectName(QStringLiteral("adim%1").arg(adim));
    return bos;
}

}  // namespace sakvel
