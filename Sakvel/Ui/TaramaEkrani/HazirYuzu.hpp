#pragma once
// The scan window's ready summary: the title, three boxes (photos to scan, estimated time,
// virtual copies), a warning note per waiting disk, the two options bound to the settings
// "uykuEngelle" and "pildeDuraklat", a plain third option, and the button row: "Back" to
// the model step until the first full scan has finished, and "Start scan", disabled while
// nothing is left to scan.

#include "Sakvel/Ui/TaramaEkrani/TaramaEkrani.hpp"

namespace sakvel {

class Baslik;
class DiskNotlari;
class Dugme;
class SayiKutusu;
class Secenek;

class HazirYuzu : public TaramaYuzu {
    Q_OBJECT

public:
    HazirYuzu(TaramaEkrani& ekran, QWidget* ebeveyn);
    Tur tur() const override { return Tur::hazir; }
    void guncelle() override;

    SayiKutusu* kutu(int i) const { return kutular_[i]; }
    Secenek* secenek(int i) const { return secenekler_[i]; }
    DiskNotlari* diskNotlari() const { return diskler_; }

private:
    Baslik* baslik_;
    SayiKutusu* kutular_[3];
    DiskNotlari* diskler_;
    Secenek* secenekler_[3];
    Dugme* geri_;
    Dugme* baslat_;
};

}  // namespace sakvel
