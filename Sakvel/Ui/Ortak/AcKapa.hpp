#pragma once
// An on/off switch: a rounded track, amber when on and in the hairline colour when off,
// outlined so it stands out from any background (`Renk::kontrolKenari`), with a white knob
// at the side of its state. It shows the state it is given and does
// not flip by itself: a click (or Space) emits `clicked`, and the owner decides what the
// state becomes and shows it with `setAcik` at its next rebuild.

#include <QAbstractButton>

namespace sakvel {

class AcKapa : public QAbstractButton {
    Q_OBJECT

public:
    explicit AcKapa(QWidget* ebeveyn = nullptr);

    bool acik() const { return acik_; }
    void setAcik(bool acik);

    QSize sizeHint() const override { return {34, 20}; }
    QSize minimumSizeHint() const override { return sizeHint(); }
    // The track: 34 × 20, centred.
    QRectF iz() const;

protected:
    void paintEvent(QPaintEvent* olay) override;
    void focusInEvent(QFocusEvent* olay) override;

private:
    bool acik_ = false;
    bool klavyeOdagi_ = false;
};

}  // namespace sakvel
