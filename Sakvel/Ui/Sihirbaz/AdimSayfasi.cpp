/*
 * Lays out a setup step's column; the subclass fills it, then calls bitir, which appends the
 * stretch and bottom bar and ties state changes to the coalescing Yenileyici.
 */
#include "Sakvel/Ui/Sihirbaz/AdimSayfasi.hpp"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "Sakvel/State/Uygulama.hpp"
#include "Sakvel/Ui/Sihirbaz/AltCubuk.hpp"
#include "Sakvel/Ui/Ortak/Yenileyici.hpp"

namespace sakvel {

AdimSayfasi::AdimSayfasi(Uygulama& u, int aralik, QWidget* ebeveyn)
    : QWidget(ebeveyn),
      u_(u),
      sutun_(new QVBoxLayout(this)),
      yenileyici_(new Yenileyici(this, [this] { yenile(); })) {
    sutun_->setContentsMargins(0, 0, 0, 0);
    sutun_->setSpacing(aralik);
}

void AdimSayfasi::bitir() {
    sutun_->addStretch(1);
    cubuk_ = new AltCubuk(u_, this);
    sutun_->addWidget(cubuk_);
    connect(&u_, &Uygulama::degisti, yenileyici_, &Yenileyici::iste);
    // Draws at once rather than on the next turn, so the step is never shown empty; yenile is pure
    // virtual, so this must follow the subclass's own construction.
    yenileyici_->simdi();
}

QBoxLayout* yatay(int aralik) {
    auto* satir = new QHBoxLayout;
    satir->setContentsMargins(0, 0, 0, 0);
    satir->setSpacing(aralik);
    return satir;
}

}  // namespace sakvel
