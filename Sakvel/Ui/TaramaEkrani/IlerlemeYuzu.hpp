#pragma once
// The scan window's progress face, while a scan runs or is paused: the mark, the title
// and "catalog · model", Pause / Resume; the count, the remaining time (or the pause
// reason) and the bar (accent while running, grey while paused); three boxes (speed,
// unreadable, waiting for a disk); a note that the window may be closed.

#include "Sakvel/Ui/TaramaEkrani/TaramaEkrani.hpp"

namespace sakvel {

class Dugme;
class IlerlemeCubugu;
class SayiKutusu;
class Not;
class Yazi;

class IlerlemeYuzu : public TaramaYuzu {
    Q_OBJECT

public:
    IlerlemeYuzu(TaramaEkrani& ekran, QWidget* ebeveyn);
    Tur tur() const override { return Tur::ilerleme; }
    void guncelle() override;

    SayiKutusu* kutu(int i) const { return kutular_[i]; }
    IlerlemeCubugu* cubuk() const { return cubuk_; }
    Yazi* durumYazisi() const { return durum_; }
    Yazi* sayimYazisi() const { return sayim_; }

private:
    Yazi* baslik_;
    Yazi* altBaslik_;
    Dugme* dugme_;
    Yazi* sayim_;
    Yazi* durum_;
    IlerlemeCubugu* cubuk_;
    SayiKutusu* kutular_[3];
    Not* not_;
    bool duraklatildi_ = false;
};

}  // namespace sakvel
