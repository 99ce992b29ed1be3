#pragma once
// Setup step 3: installs the plug-in each time it is shown, then polls every 2 seconds
// until the plug-in runs and its first photo list is there. Four faces, the first that
// holds wins: install error, connected, plug-in not enabled yet, waiting for the list.

#include "Sakvel/Ui/Sihirbaz/AdimSayfasi.hpp"

class QTimer;

namespace sakvel {

class Aciklama;
class Baslik;
class Not;
class Yazi;

class LightroomAdimi : public AdimSayfasi {
    Q_OBJECT

public:
    enum class Durum { hata, bagli, kapali, listeBekleniyor };

    LightroomAdimi(Uygulama& u, QWidget* ebeveyn);

    Durum durum() const;
    // One tick of the 2-second poll (tests call it directly).
    void tik();
    QTimer* saat() const { return saat_; }

protected:
    void yenile() override;

private:
    // A framed row with a green check: a semibold title over a secondary detail.
    QWidget* satir(Yazi*& baslik, Yazi*& ayrinti);
    // A spinner beside a waiting line.
    QWidget* bekleniyor(Yazi*& yazi);

    QTimer* saat_;
    Baslik* baslik_;
    Not* hataNotu_;
    Aciklama* aciklama_;
    QWidget* eklentiSatiri_;
    Yazi* eklentiBaslik_;
    Yazi* eklentiAyrinti_;
    QWidget* katalogSatiri_;
    Yazi* katalogBaslik_;
    Yazi* katalogAyrinti_;
    Not* bilgiNotu_;
    QWidget* adimlar_;
    Yazi* adim1_;
    Yazi* adim2_;
    QWidget* bekleme_;
    Yazi* beklemeYazisi_;
    Yazi* ipucu_;
};

}  // namespace sakvel
