/*
 * Gives the line a fixed one-pixel thickness and lets it stretch along its orientation. It fills
 * itself with the border colour.
 */
#include "Sakvel/Ui/Ortak/Cizgi.hpp"

#include <QPainter>

#include "Sakvel/Ui/Ortak/Renk.hpp"

namespace sakvel {

Cizgi::Cizgi(Qt::Orientation yon, QWidget* ebeveyn) : QWidget(ebeveyn) {
    if (yon == Qt::Horizontal) {
        setFixedHeight(1);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    } else {
        setFixedWidth(1);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    }
}

void Cizgi::paintEvent(QPaintEvent*) {
    // The colour is looked up at every paint, so a palette change recolours it.
    QPainter(this).fillRect(rect(), Renk::cizgi.renk(this));
}

}  // namespace sakvel
