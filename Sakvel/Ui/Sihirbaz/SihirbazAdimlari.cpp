// The steps' views, one per setup step.
#include "Sakvel/Ui/Sihirbaz/SihirbazAdimlari.hpp"

#include "Sakvel/Ui/Sihirbaz/Gizlilik.hpp"
#include "Sakvel/Ui/Sihirbaz/HosGeldiniz.hpp"
#include "Sakvel/Ui/Sihirbaz/IndirmeAdimi.hpp"
#include "Sakvel/Ui/Sihirbaz/LightroomAdimi.hpp"
#include "Sakvel/Ui/Sihirbaz/MacKontrolu.hpp"
#include "Sakvel/Ui/Sihirbaz/ModelAdimi.hpp"

namespace sakvel {

// Builds a new view on each call, parented to ebeveyn. Steps 0 to 4 get their own views, and every
// other value, negative ones included, falls to IndirmeAdimi.
QWidget* sihirbazAdimi(Uygulama& u, int adim, QWidget* ebeveyn) {
    QWidget* gorunum = nullptr;
    switch (adim) {
        case 0:
            gorunum = new HosGeldiniz(u, ebeveyn);
            break;
        case 1:
            gorunum = new MacKontrolu(u, ebeveyn);
            break;
        case 2:
            gorunum = new Gizlilik(u, ebeveyn);
            break;
        case 3:
            gorunum = new LightroomAdimi(u, ebeveyn);
            break;
        case 4:
            gorunum = new ModelAdimi(u, ebeveyn);
            break;
        default:
            gorunum = new IndirmeAdimi(u, ebeveyn);
            break;
    }
    // Names the view "adim" plus the step, so step 3 gives "adim3" and the view can be found by
    // object name.
    gorunum->setObjectName(QStringLiteral("adim%1").arg(adim));
    return gorunum;
}

}  // namespace sakvel
