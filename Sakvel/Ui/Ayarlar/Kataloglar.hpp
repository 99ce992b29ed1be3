#pragma once
// The settings' Catalogs page: a note, then every catalog folder the plug-in exported, in
// one framed list that scrolls as a whole. Each row shows the catalog file's name, its
// number of master photos, whether it is the catalog in use, and whether Sakvel works in
// it, with a switch that flips that decision. The list is read from the disk at every
// rebuild.

#include <vector>

#include "Sakvel/Services/Lightroom.hpp"
#include "Sakvel/Ui/Ayarlar/AyarlarPenceresiParcalari.hpp"

class QScrollArea;
class QVBoxLayout;

namespace sakvel {

class AcKapa;
class Cizgi;

class Kataloglar : public ayarlar::AyarSayfasi {
    Q_OBJECT

public:
    Kataloglar(Uygulama& u, QWidget* ebeveyn);

    class Satir;
    // The rows shown, in list order.
    std::vector<Satir*> satirlar() const { return satirlar_; }

protected:
    void yenile() override;

private:
    Yazi* not_;
    QScrollArea* kaydirma_;
    QWidget* liste_;
    QVBoxLayout* listeYerlesimi_;
    std::vector<Satir*> satirlar_;
    std::vector<Cizgi*> cizgiler_;
};

// One catalog's row.
class Kataloglar::Satir : public QWidget {
    Q_OBJECT

public:
    explicit Satir(QWidget* ebeveyn);

    // Shows `k`; `aktif`: Sakvel works in it; `sonAcilan`: it is the catalog in use.
    void goster(const Lightroom::Katalog& k, bool aktif, bool sonAcilan);
    const Lightroom::Katalog& katalog() const { return katalog_; }

    Yazi* ad() const { return ad_; }
    Yazi* alt() const { return alt_; }
    Yazi* durum() const { return durum_; }
    AcKapa* anahtar() const { return anahtar_; }

private:
    Lightroom::Katalog katalog_;
    Yazi* ad_;
    Yazi* alt_;
    Yazi* durum_;
    AcKapa* anahtar_;
};

}  // namespace sakvel
