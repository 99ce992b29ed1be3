// Maintenance on the state object.
#include "Sakvel/State/UygulamaBakim.hpp"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QPointer>

#include "Sakvel/Services/Dil.hpp"
#include "Sakvel/Services/Lightroom.hpp"
#include "Sakvel/Services/Sistem.hpp"
#include "Sakvel/State/ModelArsivleri.hpp"

namespace sakvel::Bakim {
// Reads every fact at call time, so two calls can differ; nothing here is cached on the object.
Rapor raporBilgisi(const Uygulama& u) {
    auto& sistem = platform::system();
    Rapor r;
    r.zaman = Bakim::simdi();
    if (auto surum = sistem.appVersion()) r.surum = QString::fromStdString(*surum);
    r.sistem = sistem.osVersion();
    r.islemci = Sistem::sysctl(QStringLiteral("machdep.cpu.brand_string"));
    r.bellek = sistem.physicalMemory();
    r.lightroom = Sistem::lrcSurumu();
    r.eklentiAcik = Lightroom::eklentiAcik();
    r.dil = Dil::kod();
    r.model = u.model();
    const QDir modelKlasoru(u.modelKlasoru());
    // Each model part is paired with whether its file exists in the model folder, in the order
    // `modelParcalari()` gives them.
    for (const QString& parca : Uygulama::modelParcalari())
        r.modelDosyalari.emplace_back(parca, QFileInfo::exists(modelKlasoru.filePath(parca)));
    r.kayitYeriAdi = u.kayitYeriAdi();
    r.bosGB = Sistem::bosAlanGB(u.kayitYeriYolu());
    r.kurulumBitti = u.kurulumBitti();
    r.ilkTaramaBitti = u.ilkTaramaBitti();
    r.tarama = u.tarama().metin();
    if (u.ilerleme()) r.hiz = u.ilerleme()->hiz;
    r.katalogSayisi = girdiSayisi(QDir(u.kayitYeriYolu()).filePath(QStringLiteral("kataloglar")));
    if (u.katalog()) r.katalog = u.katalog()->ozet;
    // The counts as the scan window shows them: the progress record's while there is one
    // (a scan running, paused or finished), else the last preparation's; none when the
    // active catalog's counts are not known.
    r.taranmis = u.ilerleme() ? std::optional<qint64>(u.ilerleme()->biten) : u.taranmisSayisi();
    // The pending-volume total is only filled in when the scanned count is known, so both stay
    // empty together.
    if (r.taranmis)
        r.bekleyenDisk = bekleyenToplami(u.bekleyenDiskler(), u.sorunlular(), u.ilerleme());
    r.sorunlular = u.sorunlular();
    r.sonHata = u.taramaHatasi();
    return r;
}

void taniRaporu(Uygulama& u) {
    // The facts are read before the status is cleared, and the cleared status marks a report in
    // progress until the callback sets its message.
    const Rapor r = raporBilgisi(u);
    u.setRaporDurumu(std::nullopt);
    raporuGonder(raporMetni(r), raporDosyasi(r.zaman),
                 [bekci = QPointer<Uygulama>(&u)](const RaporSonucu& sonuc) {
                     if (bekci) bekci->setRaporDurumu(raporMesaji(sonuc));
                 });
}

void guncellemeyiDenetle(Uygulama& u, std::chrono::milliseconds sure) {
    // The "Checking…" text is set before the check starts, so it is already showing however soon
    // the answer comes.
    u.setGuncelleme(Dil::metin(QStringLiteral("Checking…"), QStringLiteral("Denetleniyor…")));
    guncellemeDenetle(
        sunucuAdresi(modelSunucusu()), &u, [&u](const QString& mesaj) { u.setGuncelleme(mesaj); },
        sure);
}

void herSeyiKaldir(Uygulama& u, std::function<void()> cik) {
    Bakim::herSeyiKaldir(
        u.etkilesim(), u.kayitYeriYolu(),
        [&u] { u.duraklat(Dil::metin(QStringLiteral("Paused"), QStringLiteral("Duraklatıldı"))); },
        cik ? cik : [] { QCoreApplication::quit(); });
}

}  // namespace sakvel::Bakim
