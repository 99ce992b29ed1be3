#pragma once
// A note box: an information or warning symbol beside a wrapping 12-pixel text, on the
// sand (information) or warning background, corners rounded 8.

#include <QWidget>

namespace sakvel {

class Simge;
class Yazi;

class Not : public QWidget {
    Q_OBJECT

public:
    explicit Not(const QString& metin = {}, bool uyari = false, QWidget* ebeveyn = nullptr);

    QString metin() const;
    void setMetin(const QString& metin);
    bool uyari() const { return uyari_; }
    void setUyari(bool uyari);

protected:
    void paintEvent(QPaintEvent* olay) override;

private:
    bool uyari_;
    Simge* simge_;
    Yazi* yazi_;
};

}  // namespace sakvel
