#pragma once
// The common shape of the assistant's steps: a leading-aligned column with the step's
// own spacing that ends with a stretch and the bottom bar, redrawn from the state at
// most once per turn of the event loop. A step view is made fresh each time its step is
// shown, so its constructor is its appear action.

#include <QWidget>

class QBoxLayout;
class QVBoxLayout;

namespace sakvel {

class AltCubuk;
class Uygulama;
class Yenileyici;

class AdimSayfasi : public QWidget {
    Q_OBJECT

public:
    AltCubuk* cubuk() const { return cubuk_; }

protected:
    AdimSayfasi(Uygulama& u, int aralik, QWidget* ebeveyn);

    // The column the step adds its parts to, top to bottom.
    QVBoxLayout* sutun() const { return sutun_; }
    // Ends the column with the stretch and the bar, and draws the step once. Called at
    // the end of the step's constructor.
    void bitir();
    // Sets every text, visibility and the bar from the state; runs after each change.
    virtual void yenile() = 0;

    Uygulama& u_;

private:
    QVBoxLayout* sutun_;
    AltCubuk* cubuk_ = nullptr;
    Yenileyici* yenileyici_;
};

// A row of `parcalar` laid out left to right with `aralik` pixels between them.
QBoxLayout* yatay(int aralik);

}  // namespace sakvel
