// The state object's side of the Lightroom plug-in and of the Mac check: installing
// the plug-in when the assistant's Lightroom step is shown, and whether this computer
// passed every check row.

#include <algorithm>

#include "Sakvel/Services/Dil.hpp"
#include "Sakvel/State/Uygulama.hpp"
#include "SakvelCore/Hata.hpp"

namespace sakvel {

void Uygulama::lightroomHazirla() {
    try {
        Lightroom::eklentiyiKur();
        setEklentiHatasi(std::nullopt);
    } catch (const std::exception& hata) {
        setEklentiHatasi(Dil::metin(QStringLiteral("Could not install the plug-in: "),
                                    QStringLiteral("Eklenti kurulamadı: ")) +
                         QString::fromStdString(hata.what()));
    }
    setEklentiAcik(Lightroom::eklentiAcik());
    // Coming back to the step never switches an active catalog silently: it is read again
    // by its id; only without one (or when its folder is gone) the newest list is taken.
    if (katalog_) {
        if (auto ayni = Lightroom::liste(katalog_->kimlik())) {
            setKatalog(ayni);
            return;
        }
    }
    setKatalog(Lightroom::sonListe());
}

bool Uygulama::macUygun() const {
    return !kontroller_.isEmpty() && std::all_of(kontroller_.begin(), kontroller_.end(),
                                                 [](const Kontrol& k) { return k.uygun; });
}

}  // namespace sakvel
