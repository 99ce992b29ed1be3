#pragma once
// The settings' General page: the interface language, the three scanning options and the
// appearance. Every control writes its setting the moment it is clicked.

#include "Sakvel/Ui/Ayarlar/AyarlarPenceresiParcalari.hpp"

class QCheckBox;

namespace sakvel {

class Secici;

class Genel : public ayarlar::AyarSayfasi {
    Q_OBJECT

public:
    Genel(Uygulama& u, QWidget* ebeveyn);

protected:
    void yenile() override;

private:
    ayarlar::Satir* dilSatiri_;
    Secici* dil_;
    Yazi* dilNotu_;
    ayarlar::Satir* taramaSatiri_;
    QCheckBox* uykuEngelle_;
    QCheckBox* pildeDuraklat_;
    QCheckBox* otomatikTara_;
    ayarlar::Satir* gorunumSatiri_;
    Secici* gorunum_;
};

}  // namespace sakvel
