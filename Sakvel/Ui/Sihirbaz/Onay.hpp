#pragma once
// The pass/fail mark of a check: a filled green circle with a tick, or a red one with a
// cross, 17 pixels.

#include "Sakvel/Ui/Ortak/Simge.hpp"

namespace sakvel {

class Onay : public Simge {
    Q_OBJECT

public:
    explicit Onay(bool tamam = true, QWidget* ebeveyn = nullptr);

    bool tamam() const { return tur() == Tur::onayDolu; }
    void setTamam(bool tamam);
};

}  // namespace sakvel
