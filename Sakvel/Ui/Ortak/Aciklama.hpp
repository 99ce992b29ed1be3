#pragma once
// A description: 13 pixels in the body-text colour, 3 pixels between lines, wrapping
// onto as many lines as it needs.

#include "Sakvel/Ui/Ortak/Yazi.hpp"

namespace sakvel {

class Aciklama : public Yazi {
    Q_OBJECT

public:
    explicit Aciklama(const QString& metin = {}, QWidget* ebeveyn = nullptr);
};

}  // namespace sakvel
