#pragma once
// The settings' Model & Disk page: the model in use with the switch to the other one, the
// storage folder with the free space of its volume and the move to another disk, the
// status of a move or a model switch, and a note. Both buttons are disabled while a move
// or a switch runs.

#include "Sakvel/Ui/Ayarlar/AyarlarPenceresiParcalari.hpp"

namespace sakvel {

class Dugme;
class DonenCark;

class ModelVeDisk : public ayarlar::AyarSayfasi {
    Q_OBJECT

public:
    ModelVeDisk(Uygulama& u, QWidget* ebeveyn);

protected:
    void yenile() override;

private:
    Dugme* degistir_;
    ayarlar::Kutu* model_;
    Dugme* tasi_;
    ayarlar::Kutu* yer_;
    QWidget* durumSatiri_;
    DonenCark* donen_;
    Yazi* durum_;
    Yazi* not_;
};

}  // namespace sakvel
