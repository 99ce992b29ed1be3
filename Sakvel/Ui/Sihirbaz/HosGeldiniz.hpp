#pragma once
// Setup step 0: what Sakvel does, the language picker, the start.

#include <vector>

#include "Sakvel/Ui/Sihirbaz/AdimSayfasi.hpp"

namespace sakvel {

class Aciklama;
class Secici;
class Yazi;

class HosGeldiniz : public AdimSayfasi {
    Q_OBJECT

public:
    HosGeldiniz(Uygulama& u, QWidget* ebeveyn);

    Secici* dilSecici() const { return secici_; }

protected:
    void yenile() override;

private:
    Secici* secici_;
    Yazi* baslik_;
    Aciklama* aciklama_;
    std::vector<Yazi*> ozellikler_;
};

}  // namespace sakvel
