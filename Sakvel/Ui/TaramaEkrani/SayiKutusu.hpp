#pragma once
// A stat box of the scan window: a bold 18-pixel value over a 12-pixel caption, in a
// frame with a hairline border and corners rounded 10; boxes in a row share it equally.

#include <QWidget>

namespace sakvel {

class Yazi;

class SayiKutusu : public QWidget {
    Q_OBJECT

public:
    explicit SayiKutusu(QWidget* ebeveyn = nullptr);

    void ayarla(const QString& deger, const QString& etiket);
    QString deger() const;
    QString etiket() const;

protected:
    void paintEvent(QPaintEvent* olay) override;

private:
    Yazi* deger_;
    Yazi* etiket_;
};

}  // namespace sakvel
