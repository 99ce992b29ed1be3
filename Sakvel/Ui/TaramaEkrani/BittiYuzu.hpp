#pragma once
// The scan window's finished face: a green check, "Sakvel is now ready for your archive"
// with "catalog · n photos scanned"; a panel of three things to try in Lightroom; a bar
// for the unreadable photos with "See why" (opens the sheet) when there are any; an
// information note per waiting disk; and the footer with "Done", the window's default
// button, which closes the main window.

#include "Sakvel/Ui/TaramaEkrani/TaramaEkrani.hpp"

namespace sakvel {

class DiskNotlari;
class Dugme;
class Yazi;

class BittiYuzu : public TaramaYuzu {
    Q_OBJECT

public:
    BittiYuzu(TaramaEkrani& ekran, QWidget* ebeveyn);
    Tur tur() const override { return Tur::bitti; }
    void guncelle() override;

    QWidget* okunamayanCubugu() const { return okunamayan_; }
    DiskNotlari* diskNotlari() const { return diskler_; }

private:
    Yazi* baslik_;
    Yazi* satir_;
    Yazi* panelBasligi_;
    Yazi* panelSatirlari_[3];
    QWidget* okunamayan_;
    Yazi* okunamayanYazi_;
    Dugme* nedenler_;
    DiskNotlari* diskler_;
    Yazi* alt_;
    Dugme* tamam_;
};

}  // namespace sakvel
