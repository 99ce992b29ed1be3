/*
 * Builds the main window and keeps one content widget at a time in its margin-free column: the
 * setup assistant while the state's step is 5 or less, the scan window after that. A Yenileyici
 * calls yenile once at construction and again on each step change, and yenile swaps the content
 * only when its kind changes. setIslemler stores the scan operations and hands them to the current
 * scan window and to every new one. When the application shows the window, it places it and may
 * prepare the scan.
 */
#include "Sakvel/Ui/AnaPencere.hpp"

#include <QShowEvent>
#include <QVBoxLayout>

#include "Sakvel/State/Uygulama.hpp"
#include "Sakvel/Ui/Ortak/Gorunum.hpp"
#include "Sakvel/Ui/Ortak/PencereYeri.hpp"
#include "Sakvel/Ui/Sihirbaz/Sihirbaz.hpp"
#include "Sakvel/Ui/Ortak/Yenileyici.hpp"

namespace sakvel {

AnaPencere::AnaPencere(Uygulama& u, QWidget* ebeveyn)
    : QWidget(ebeveyn, Qt::Window),
      u_(u),
      islemler_(TaramaIslemleri::uygulamanin(u)),
      yenileyici_(new Yenileyici(this, [this] { yenile(); })) {
    setObjectName(QStringLiteral("ana"));
    setWindowTitle(QStringLiteral("Sakvel"));
    setFixedSize(kGenislik, kYukseklik);
    auto* yerlesim = new QVBoxLayout(this);
    yerlesim->setContentsMargins(0, 0, 0, 0);
    yerlesim->setSpacing(0);
    Gorunum::izle(this, u_);
    connect(&u_, &Uygulama::adimDegisti, yenileyici_, &Yenileyici::iste);
    yenileyici_->simdi();
}

void AnaPencere::setIslemler(TaramaIslemleri islemler) {
    islemler_ = std::move(islemler);
    if (TaramaEkrani* t = taramaEkrani()) t->setIslemler(islemler_);
}

Sihirbaz* AnaPencere::sihirbaz() const {
    return taramaMi_ ? nullptr : static_cast<Sihirbaz*>(icerik_);
}

TaramaEkrani* AnaPencere::taramaEkrani() const {
    return taramaMi_ ? static_cast<TaramaEkrani*>(icerik_) : nullptr;
}

void AnaPencere::yenile() {
    // Step 6 or more selects the scan window. For example, step 5 keeps the assistant and step 6
    // switches to the scan window.
    const bool tarama = u_.adim() > 5;
    // If the right kind is already shown, repeated step signals leave it as it is, with no
    // rebuild.
    if (icerik_ != nullptr && tarama == taramaMi_) return;
    QWidget* yeni = nullptr;
    if (tarama) {
        auto* ekran = new TaramaEkrani(u_, this);
        // A new scan window gets the current operations, so a replacement set by setIslemler
        // survives a rebuild.
        ekran->setIslemler(islemler_);
        yeni = ekran;
    } else {
        yeni = new Sihirbaz(u_, this);
    }
    if (icerik_ != nullptr) {
        layout()->replaceWidget(icerik_, yeni);
        icerik_->hide();
        // deleteLater leaves the destruction to the event loop, so the old content is not
        // destroyed while one of its own calls may still be running.
        icerik_->deleteLater();
    } else {
        layout()->addWidget(yeni);
    }
    icerik_ = yeni;
    taramaMi_ = tarama;
    icerik_->show();
}

void AnaPencere::ac() {
    if (isMinimized()) showNormal();
    show();
    raise();
    activateWindow();
}

void AnaPencere::showEvent(QShowEvent* olay) {
    QWidget::showEvent(olay);
    // Shown by the application (at launch or opened again), not restored by the window
    // system: placed inside the screen (centred the first time, afterwards where it was
    // left), and the appear action.
    if (olay->spontaneous()) return;
    PencereYeri::yerlestir(this, nullptr);
    // A running scan is left alone. Before setup finishes, nothing is prepared.
    if (u_.kurulumBitti() && u_.tarama().tur() != TaramaDurumu::Tur::suruyor) islemler_.hazirlan();
}

}  // namespace sakvel
