#pragma once
// The settings' Model & Disk page: the model in use with the switch to the other one, the
// storage folder with the free space of its volume and the move to another disk, the
// status of a move or a model switch, and a note. Both buttons are disabled while a move
// or a switch runs.

#include "Sakvel/Ui/AyarlarPenceresiParcalari.hpp"

namespace sakvel {

class Dugme;
class Donen;

class ModelVeDisk : public AyarSayfasi {
    Q_OBJECT

public:
    ModelVeDisk(Uygulama& u, QWidget* ebeveyn);

protected:
    void yenile() override;

private:
    Dugme* degistir_;
    Kutu* model_;
    Dugme* tasi_;
    Kutu* yer_;
    QWidget* durumSatiri_;
    Donen* donen_;
    Yazi* durum_;
    Yazi* not_;
};

// A small spinning progress indicator (16 pixels), turning while it is shown.
class Donen : public QWidget {
    Q_OBJECT

public:
    explicit Donen(QWidget* ebeveyn = nullptr);
    QSize sizeHint() const override { return {16, 16}; }

protected:
    void paintEvent(QPaintEvent* olay) override;
    void showEvent(QShowEvent* olay) override;
    void hideEvent(QHideEvent* olay) override;
    void timerEvent(QTimerEvent* olay) override;

private:
    int saat_ = 0;
    int aci_ = 0;
};

}  // namespace sakvel
