#pragma once
// The application's buttons: `AnaDugme` (primary: ink-dark text on the amber accent) and
// `IkincilDugme` (secondary: ink on the window colour with a hairline border), both 36
// pixels high with a 13-pixel label and padding 20 / 16 on each side; and a link-style
// button. Only the background dims while a button is pressed. A disabled button is
// drawn at half opacity, so a primary button that cannot be used does not look clickable.
// A button may be the window's default: Return presses it while it is enabled and shown.

#include <QAbstractButton>

#include "Sakvel/Ui/Ortak/Renk.hpp"

class QShortcut;

namespace sakvel {

class Dugme : public QAbstractButton {
    Q_OBJECT

public:
    enum class Tur { ana, ikincil, baglanti };

    Dugme(Tur tur, const QString& metin, QWidget* ebeveyn = nullptr);

    Tur tur() const { return tur_; }
    // Return (and Enter) press the button while it is enabled and visible.
    void setVarsayilan(bool varsayilan);
    bool varsayilan() const { return kisayol_ != nullptr; }

    // Whether the label fits the button's current size.
    bool sigiyor() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* olay) override;
    void changeEvent(QEvent* olay) override;
    void focusInEvent(QFocusEvent* olay) override;

private:
    int kenarBoslugu() const;

    Tur tur_;
    QShortcut* kisayol_ = nullptr;
    QShortcut* kisayol2_ = nullptr;
    bool klavyeOdagi_ = false;  // focus came from the keyboard: draw the focus ring
};

// The two styles by name.
class AnaDugme : public Dugme {
    Q_OBJECT
public:
    explicit AnaDugme(const QString& metin = {}, QWidget* ebeveyn = nullptr)
        : Dugme(Tur::ana, metin, ebeveyn) {}
};

class IkincilDugme : public Dugme {
    Q_OBJECT
public:
    explicit IkincilDugme(const QString& metin = {}, QWidget* ebeveyn = nullptr)
        : Dugme(Tur::ikincil, metin, ebeveyn) {}
};

}  // namespace sakvel
