#pragma once
// The pieces the settings window's pages share: the page (a column with the page's own
// spacing, redrawn from the state, only while it is shown), `Satir` (a label in a
// right-aligned 140-pixel column beside controls stacked under each other) and `Kutu`
// (a framed box: a title and a wrapping subtitle on the left, a control on the right).

#include <QWidget>

#include "Sakvel/Ui/Ortak/Renk.hpp"

class QVBoxLayout;

namespace sakvel {

class Uygulama;
class Yazi;
class Yenileyici;

// Private to the settings window and its pages.
namespace ayarlar {

// A page of the settings window: padded 24 on every edge, its parts in one column.
// `yenile()` runs when the state changes while the page is shown and every time it is
// shown; every run reads the state, the disk and the machine afresh.
class AyarSayfasi : public QWidget {
    Q_OBJECT

public:
    AyarSayfasi(Uygulama& u, int aralik, QWidget* ebeveyn);

    // Rebuilds from the state at once (tests, and the first showing).
    void simdiYenile();

protected:
    virtual void yenile() = 0;
    void showEvent(QShowEvent* olay) override;

    // The page's column.
    QVBoxLayout* sutun() const { return sutun_; }

    Uygulama& u_;

private:
    QVBoxLayout* sutun_;
    Yenileyici* yenileyici_;
};

// A 12-pixel note in the secondary colour that wraps onto as many lines as it needs.
Yazi* notYazisi(QWidget* ebeveyn);

// A labelled row: `baslik` in the secondary colour, right-aligned in a 140-pixel column,
// beside a column (spacing 8) of controls; the label stands level with the first control.
class Satir : public QWidget {
    Q_OBJECT

public:
    Satir(const QString& baslik, QWidget* ebeveyn);

    Yazi* baslik() const { return baslik_; }
    // Adds a control under the earlier ones.
    void ekle(QWidget* icerik);

private:
    Yazi* baslik_;
    QVBoxLayout* icerik_;
    bool ilk_ = true;
};

// A framed box: the title (13 semibold) and the subtitle (12, secondary colour, wrapping)
// on the left, `sag` on the right, vertically centred; padding 12, a one-pixel border in
// the hairline colour with corners rounded 10.
class Kutu : public QWidget {
    Q_OBJECT

public:
    Kutu(QWidget* sag, QWidget* ebeveyn);

    Yazi* baslik() const { return baslik_; }
    Yazi* alt() const { return alt_; }
    void setBaslik(const QString& metin);
    void setAlt(const QString& metin);

protected:
    void paintEvent(QPaintEvent* olay) override;

private:
    Yazi* baslik_;
    Yazi* alt_;
};

// A rounded one-pixel frame in the hairline colour over `w`'s whole rectangle.
void cerceveCiz(QWidget* w);

}  // namespace ayarlar
}  // namespace sakvel
