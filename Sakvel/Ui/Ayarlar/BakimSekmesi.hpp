#pragma once
// The settings' Maintenance page: the diagnostic report for support, the installed
// versions with the update check, and the removal of everything Sakvel placed on the
// computer. The work itself is the maintenance services'.

#include <functional>

#include "Sakvel/Ui/Ayarlar/AyarlarPenceresiParcalari.hpp"

namespace sakvel {

class Dugme;

class BakimSekmesi : public ayarlar::AyarSayfasi {
    Q_OBJECT

public:
    BakimSekmesi(Uygulama& u, QWidget* ebeveyn);

    // How the application ends after a confirmed removal (tests keep it running);
    // empty: the application's quit.
    void setCikis(std::function<void()> cik) { cik_ = std::move(cik); }

protected:
    void yenile() override;

private:
    Dugme* olustur_;
    ayarlar::Kutu* rapor_;
    Dugme* denetle_;
    ayarlar::Kutu* surum_;
    Dugme* kaldir_;
    ayarlar::Kutu* kaldirma_;
    std::function<void()> cik_;
};

}  // namespace sakvel
