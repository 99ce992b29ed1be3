// The storage folder: its choice, its move and the name of the disk that holds it.
//
// A move takes "modeller" and "kataloglar" to the chosen folder. With the default storage
// folder on either side, "kataloglar" is also the plug-in's folder of catalog folders, so
// only the index files of each catalog move; the plug-in's lists, summaries and previews
// stay where the plug-in writes them. Nothing moves when a name it needs is taken. Across
// file systems every item is copied under a temporary name, renamed into place, and only
// then removed at the source, so a failure midway leaves the source whole.
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QTimer>
#include <filesystem>
#include <regex>

#include "Platform/System/System.hpp"
#include "Sakvel/Services/Destek.hpp"
#include "Sakvel/Services/Dil.hpp"
#include "Sakvel/Services/DosyaHatasi.hpp"
#include "Sakvel/Services/SahipIpligi.hpp"
#include "Sakvel/State/HataMetni.hpp"
#include "Sakvel/State/UygulamaTarama.hpp"
#include "SakvelCore/Hata.hpp"

namespace sakvel {
namespace {

namespace fs = std::filesystem;

fs::path yolu(const QString& s) {
    return fs::path(s.toStdString());
}

// The path with every link resolved, also when its end does not exist yet.
fs::path kanonik(const QString& yol) {
    std::error_code ec;
    fs::path p = fs::weakly_canonical(fs::absolute(yolu(yol), ec), ec);
    if (ec) p = yolu(QDir::cleanPath(QDir(yol).absolutePath()));
    p = p.lexically_normal();
    if (p.has_filename() || p == p.root_path()) return p;
    return p.parent_path();  // no trailing separator
}

bool icinde(const fs::path& ic, const fs::path& dis) {
    const auto [a, b] = std::mismatch(dis.begin(), dis.end(), ic.begin(), ic.end());
    return a == dis.end() && b != ic.end();
}

// A failed step on an item, in the application's words with the system's description.
[[noreturn]] void dosyaHatasi(const fs::path& oge, const std::error_code& ec) {
    throw DosyaHatasi::hata(oge, ec);
}

[[noreturn]] void adAlinmis(const fs::path& oge) {
    const QString ad = QString::fromStdString(oge.filename().string());
    throw Hata("Dosya", EEXIST,
               Dil::metin(QStringLiteral("\u201c%1\u201d could not be moved because an item with "
                                         "the same name already exists there."),
                          QStringLiteral("\u201c%1\u201d taşınamadı; orada aynı adlı bir öğe "
                                         "zaten var."))
                   .arg(ad)
                   .toStdString());
}

// A catalog's index files: its stores and their SQLite companions.
bool dizinDosyasiMi(const fs::path& dosya) {
    static const std::regex ad(R"(dizin(-[^/]+)?\.sqlite(-wal|-shm|-journal)?)");
    return std::regex_match(dosya.filename().string(), ad);
}

// Moves one item; across file systems by copying under a temporary name first.
void ogeyiTasi(const fs::path& kaynak, const fs::path& hedef) {
    std::error_code ec;
    fs::rename(kaynak, hedef, ec);
    if (!ec) return;
    if (ec != std::errc::cross_device_link) dosyaHatasi(kaynak, ec);
    const fs::path gecici = hedef.parent_path() / ("." + hedef.filename().string() + ".tasiniyor");
    fs::remove_all(gecici, ec);
    fs::copy(kaynak, gecici, fs::copy_options::recursive | fs::copy_options::copy_symlinks, ec);
    if (!ec) fs::rename(gecici, hedef, ec);
    if (ec) {
        std::error_code yok;
        fs::remove_all(gecici, yok);
        dosyaHatasi(kaynak, ec);
    }
    fs::remove_all(kaynak, ec);
}

// Moves the index files of every catalog folder under `kaynak` into the same catalog
// folders under `hedef`, all or none; `bosalt`: then removes the catalog folders (and
// `kaynak`) left empty.
void dizinleriTasi(const fs::path& kaynak, const fs::path& hedef, bool bosalt) {
    std::vector<fs::path> dosyalar;  // relative to kaynak
    std::error_code ec;
    for (fs::directory_iterator k(kaynak, ec), son; !ec && k != son; k.increment(ec)) {
        if (!k->is_directory()) continue;
        std::error_code ic;
        for (fs::directory_iterator d(k->path(), ic), bitti; !ic && d != bitti; d.increment(ic))
            if (d->is_regular_file() && dizinDosyasiMi(d->path()))
                dosyalar.push_back(fs::relative(d->path(), kaynak));
    }
    for (const auto& d : dosyalar)
        if (fs::exists(hedef / d, ec)) adAlinmis(hedef / d);

    std::vector<fs::path> tasinan, kopyalanan;
    try {
        for (const auto& d : dosyalar) {
            fs::create_directories((hedef / d).parent_path(), ec);
            if (ec) dosyaHatasi((hedef / d).parent_path(), ec);
            fs::rename(kaynak / d, hedef / d, ec);
            if (!ec) {
                tasinan.push_back(d);
                continue;
            }
            if (ec != std::errc::cross_device_link) dosyaHatasi(kaynak / d, ec);
            const fs::path gecici =
                (hedef / d).parent_path() / ("." + d.filename().string() + ".tasiniyor");
            fs::copy_file(kaynak / d, gecici, fs::copy_options::overwrite_existing, ec);
            if (!ec) fs::rename(gecici, hedef / d, ec);
            if (ec) {
                std::error_code yok;
                fs::remove(gecici, yok);
                dosyaHatasi(kaynak / d, ec);
            }
            kopyalanan.push_back(d);
        }
    } catch (...) {
        // Back as it was: renamed files return, copies go.
        std::error_code yok;
        for (const auto& d : tasinan) fs::rename(hedef / d, kaynak / d, yok);
        for (const auto& d : kopyalanan) fs::remove(hedef / d, yok);
        throw;
    }
    for (const auto& d : kopyalanan) fs::remove(kaynak / d, ec);
    if (!bosalt) return;
    for (fs::directory_iterator k(kaynak, ec), son; !ec && k != son; k.increment(ec)) {
        std::error_code bos;
        if (k->is_directory() && fs::is_empty(k->path(), bos)) fs::remove(k->path(), bos);
    }
    if (fs::is_empty(kaynak, ec)) fs::remove(kaynak, ec);
}

// The move itself, on a background thread.
// `yalnizDizinler`: one side is the default folder; `eskiVarsayilan`: the old one is.
void tasi(const fs::path& eski, const fs::path& yeni, bool yalnizDizinler, bool eskiVarsayilan) {
    std::error_code ec;
    fs::create_directories(yeni, ec);
    if (ec) dosyaHatasi(yeni, ec);
    const fs::path modeller = "modeller";
    const fs::path kataloglar = "kataloglar";
    const bool modelVar = fs::exists(eski / modeller, ec);
    const bool katalogVar = fs::exists(eski / kataloglar, ec);
    // Nothing moves when a whole folder would land on an item of its name.
    if (modelVar && fs::exists(yeni / modeller, ec)) adAlinmis(yeni / modeller);
    if (katalogVar && !yalnizDizinler && fs::exists(yeni / kataloglar, ec))
        adAlinmis(yeni / kataloglar);
    if (modelVar) ogeyiTasi(eski / modeller, yeni / modeller);
    if (!katalogVar) return;
    try {
        if (yalnizDizinler)
            dizinleriTasi(eski / kataloglar, yeni / kataloglar, !eskiVarsayilan);
        else
            ogeyiTasi(eski / kataloglar, yeni / kataloglar);
    } catch (...) {
        // The models go back too, so the setting and the folders still agree.
        if (modelVar) {
            try {
                ogeyiTasi(yeni / modeller, eski / modeller);
            } catch (...) {
            }
        }
        throw;
    }
}

QString tasinamadi() {
    return Dil::metin(QStringLiteral("Could not move: "), QStringLiteral("Taşınamadı: "));
}

}  // namespace

void Uygulama::kayitYeriSec() {
    KlasorPaneli panel;
    panel.dugme =
        Dil::metin(QStringLiteral("Use this folder"), QStringLiteral("Bu klasörü kullan"));
    panel.mesaj = Dil::metin(
        QStringLiteral("Choose a folder for Sakvel's model and search index, or create a new one "
                       "(for example on an external SSD)."),
        QStringLiteral("Sakvel'in modeli ve arama dizinini koyacağı klasörü seçin ya da yeni bir "
                       "klasör oluşturun (ör. harici bir SSD'de)."));
    const auto secim = etkilesim_->klasorSec(panel);
    if (secim && !secim->isEmpty()) setKayitYeriYolu(*secim);
}

void Uygulama::kayitYeriniTasi() {
    KlasorPaneli panel;
    panel.dugme = Dil::metin(QStringLiteral("Move here"), QStringLiteral("Buraya taşı"));
    const auto secim = etkilesim_->klasorSec(panel);
    if (!secim || secim->isEmpty()) return;

    const QString yeni = *secim;
    const fs::path eskiYol = kanonik(kayitYeriYolu());
    const fs::path yeniYol = kanonik(yeni);
    if (eskiYol == yeniYol) return;
    if (icinde(yeniYol, eskiYol)) {
        setTasimaDurumu(
            tasinamadi() +
            Dil::metin(QStringLiteral("The chosen folder lies inside the storage folder."),
                       QStringLiteral("Seçilen klasör kayıt klasörünün içinde.")));
        return;
    }
    const fs::path varsayilan = kanonik(destekKlasoru());
    const bool eskiVarsayilan = eskiYol == varsayilan;
    const bool yalnizDizinler = eskiVarsayilan || yeniYol == varsayilan;

    duraklat(Dil::metin(QStringLiteral("Paused"), QStringLiteral("Duraklatıldı")));
    setTasiniyor(true);
    setTasimaDurumu(Dil::metin(QStringLiteral("Moving… Search is unavailable meanwhile."),
                               QStringLiteral("Taşınıyor… Bu sırada arama yapılamaz.")));
    // Nothing queued may start on the old store, and a running preparation's result is
    // dropped; starts and preparations asked for while `tasiniyor` is set are carried
    // out when the move ends.
    Tarama::tasimaBasladi(*this);
    tasimayiBaslat(eskiYol, yeniYol, yalnizDizinler, eskiVarsayilan, yeni);
}

void Uygulama::tasimayiBaslat(const std::filesystem::path& eskiYol,
                              const std::filesystem::path& yeniYol, bool yalnizDizinler,
                              bool eskiVarsayilan, const QString& yeni) {
    // The paused scan writes its photos in flight, and a preparation finishes, before a
    // store moves; then the engine objects let go of it.
    Tarama& t = *taramaGrubu_;
    if (t.calisan || t.hazirlikGorevde) {
        QPointer<Uygulama> zayif(this);
        QTimer::singleShot(
            20, this, [zayif, eskiYol, yeniYol, yalnizDizinler, eskiVarsayilan, yeni] {
                if (zayif)
                    zayif->tasimayiBaslat(eskiYol, yeniYol, yalnizDizinler, eskiVarsayilan, yeni);
            });
        return;
    }
    const bool hazirlanmisti = t.dizin && t.gModel;
    t.tarayici.reset();
    t.dizin.reset();
    t.gModel.reset();
    arkadaCalistir(
        this,
        [eskiYol, yeniYol, yalnizDizinler, eskiVarsayilan] {
            tasi(eskiYol, yeniYol, yalnizDizinler, eskiVarsayilan);
        },
        [this, yeni, hazirlanmisti](ArkaSonuc<void>& sonuc) {
            setTasiniyor(false);
            if (sonuc.hata) {
                setTasimaDurumu(tasinamadi() + hataMetni(sonuc.hata));
                // Everything is back in the old folder: the engine objects the move let
                // go of are made again there, so Resume works while the scan stays
                // paused. A preparation asked for meanwhile runs as asked instead.
                Tarama& g = *taramaGrubu_;
                const bool hazirlan = hazirlanmisti || g.hazirlikIstendi;
                if (hazirlan) {
                    g.duraklamaKorunacak = !g.hazirlikIstendi;
                    taramayaHazirlan();
                }
                Tarama::istenenleriYap(*this, hazirlan);
                return;
            }
            setKayitYeriYolu(yeni);
            setTasimaDurumu(Dil::metin(QStringLiteral("Moved."), QStringLiteral("Taşındı.")));
            metniOnYukle();
            taramayaHazirlan();
            Tarama::istenenleriYap(*this, true);
        });
}

QString Uygulama::kayitYeriAdi() const {
    // The folder that holds the storage folder, which itself need not exist yet.
    const QString ust = QFileInfo(kayitYeriYolu()).absolutePath();
    const auto disk = platform::system().volumeOf(yolu(ust));
    if (disk && disk->internal == false) {
        const QString ad =
            disk->name && !disk->name->empty()
                ? QString::fromStdString(*disk->name)
                : Dil::metin(QStringLiteral("External disk"), QStringLiteral("Harici disk"));
        return ad + QLatin1Char(' ') +
               Dil::metin(QStringLiteral("(external)"), QStringLiteral("(harici)"));
    }
    return Dil::metin(QStringLiteral("This Mac"), QStringLiteral("Bu Mac"));
}

}  // namespace sakvel
