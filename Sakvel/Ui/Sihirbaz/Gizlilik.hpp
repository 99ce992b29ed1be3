#pragma once
// Setup step 2: what stays on the computer, what goes to the internet, what is done to
// the catalog.

#include "Sakvel/Ui/Sihirbaz/AdimSayfasi.hpp"
#include "Sakvel/Ui/Ortak/Renk.hpp"

namespace sakvel {

class Baslik;
class Yazi;

class Gizlilik : public AdimSayfasi {
    Q_OBJECT

public:
    Gizlilik(Uygulama& u, QWidget* ebeveyn);

protected:
    void yenile() override;

private:
    struct KutuYazilari {
        Yazi* baslik;
        Yazi* metin;
    };
    // A framed box: a bold 12-pixel heading in `renk` over a wrapping 13-pixel text.
    KutuYazilari kutu(const RenkCifti& renk, QWidget*& kutuGorunumu);

    Baslik* baslik_;
    KutuYazilari kalan_;
    KutuYazilari internet_;
    KutuYazilari katalog_;
};

}  // namespace sakvel
