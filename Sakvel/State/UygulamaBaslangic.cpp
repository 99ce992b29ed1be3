// The start-up: the setup step and the model check, the request server, the list watch,
// the plug-in's language file, version and menu titles, the text encoder's preload and
// the volume watch, in this order.
#include "Sakvel/State/UygulamaBaslangic.hpp"

#include <QDir>
#include <QFileInfo>

#include "Sakvel/Services/Dil.hpp"
#include "Sakvel/Services/Lightroom.hpp"
#include "Sakvel/Services/SahipIpligi.hpp"
#include "Sakvel/State/HataMetni.hpp"
#include "Sakvel/State/UygulamaIstek.hpp"

namespace sakvel {
namespace {

// One request's reply: when it is dropped unanswered (the state object went away before
// or while answering), the plug-in hears that Sakvel is quitting.
class Yanitci {
public:
    explicit Yanitci(Sunucu::Yanitla yanitla)
        : yanitla_(std::move(yanitla)),
          kapaniyor_(Dil::metin(QStringLiteral("Sakvel is quitting"),
                                QStringLiteral("Sakvel kapanıyor"))) {}
    ~Yanitci() { yanitla_({{QStringLiteral("hata"), kapaniyor_}}); }
    Yanitci(const Yanitci&) = delete;
    Yanitci& operator=(const Yanitci&) = delete;

    // The first reply counts; the farewell above is then ignored.
    void operator()(const QJsonObject& yanit) const { yanitla_(yanit); }

private:
    Sunucu::Yanitla yanitla_;
    QString kapaniyor_;
};

}  // namespace

void Uygulama::baslat() {
    if (kurulumBitti()) {
        setAdim(6);
        // The model check: downloads and prepares the model again when a file is missing.
        modeliIndir();
    }
    sunucuyuBaslat();
    listeyiIzle();
    Dil::eklentiyeBildir();
    Lightroom::eklentiyiGuncelle();
    Lightroom::menuDiliniAyarla();
    metniOnYukle();
    diskleriIzle();
}

void Uygulama::sunucuyuBaslat() {
    // The handler holds the object weakly. `u` is only used on the main thread, while
    // the object lives. It runs on the server's thread, or in its background work for a
    // large body: the request's fields are taken out there, and only they reach the main
    // thread.
    SahipIpligi ana(this);
    Uygulama* u = this;
    auto sunucu = std::make_unique<Sunucu>(
        [ana, u](const QString& yol, QJsonObject govde, const Sunucu::Yanitla& yanitla) {
            std::shared_ptr<const EklentiIstegi> icerik;
            try {
                icerik = istegiAyir(yol, govde);
            } catch (...) {
                yanitla({{QStringLiteral("hata"), hataMetni(std::current_exception())}});
                return;
            }
            // The body goes here, before the main thread takes the request up, so that its
            // freeing never holds up what the main thread then asks of the system.
            govde = QJsonObject();
            auto yanitci = std::make_shared<Yanitci>(yanitla);
            Sunucu::Yanitla ilet = [yanitci](const QJsonObject& yanit) { (*yanitci)(yanit); };
            ana.gonder([u, icerik = std::move(icerik), ilet]() mutable {
                u->istek(std::move(icerik), std::move(ilet));
            });
        });
    try {
        sunucu->baslat();
        baslangic_->sunucu = std::move(sunucu);
    } catch (const std::exception& e) {
        setTaramaHatasi(Dil::metin(QStringLiteral("Could not start the search service: "),
                                   QStringLiteral("Arama sunucusu açılamadı: ")) +
                        QString::fromUtf8(e.what()));
    }
}

void Uygulama::metniOnYukle() {
    const Istek& d = *istek_;
    const QString klasor =
        QDir(kayitYeriYolu()).filePath(QStringLiteral("modeller/") + aramaModeliKimligi());
    if (d.metinModeli && d.metinKlasoru == klasor) return;
    if (!QFileInfo::exists(klasor + QStringLiteral("/metin.mlpackage"))) return;
    // A failure is dropped: the first text search tries again.
    metinModeliniYukle([](ArkaSonuc<std::shared_ptr<const MetinModeli>>&) {});
}

}  // namespace sakvel
