#pragma once
// Setup step 1: the checks of this computer, one row each; Next only when all pass.

#include <QList>
#include <vector>

#include "Sakvel/Services/Sistem.hpp"
#include "Sakvel/Ui/Sihirbaz/AdimSayfasi.hpp"

namespace sakvel {

class Aciklama;
class Baslik;
class IkincilDugme;
class Kap;


class MacKontrolu : public AdimSayfasi {
    Q_OBJECT

public:
    MacKontrolu(Uygulama& u, QWidget* ebeveyn);

    IkincilDugme* yenidenDugmesi() const { return yeniden_; }

protected:
    void yenile() override;

private:
    // Runs the check and stores its rows in the state object.
    void denetle();

    Baslik* baslik_;
    Aciklama* aciklama_;
    Kap* liste_;
    IkincilDugme* yeniden_;
    QList<Kontrol> gosterilen_;
    bool ilk_ = true;
};

}  // namespace sakvel
