// The scan window's frame, face choice and sheet.
#include "Sakvel/Ui/TaramaEkrani/TaramaEkrani.hpp"

#include <QVBoxLayout>

#include "Sakvel/State/Uygulama.hpp"
#include "Sakvel/Ui/TaramaEkrani/BittiYuzu.hpp"
#include "Sakvel/Ui/TaramaEkrani/HataYuzu.hpp"
#include "Sakvel/Ui/TaramaEkrani/HazirYuzu.hpp"
#include "Sakvel/Ui/TaramaEkrani/HazirlikYuzu.hpp"
#include "Sakvel/Ui/TaramaEkrani/IlerlemeYuzu.hpp"
#include "Sakvel/Ui/TaramaEkrani/Okunamayanlar.hpp"
#include "Sakvel/Ui/Ortak/Yenileyici.hpp"

namespace sakvel {

TaramaIslemleri TaramaIslemleri::uygulamanin(Uygulama& u) {
    Uygulama* p = &u;
    return {[p] { p->taramayaHazirlan(); }, [p] { p->taramayiBaslat(); },
            [p](const QString& neden) { p->duraklat(neden); }};
}

TaramaYuzu::TaramaYuzu(TaramaEkrani& ekran, QWidget* ebeveyn) : QWidget(ebeveyn), ekran_(ekran) {}

Uygulama& TaramaYuzu::u() const {
    return ekran_.uygulama();
}

const TaramaIslemleri& TaramaYuzu::islemler() const {
    return ekran_.islemler();
}

TaramaEkrani::TaramaEkrani(Uygulama& u, QWidget* ebeveyn)
    : QWidget(ebeveyn),
      u_(u),
      islemler_(TaramaIslemleri::uygulamanin(u)),
      yenileyici_(new Yenileyici(this, [this] { yenile(); })) {
    auto* yerlesim = new QVBoxLayout(this);
    yerlesim->setContentsMargins(40, 28, 40, 28);
    yerlesim->setSpacing(16);
    connect(&u_, &Uygulama::degisti, yenileyici_, &Yenileyici::iste);
    yenileyici_->simdi();
}

TaramaEkrani::~TaramaEkrani() {
    delete sayfa_;
}

TaramaYuzu::Tur TaramaEkrani::yuzTuru(const Uygulama& u) {
    if (u.taramaHatasi()) return TaramaYuzu::Tur::hata;
    switch (u.tarama().tur()) {
        case TaramaDurumu::Tur::hazirlaniyor:
            return TaramaYuzu::Tur::hazirlik;
        case TaramaDurumu::Tur::hazir:
            return TaramaYuzu::Tur::hazir;
        case TaramaDurumu::Tur::suruyor:
        case TaramaDurumu::Tur::duraklatildi:
            return TaramaYuzu::Tur::ilerleme;
        case TaramaDurumu::Tur::bitti:
            return TaramaYuzu::Tur::bitti;
    }
    return TaramaYuzu::Tur::hazirlik;
}

void TaramaEkrani::yenileSimdi() {
    yenileyici_->simdi();
}

void TaramaEkrani::pencereyiKapat() {
    window()->close();
}

void TaramaEkrani::yenile() {
    const TaramaYuzu::Tur tur = yuzTuru(u_);
    if (yuz_ == nullptr || yuz_->tur() != tur) {
        TaramaYuzu* yeni = nullptr;
        switch (tur) {
            case TaramaYuzu::Tur::hata:
                yeni = new HataYuzu(*this, this);
                break;
            case TaramaYuzu::Tur::hazirlik:
                yeni = new HazirlikYuzu(*this, this);
                break;
            case TaramaYuzu::Tur::hazir:
                yeni = new HazirYuzu(*this, this);
                break;
            case TaramaYuzu::Tur::ilerleme:
                yeni = new IlerlemeYuzu(*this, this);
                break;
            case TaramaYuzu::Tur::bitti:
                yeni = new BittiYuzu(*this, this);
                break;
        }
        if (yuz_ != nullptr) {
            layout()->replaceWidget(yuz_, yeni);
            yuz_->hide();
            yuz_->deleteLater();
        } else {
            static_cast<QVBoxLayout*>(layout())->addWidget(yeni, 1);
        }
        yuz_ = yeni;
        yuz_->show();
    }
    yuz_->guncelle();

    // The sheet, shown while `sorunlarAcik` holds.
    if (u_.sorunlarAcik() && sayfa_.isNull()) {
        auto* sayfa = new Okunamayanlar(u_, islemler_, window());
        sayfa_ = sayfa;
        connect(sayfa, &QDialog::finished, this, [this, sayfa] {
            sayfa->deleteLater();
            sayfa_.clear();
            u_.setSorunlarAcik(false);
        });
        sayfa->open();
    } else if (Okunamayanlar* sayfa = sayfa_.data(); !u_.sorunlarAcik() && sayfa != nullptr) {
        sayfa->reject();
    }
}

}  // namespace sakvel
