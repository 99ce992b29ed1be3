// The two watches of the start-up: the plug-in's photo lists, looked at every 60 seconds,
// and mounted volumes. Both prepare the scan again, and both are idle until setup has
// finished.
#include <sys/stat.h>

#include <QFile>

#include "Platform/System/System.hpp"
#include "Sakvel/Services/Lightroom.hpp"
#include "Sakvel/Services/SahipIpligi.hpp"
#include "Sakvel/State/UygulamaBaslangic.hpp"
#include "Sakvel/State/UygulamaTarama.hpp"

namespace sakvel {
namespace {

constexpr int kListeAraligi = 60'000;  // ms between two passes of the list watch

// Modification date of a file or folder; none (the distant past) when it cannot be read.
std::optional<QDateTime> degisimTarihi(const QString& yol) {
    struct stat st {};
    if (::stat(QFile::encodeName(yol).constData(), &st) != 0) return std::nullopt;
    const qint64 ms = static_cast<qint64>(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1000000;
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC);
}

}  // namespace

void Uygulama::listeyiIzle() {
    QTimer& saat = baslangic_->listeSaati;
    saat.setSingleShot(true);
    saat.setInterval(kListeAraligi);
    QObject::connect(&saat, &QTimer::timeout, this,
                     [this] { listeyiDenetle([this] { baslangic_->listeSaati.start(); }); });
    saat.start();
}

void Uygulama::listeyiDenetle(std::function<void()> bitti) {
    const auto son = [&bitti] {
        if (bitti) bitti();
    };
    if (!kurulumBitti()) return son();
    const QList<Lightroom::Katalog> listeler = Lightroom::tumListeler();
    if (listeler.isEmpty()) return son();
    // The newest list; on equal dates the one listed first.
    const Lightroom::Katalog* yeni = &listeler.first();
    for (const Lightroom::Katalog& k : listeler) {
        if (k.tarih > yeni->tarih) yeni = &k;
    }
    const std::optional<QDateTime>& hazirlik = taramaGrubu_->listeTarihi;
    if (!hazirlik) return son();
    const TaramaDurumu::Tur tur = tarama().tur();

    // Lightroom opened another catalog after the last preparation.
    if (katalog() && katalog()->kimlik() != yeni->kimlik() && yeni->tarih > *hazirlik) {
        if (tur == TaramaDurumu::Tur::suruyor) return son();
        // The pass ends when the catalog has been handled (a question may wait for the user).
        return yeniKatalog(*yeni, std::move(bitti));
    }

    // A switched-off catalog is left alone.
    if (katalogKapali(katalog() ? katalog()->kimlik() : yeni->kimlik())) return son();

    // The list or its previews changed after the last preparation.
    const std::optional<QDateTime> onizleme =
        degisimTarihi(yeni->klasor + QStringLiteral("/onizleme"));
    if ((yeni->tarih > *hazirlik || (onizleme && *onizleme > *hazirlik)) &&
        tur != TaramaDurumu::Tur::suruyor && tur != TaramaDurumu::Tur::hazirlaniyor) {
        baslangic_->hazirlan();
    }
    son();
}

void Uygulama::diskleriIzle() {
    SahipIpligi ana(this);
    Uygulama* u = this;
    baslangic_->diskIzleme = platform::system().watchMounts([ana, u](const std::string& ad) {
        const QString disk = QString::fromStdString(ad);
        ana.gonder([u, disk] { u->diskTakildi(disk); });
    });
}

void Uygulama::diskTakildi(const QString& ad) {
    if (!kurulumBitti() || ad.isEmpty()) return;
    if (bekleyenDiskler().count(ad) == 0) return;
    if (aktifKatalogKapali()) return;
    if (tarama().tur() == TaramaDurumu::Tur::suruyor) return;
    baslangic_->hazirlan();
}

}  // namespace sakvel
