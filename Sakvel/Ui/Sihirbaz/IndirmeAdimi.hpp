#pragma once
// Setup step 5: makes the chosen model ready each time it is shown (download, verify,
// unpack, test-load), shows the progress and the outcome, offers "Try again" after a
// failure, and leaves the assistant for the scan window once the model is ready.

#include "Sakvel/Ui/Sihirbaz/AdimSayfasi.hpp"

namespace sakvel {

class Aciklama;
class Baslik;
class IkincilDugme;
class IlerlemeCubugu;
class Not;
class Yazi;

class IndirmeAdimi : public AdimSayfasi {
    Q_OBJECT

public:
    IndirmeAdimi(Uygulama& u, QWidget* ebeveyn);

    // The download line for the setting `model` at progress `indirme`: "%50 · 1.2 / 2.1 GB".
    static QString indirilen(const QString& model, double indirme);

    IkincilDugme* yenidenDugmesi() const { return yeniden_; }

protected:
    void yenile() override;

private:
    Baslik* baslik_;
    Aciklama* aciklama_;
    IlerlemeCubugu* ilerleme_;
    Yazi* durum_;
    Not* hata_;
    IkincilDugme* yeniden_;
    Not* bilgi_;
};

}  // namespace sakvel
