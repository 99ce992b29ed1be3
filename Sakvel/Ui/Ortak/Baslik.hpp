#pragma once
// A step's or a face's title: 22 pixels, bold, with 4 pixels below it.

#include "Sakvel/Ui/Ortak/Yazi.hpp"

namespace sakvel {

class Baslik : public QWidget {
    Q_OBJECT

public:
    explicit Baslik(const QString& metin = {}, QWidget* ebeveyn = nullptr);

    QString metin() const { return yazi_->metin(); }
    void setMetin(const QString& metin) { yazi_->setMetin(metin); }
    Yazi* yazi() const { return yazi_; }

private:
    Yazi* yazi_;
};

}  // namespace sakvel
