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
    setKatalog(Lightroom::sonListe());
}

bool Uygulama::macUygun() const {
    return !kontroller_.isEmpty() && std::all_of(kontroller_.begin(), kontroller_.end(),
                                                 [](const Kontrol& k) { return k.uygun; });
}

}  // namespace sakvel
