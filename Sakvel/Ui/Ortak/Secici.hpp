#pragma once
// A segmented picker: a row of equal segments on a sand track, outlined so it stands out
// from any background (`Renk::kontrolKenari`), the chosen one raised on the window
// colour. It shows a selection and reports clicks;
// it keeps no value of its own beyond what its owner sets from the state, and with no
// valid value (-1) nothing is selected until a segment is clicked.

#include <QStringList>
#include <QWidget>

namespace sakvel {

class Secici : public QWidget {
    Q_OBJECT

public:
    explicit Secici(QWidget* ebeveyn = nullptr);

    // The segments' titles, left to right.
    void setSecenekler(const QStringList& basliklar);
    const QStringList& secenekler() const { return basliklar_; }
    // The selected segment; -1 for none.
    void setSecili(int sira);
    int secili() const { return secili_; }

    // Whether every title fits its segment.
    bool sigiyor() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

signals:
    // A segment was clicked (also the selected one).
    void secildi(int sira);

protected:
    void paintEvent(QPaintEvent* olay) override;
    void mouseReleaseEvent(QMouseEvent* olay) override;
    void keyPressEvent(QKeyEvent* olay) override;
    void focusInEvent(QFocusEvent* olay) override;

private:
    QRectF dilim(int sira) const;

    QStringList basliklar_;
    int secili_ = -1;
    bool klavyeOdagi_ = false;  // focus came from the keyboard: draw the focus ring
};

}  // namespace sakvel
