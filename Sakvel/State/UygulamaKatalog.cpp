// Catalog decisions and catalog changes. The decisions live in one text setting: entries
// "<id>=1" (scan) or "<id>=0" (do not scan) separated by ";", the first entry of an id
// counting. A newly opened catalog whose photos are mostly indexed under another id is
// a moved catalog and takes that index; any other one is scanned, left alone or asked
// about by its decision.
#include "Sakvel/State/UygulamaKatalog.hpp"

#include "Sakvel/State/UygulamaBaslangic.hpp"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <filesystem>
#include <string>
#include <unordered_set>
#include <vector>

#include "Sakvel/Services/Bicim.hpp"
#include "Sakvel/Services/Dil.hpp"
#include "Sakvel/Services/SahipIpligi.hpp"
#include "SakvelCore/Dizin.hpp"
#include "SakvelCore/Liste.hpp"

namespace sakvel {
namespace {

namespace fs = std::filesystem;

// An id that can stand in the setting without changing other entries.
bool saklanabilir(const QString& kimlik) {
    // Ids with ";" would split into several entries, and ids with "=" could make another id's
    // entry start with this id's "<id>=" prefix; such ids, and the empty id, are never written to
    // or read from the setting.
    return !kimlik.isEmpty() && !kimlik.contains(u';') && !kimlik.contains(u'=');
}

QStringList parcalar(const QString& kararlar) {
    // Skipping empty parts lets a leading, trailing or doubled ";" pass without producing an empty
    // entry.
    return kararlar.split(u';', Qt::SkipEmptyParts);
}

QString duraklatildi() {
    return Dil::metin(QStringLiteral("Paused"), QStringLiteral("Duraklatıldı"));
}

fs::path yerelYol(const QString& yol) {
    return fs::path(QFile::encodeName(yol).toStdString());
}

}  // namespace

std::optional<bool> Uygulama::katalogKarari(const QString& kimlik) const {
    if (!saklanabilir(kimlik)) return std::nullopt;
    const QString bas = kimlik + QLatin1Char('=');
    // Only the first entry with the "<id>=" prefix decides. It counts as scan only when it ends in
    // "=1", so a hand-edited "x=" or "x=2" reads as do not scan.
    for (const QString& parca : parcalar(katalogKararlari())) {
        if (parca.startsWith(bas)) return parca.endsWith(QLatin1String("=1"));
    }
    return std::nullopt;
}

bool Uygulama::katalogKapali(const QString& kimlik) const {
    // An id with no decision (nullopt) is not switched off; only an explicit "=0" entry is.
    return katalogKarari(kimlik) == std::optional<bool>(false);
}

bool Uygulama::aktifKatalogKapali() const {
    return katalog() && katalogKapali(katalog()->kimlik());
}

bool Uygulama::katalogTaraniyor(const QString& kimlik) const {
    // Without a stored decision, only the active catalog counts as scanned.
    if (const std::optional<bool> karar = katalogKarari(kimlik)) return *karar;
    return katalog() && katalog()->kimlik() == kimlik;
}

void Uygulama::katalogTaramasiniDegistir(const Lightroom::Katalog& k) {
    const QString kimlik = k.kimlik();
    const bool acikti = katalogTaraniyor(kimlik);
    if (saklanabilir(kimlik)) {
        QStringList kalan;
        const QString bas = kimlik + QLatin1Char('=');
        for (const QString& parca : parcalar(katalogKararlari())) {
            // Every entry of this id is dropped and the flipped value is appended at the end. For
            // example, "a=1;b=0;" toggled for b becomes "a=1;b=1;". With nothing left, the result
            // starts with ";b=1;", which `parcalar` skips over.
            if (!parca.startsWith(bas)) kalan.append(parca);
        }
        setKatalogKararlari(kalan.join(u';') + QLatin1Char(';') + bas +
                            (acikti ? QLatin1Char('0') : QLatin1Char('1')) + QLatin1Char(';'));
    }
    // An id that cannot be stored still switches for this run; only the setting stays unchanged.
    if (!acikti) {
        // One scan at a time: a scan of another catalog is paused before this one is prepared.
        if (tarama().tur() == TaramaDurumu::Tur::suruyor && katalog() &&
            katalog()->kimlik() != kimlik) {
            duraklat(duraklatildi());
        }
        setKatalog(k);
        baslangic_->hazirlan();
    } else if (katalog() && katalog()->kimlik() == kimlik) {
        kapaliKatalogDuraklat(duraklatildi());
    }
}

void Uygulama::yeniKatalog(const Lightroom::Katalog& k, std::function<void()> bitti) {
    const QString kimlik = k.kimlik();
    // A catalog already being handled is not asked about twice. `bitti` still runs at once, so the
    // list watch rearms its timer.
    if (kataloglar_->isleniyor.contains(kimlik)) {
        if (bitti) bitti();
        return;
    }
    kataloglar_->isleniyor.insert(kimlik);
    tasinmisKatalog(k, [this, k, kimlik, bitti](std::optional<QString> eski) {
        // `k` here is the callback's own captured copy, which lives as long as this call.
        const auto tara = [this, &k] {
            setKatalog(k);
            baslangic_->hazirlan();
        };
        if (eski) {
            // The old index folder takes the new id's name; a failure (an item of that
            // name exists, say) leaves a fresh index to be made.
            const QString kok = QDir(kayitYeriYolu()).filePath(QStringLiteral("kataloglar"));
            // The result of the rename is ignored. The scan is prepared either way, and on failure
            // it builds a new index under the new id.
            QDir().rename(kok + QLatin1Char('/') + *eski, kok + QLatin1Char('/') + kimlik);
            tara();
        } else if (const std::optional<bool> karar = katalogKarari(kimlik)) {
            if (*karar) tara();
        } else if (const auto bilinen = kataloglar_->oturumKararlari.find(kimlik);
                   bilinen != kataloglar_->oturumKararlari.end()) {
            if (bilinen->second) tara();
        } else {
            const QString dosyaAdi = QFileInfo(k.ozet.katalog).fileName();
            Uyari uyari;
            uyari.mesaj =
                Dil::metin(QStringLiteral("New catalog: "), QStringLiteral("Yeni katalog: ")) +
                dosyaAdi;
            uyari.bilgi = Dil::metin(
                QStringLiteral("You opened another catalog in Lightroom (") + sayi(k.ozet.asil) +
                    QStringLiteral(" photos). Should Sakvel scan this catalog too? Each scanned "
                                   "catalog is searched separately; you can change this later."),
                QStringLiteral("Lightroom'da başka bir katalog açtınız (") + sayi(k.ozet.asil) +
                    QStringLiteral(" kare). Sakvel bu kataloğu da tarasın mı? Taranan kataloglar "
                                   "ayrı ayrı aranır; bu tercihi sonra değiştirebilirsiniz."));
            uyari.dugmeler = {Dil::metin(QStringLiteral("Yes, scan"), QStringLiteral("Evet, tara")),
                              Dil::metin(QStringLiteral("No"), QStringLiteral("Hayır"))};
            etkilesim_->oneGetir();
            // Only the first button, "Yes, scan", counts as yes. Any other result is taken as no
            // and stored as "=0".
            const bool evet = etkilesim_->uyar(uyari) == 0;
            if (saklanabilir(kimlik)) {
                QString kararlar = katalogKararlari();
                // A value edited by hand may lack the final ";": the new entry still
                // stands on its own.
                if (!kararlar.isEmpty() && !kararlar.endsWith(u';')) kararlar += QLatin1Char(';');
                setKatalogKararlari(kararlar + kimlik + QLatin1Char('=') +
                                    (evet ? QLatin1Char('1') : QLatin1Char('0')) +
                                    QLatin1Char(';'));
            } else {
                kataloglar_->oturumKararlari[kimlik] = evet;
            }
            if (evet) tara();
        }
        // The id leaves the set only after the question has been answered, so a watch pass in the
        // meantime returns early.
        kataloglar_->isleniyor.remove(kimlik);
        if (bitti) bitti();
    });
}

void Uygulama::tasinmisKatalog(const Lightroom::Katalog& k,
                               std::function<void(std::optional<QString>)> sonra) {
    const QString kimlik = k.kimlik();
    const QString liste = k.klasor + QStringLiteral("/liste.jsonl");
    const QString kok = QDir(kayitYeriYolu()).filePath(QStringLiteral("kataloglar"));
    // Every value the background work needs is copied here, so the work touches no member of this
    // object. Each candidate folder is checked for the same index file name.
    const QString dizinAdi = QFileInfo(dizinDosyasi(kimlik)).fileName();
    const std::string modelKimlik = modelKimligi().toStdString();
    arkadaCalistir(
        this,
        [kimlik, liste, kok, dizinAdi, modelKimlik]() -> std::optional<QString> {
            // The sample: the ids of the first 500 photos in file order.
            std::vector<std::string> ornek;
            try {
                // The whole list is read, but only the first 500 ids are kept. A list that cannot
                // be read means no moved catalog.
                const std::vector<Kare> kareler = Liste::oku(yerelYol(liste));
                for (const Kare& kare : kareler) {
                    if (ornek.size() == 500) break;
                    ornek.push_back(kare.uuid);
                }
            } catch (...) {
                return std::nullopt;
            }
            // An empty list cannot match any index, so the catalog counts as new.
            if (ornek.empty()) return std::nullopt;
            QDir klasor(kok);
            if (!klasor.exists()) return std::nullopt;
            const QStringList adlar = klasor.entryList(
                QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                QDir::Unsorted);
            // The folders are not sorted, so when several would qualify, the one the system lists
            // first wins.
            for (const QString& ad : adlar) {
                // The catalog's own folder is skipped: it cannot be its own old index.
                if (ad == kimlik) continue;
                const QString dosya = kok + QLatin1Char('/') + ad + QLatin1Char('/') + dizinAdi;
                if (!QFileInfo::exists(dosya)) continue;
                std::size_t bulunan = 0;
                try {
                    // Any exception while opening this index or reading its ids only skips this
                    // folder.
                    const Dizin dizin(yerelYol(dosya), modelKimlik);
                    const std::unordered_set<std::string> kayitli = dizin.kimlikler();
                    for (const std::string& uuid : ornek) bulunan += kayitli.count(uuid);
                } catch (...) {
                    continue;
                }
                // The match needs at least 90% of the sample, compared in integers. With 500
                // sampled ids, 450 must be found; with 7, 63/10 rounds up so all 7 must be.
                if (bulunan * 10 >= ornek.size() * 9) return ad;
            }
            return std::nullopt;
        },
        [sonra](ArkaSonuc<std::optional<QString>>& s) { sonra(s.hata ? std::nullopt : *s.deger); });
}

}  // namespace sakvel
