#pragma once
// A determinate progress bar: a rounded hairline-coloured track filled to value / total
// in a tint (the accent while a scan runs, grey while it is paused).

#include <QColor>
#include <QWidget>
#include <optional>

#include "Sakvel/Ui/Ortak/Renk.hpp"

namespace sakvel {

class IlerlemeCubugu : public QWidget {
    Q_OBJECT

public:
    explicit IlerlemeCubugu(QWidget* ebeveyn = nullptr);

    // `toplam` of 0 or less counts as 1.
    void ayarla(double deger, double toplam, bool gri);
    double oran() const { return oran_; }
    bool gri() const { return gri_; }

    QSize sizeHint() const override { return {200, 6}; }

protected:
    void paintEvent(QPaintEvent* olay) override;

private:
    double oran_ = 0;
    bool gri_ = false;
};

// A small indeterminate spinner: an arc turning while it is shown.
class DonenCark : public QWidget {
    Q_OBJECT

public:
    explicit DonenCark(QWidget* ebeveyn = nullptr);
    QSize sizeHint() const override { return {16, 16}; }

protected:
    void paintEvent(QPaintEvent* olay) override;
    void showEvent(QShowEvent* olay) override;
    void hideEvent(QHideEvent* olay) override;
    void timerEvent(QTimerEvent* olay) override;

private:
    int zamanlayici_ = 0;
    int aci_ = 0;
};

}  // namespace sakvel
