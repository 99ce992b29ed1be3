#pragma once
// A one-pixel hairline in the border colour, across or down its parent.

#include <QWidget>

namespace sakvel {

class Cizgi : public QWidget {
    Q_OBJECT

public:
    explicit Cizgi(Qt::Orientation yon, QWidget* ebeveyn = nullptr);

protected:
    void paintEvent(QPaintEvent* olay) override;
};

}  // namespace sakvel
