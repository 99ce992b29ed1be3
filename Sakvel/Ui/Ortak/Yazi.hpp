#pragma once
// Text as the windows draw it: one font family with full Turkish coverage at pixel
// sizes (the sizes the design gives in points, so every machine draws the same), and a
// text widget whose colour is a palette pair resolved at paint time. A text either stays
// on one line (and must fit, unless it is cut at its start) or wraps onto as many lines
// as it needs; it is never cut silently, which `sigiyor()` lets the screenshot checks see.

#include <QFont>
#include <QString>
#include <QWidget>

#include "Sakvel/Ui/Ortak/Renk.hpp"

namespace sakvel {

namespace YaziTipi {

// The family the install script brings ("Inter"); fontconfig substitutes when missing.
QString aile();
// The family at a pixel size and weight.
QFont font(int piksel, QFont::Weight agirlik = QFont::Normal);

}  // namespace YaziTipi

class Yazi : public QWidget {
    Q_OBJECT

public:
    Yazi(const QString& metin, int piksel, QFont::Weight agirlik, const RenkCifti& renk,
         QWidget* ebeveyn = nullptr);

    const QString& metin() const { return metin_; }
    void setMetin(const QString& metin);
    RenkCifti renk() const { return renk_; }
    void setRenk(const RenkCifti& renk);
    // Wrap onto as many lines as needed (height follows the width).
    void setKaydir(bool kaydir);
    bool kaydir() const { return kaydir_; }
    // Extra pixels between wrapped lines.
    void setSatirAraligi(int piksel);
    // A one-line text too long for its width is cut at its start ("…/folder/file.jpg").
    void setBastanKirp(bool kirp);
    void setHizalama(Qt::Alignment hizalama);

    // Whether the whole text fits the widget's current size (a text cut at its start on
    // purpose counts as fitting).
    bool sigiyor() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return kaydir_; }
    int heightForWidth(int genislik) const override;

protected:
    void paintEvent(QPaintEvent* olay) override;

private:
    int tekSatirGenisligi() const;
    void politika();

    QString metin_;
    RenkCifti renk_;
    bool kaydir_ = false;
    bool bastanKirp_ = false;
    int satirAraligi_ = 0;
    Qt::Alignment hizalama_ = Qt::AlignLeft | Qt::AlignTop;
};

}  // namespace sakvel
