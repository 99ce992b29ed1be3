#pragma once
// A container drawn with an optional fill and an optional hairline border, corners
// rounded by a given radius: the frames of the scan window's panels and bars.

#include <QWidget>
#include <optional>

#include "Sakvel/Ui/Ortak/Renk.hpp"

namespace sakvel {

class Kap : public QWidget {
    Q_OBJECT

public:
    Kap(std::optional<RenkCifti> dolgu, std::optional<RenkCifti> kenar, qreal kose,
        QWidget* ebeveyn = nullptr);

protected:
    void paintEvent(QPaintEvent* olay) override;

private:
    std::optional<RenkCifti> dolgu_;
    std::optional<RenkCifti> kenar_;
    qreal kose_;
};

}  // namespace sakvel
