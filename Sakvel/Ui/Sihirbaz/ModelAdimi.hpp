#pragma once
// Setup step 4: the choice between the best and the fast model (two cards with the first
// scan's estimated time on this catalog and the space needed), and where the model and
// the search index are stored.

#include <QAbstractButton>

#include "Sakvel/Ui/Sihirbaz/AdimSayfasi.hpp"

namespace sakvel {

class Baslik;
class IkincilDugme;
class Yazi;

// One model's card: the whole card is the click target; selected, it has the amber
// border, the selected background and the highlighted badge.
class ModelKarti : public QAbstractButton {
    Q_OBJECT

public:
    ModelKarti(QString kimlik, QWidget* ebeveyn);

    const QString& kimlik() const { return kimlik_; }
    void ayarla(bool secili, const QString& ad, const QString& rozet, const QString& aciklama,
                const QString (&bilgiler)[4][2]);
    bool secili() const { return secili_; }
    // The value of information row `i` as shown.
    QString bilgi(int i) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* olay) override;

private:
    QString kimlik_;
    bool secili_ = false;
    Yazi* ad_;
    class Rozet;
    Rozet* rozet_;
    Yazi* aciklama_;
    Yazi* etiketler_[4];
    Yazi* degerler_[4];
};

class ModelAdimi : public AdimSayfasi {
    Q_OBJECT

public:
    ModelAdimi(Uygulama& u, QWidget* ebeveyn);

    ModelKarti* iyiKarti() const { return iyi_; }
    ModelKarti* hizliKarti() const { return hizli_; }
    // The estimate for a catalog of `asil` master photos at `saniye` seconds per photo,
    // in the current language; "—" when no catalog is known.
    static QString tahmin(std::optional<std::int64_t> asil, double saniye);
    // The storage row's second line.
    QString alanSatiri() const;

protected:
    void yenile() override;

private:
    Baslik* baslik_;
    ModelKarti* iyi_;
    ModelKarti* hizli_;
    Yazi* konum_;
    Yazi* alan_;
    IkincilDugme* baskaDisk_;
    Yazi* not_;
};

}  // namespace sakvel
