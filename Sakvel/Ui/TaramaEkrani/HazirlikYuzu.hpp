#pragma once
// The scan window's preparing face: "Preparing the scan", a small spinner with what is
// being done, and a note on disk permissions.

#include "Sakvel/Ui/TaramaEkrani/TaramaEkrani.hpp"

namespace sakvel {

class Baslik;
class Not;
class Yazi;

class HazirlikYuzu : public TaramaYuzu {
    Q_OBJECT

public:
    HazirlikYuzu(TaramaEkrani& ekran, QWidget* ebeveyn);
    Tur tur() const override { return Tur::hazirlik; }
    void guncelle() override;

private:
    Baslik* baslik_;
    Yazi* yapilan_;
    Not* not_;
};

}  // namespace sakvel
