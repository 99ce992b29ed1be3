#pragma once
// The scan window's error face: "Something went wrong", the error text in a warning note,
// and "Try again", which clears the text and prepares the scan again.

#include "Sakvel/Ui/TaramaEkrani/TaramaEkrani.hpp"

namespace sakvel {

class Baslik;
class Dugme;
class Not;

class HataYuzu : public TaramaYuzu {
    Q_OBJECT

public:
    HataYuzu(TaramaEkrani& ekran, QWidget* ebeveyn);
    Tur tur() const override { return Tur::hata; }
    void guncelle() override;

private:
    Baslik* baslik_;
    Not* not_;
    Dugme* yeniden_;
};

}  // namespace sakvel
