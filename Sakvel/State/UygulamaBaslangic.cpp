// The start-up: the setup step, the request server, the plug-in's language file, its
// version and its menu titles.
#include "Sakvel/State/UygulamaBaslangic.hpp"

#include "Sakvel/Services/Dil.hpp"
#include "Sakvel/Services/Lightroom.hpp"
#include "Sakvel/Services/SahipIpligi.hpp"

namespace sakvel {

void Uygulama::baslat() {
    if (kurulumBitti()) setAdim(6);
    sunucuyuBaslat();
    Dil::eklentiyeBildir();
    Lightroom::eklentiyiGuncelle();
    Lightroom::menuDiliniAyarla();
}

void Uygulama::sunucuyuBaslat() {
    // The handler holds the object weakly: a request that finds it gone gets the
    // quitting reply. `u` is only used on the main thread, while the object lives.
    SahipIpligi ana(this);
    Uygulama* u = this;
    auto sunucu = std::make_unique<Sunucu>([ana, u](const QString& yol, const QJsonObject& govde,
                                                    const Sunucu::Yanitla& yanitla) {
        const bool gitti = !ana.gonder([u, yol, govde, yanitla] { u->istek(yol, govde, yanitla); });
        if (gitti) {
            yanitla({{QStringLiteral("hata"), Dil::metin(QStringLiteral("Sakvel is quitting"),
                                                         QStringLiteral("Sakvel kapanıyor"))}});
        }
    });
    try {
        sunucu->baslat();
        baslangic_->sunucu = std::move(sunucu);
    } catch (const std::exception& e) {
        setTaramaHatasi(Dil::metin(QStringLiteral("Could not start the search service: "),
                                   QStringLiteral("Arama sunucusu açılamadı: ")) +
                        QString::fromStdString(e.what()));
    }
}

void Uygulama::metniOnYukle() {}

}  // namespace sakvel
