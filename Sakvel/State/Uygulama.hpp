#pragma once
// The application's one state object. It holds the persisted settings (read from and
// written to the user's settings at each access), the published state every window
// draws from (Qt properties with change signals; views keep no copies), the engine
// objects of the active catalog, the local request server and the caches of the
// plug-in's requests.
//
// Threads: the object belongs to the main thread; its constructor, every operation,
// every published write and every settings access run there. Background work takes
// copies of what it needs and hands its results back through `SahipIpligi` /
// `arkadaCalistir`.
//
// Layout: the settings and the published properties are each declared once, in the two
// tables below, which yield the Qt property, the getter, the setter, the change signal
// and (for settings) the key and default. Every operation group lives in its own
// `Uygulama<Group>.cpp`; a group's private fields are one struct declared here and
// defined in `Uygulama<Group>.hpp` beside it. A write that does not change a value
// notifies nobody, so a repeated progress value redraws nothing.

#include <QDateTime>
#include <QJsonObject>
#include <QObject>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "Platform/System/System.hpp"
#include "Sakvel/Services/Etkilesim.hpp"
#include "Sakvel/Services/Lightroom.hpp"
#include "Sakvel/Services/Sistem.hpp"
#include "Sakvel/Services/Sunucu.hpp"
#include "Sakvel/Services/Destek.hpp"
#include "Sakvel/Services/SahipIpligi.hpp"
#include "Sakvel/State/TaramaDurumu.hpp"
#include "SakvelCore/Dizin.hpp"
#include "SakvelCore/Kare.hpp"
#include "SakvelCore/Tarayici.hpp"

namespace sakvel {

class AramaDizini;
class MetinModeli;
struct EklentiIstegi;

// Appearance of the windows; none means following the system.
enum class RenkSemasi { acik, koyu };

// Volume name to the number of photos waiting for it.
using DiskSayilari = std::map<QString, std::int64_t>;
// The store's rows that are not done.
using SorunluListesi = std::vector<Dizin::Sorunlu>;

// Photos waiting for a disk as the scan window and the diagnostic report count them, each
// once: those the disk counts hold, plus those the run of `p` found waiting that the store
// did not already record as waiting (a resumed scan meets the photos an earlier scan of
// the same preparation stored as waiting again, and `diskler` already counts them).
std::int64_t bekleyenToplami(const DiskSayilari& diskler, const SorunluListesi& sorunlular,
                             const std::optional<Tarayici::Ilerleme>& p);

// The settings: type, property, setter, key in the user's settings, default. Reading
// returns the stored value, or the default when the key holds nothing (or a value of
// another type); writing stores the value at once. The default of "dil" is the language
// code at the moment the object was made.
#define SAKVEL_AYARLAR(X)                                                                      \
    X(bool, kurulumBitti, setKurulumBitti, "kurulumBitti", false)                             \
    X(QString, kayitYeriYolu, setKayitYeriYolu, "kayitYeri", destekKlasoru())                 \
    X(QString, model, setModel, "model", QStringLiteral("iyi"))                               \
    X(bool, uykuEngelle, setUykuEngelle, "uykuEngelle", true)                                 \
    X(bool, pildeDuraklat, setPildeDuraklat, "pildeDuraklat", true)                           \
    X(bool, taramaSuruyordu, setTaramaSuruyordu, "taramaSuruyordu", false)                    \
    X(bool, ilkTaramaBitti, setIlkTaramaBitti, "ilkTaramaBitti", false)                       \
    X(QString, dil, setDil, "dil", dilVarsayilani_)                                           \
    X(QString, aktifKatalog, setAktifKatalog, "aktifKatalog", QString())                      \
    X(QString, katalogKararlari, setKatalogKararlari, "katalogKararlari", QString())          \
    X(QString, gorunum, setGorunum, "gorunum", QStringLiteral("sistem"))                      \
    X(bool, otomatikTara, setOtomatikTara, "otomatikTara", true)                              \
    X(QString, aramaModeli, setAramaModeli, "aramaModeli", QString())

// The published state: type, property, setter. The first table's setters are public (the
// windows write these values too), the second's belong to the object's own operations.
// The counts (`taranacak`, `taranmisSayisi`, `tahminiSaniye`, `ilerleme`, `bekleyenDiskler`,
// `sorunlular`) are those of the catalog `katalog` names, or unknown (none, or empty): a
// catalog whose counts were never read since the launch, or never since it became the
// active one, has none (UygulamaTarama.cpp).
#define SAKVEL_YAYINLAR_ACIK(X)                                \
    X(std::optional<QString>, guncelleme, setGuncelleme)       \
    X(std::optional<QString>, raporDurumu, setRaporDurumu)     \
    X(int, adim, setAdim)                                      \
    X(QList<sakvel::Kontrol>, kontroller, setKontroller)       \
    X(std::optional<sakvel::Lightroom::Katalog>, katalog, setKatalog) \
    X(bool, eklentiAcik, setEklentiAcik)                       \
    X(std::optional<QString>, taramaHatasi, setTaramaHatasi)   \
    X(bool, sorunlarAcik, setSorunlarAcik)

#define SAKVEL_YAYINLAR_OZEL(X)                                        \
    X(bool, tasiniyor, setTasiniyor)                                   \
    X(std::optional<QString>, tasimaDurumu, setTasimaDurumu)           \
    X(std::optional<QString>, eklentiHatasi, setEklentiHatasi)         \
    X(double, indirme, setIndirme)                                     \
    X(bool, modelHazir, setModelHazir)                                 \
    X(std::optional<QString>, modelHatasi, setModelHatasi)             \
    X(sakvel::TaramaDurumu, tarama, setTarama)                         \
    X(std::optional<sakvel::HazirlikBeklemesi>, hazirlikBeklemesi, setHazirlikBeklemesi) \
    X(std::optional<sakvel::Tarayici::Ilerleme>, ilerleme, setIlerleme) \
    X(std::optional<double>, tahminiSaniye, setTahminiSaniye)          \
    X(std::optional<qint64>, taranacak, setTaranacak)                  \
    X(std::optional<qint64>, taranmisSayisi, setTaranmisSayisi)        \
    X(sakvel::DiskSayilari, bekleyenDiskler, setBekleyenDiskler)       \
    X(sakvel::SorunluListesi, sorunlular, setSorunlular)

class Uygulama : public QObject {
    Q_OBJECT

#define SAKVEL_AYAR_OZELLIGI(tip, ad, yaz, anahtar, varsayilan) \
    Q_PROPERTY(tip ad READ ad WRITE yaz NOTIFY ad##Degisti)
#define SAKVEL_YAYIN_OZELLIGI_ACIK(tip, ad, yaz) Q_PROPERTY(tip ad READ ad WRITE yaz NOTIFY ad##Degisti)
#define SAKVEL_YAYIN_OZELLIGI_OZEL(tip, ad, yaz) Q_PROPERTY(tip ad READ ad NOTIFY ad##Degisti)
    SAKVEL_AYARLAR(SAKVEL_AYAR_OZELLIGI)
    SAKVEL_YAYINLAR_ACIK(SAKVEL_YAYIN_OZELLIGI_ACIK)
    SAKVEL_YAYINLAR_OZEL(SAKVEL_YAYIN_OZELLIGI_OZEL)

public:
    // Reads nothing but the language default; starts nothing (see `baslat`). Alerts and
    // folder panels go through `etkilesim`; without one, nothing is ever confirmed or
    // chosen (a process without a screen).
    explicit Uygulama(std::shared_ptr<Etkilesim> etkilesim = nullptr, QObject* ebeveyn = nullptr);
    ~Uygulama() override;

    // The start-up: restores the setup step, starts the request server, writes the
    // plug-in's language file and brings the plug-in and its menu titles up to date.
    // Called once, right after construction.
    void baslat();

    Etkilesim& etkilesim() const { return *etkilesim_; }

    // --- Settings and published state -------------------------------------------
#define SAKVEL_AYAR_UYELERI(tip, ad, yaz, anahtar, varsayilan) \
    tip ad() const;                                          \
    void yaz(const tip& deger);
#define SAKVEL_YAYIN_OKUYUCU(tip, ad, yaz) \
    const tip& ad() const { return ad##_; }
#define SAKVEL_YAYIN_YAZICI(tip, ad, yaz) void yaz(const tip& deger);
    SAKVEL_AYARLAR(SAKVEL_AYAR_UYELERI)
    SAKVEL_YAYINLAR_ACIK(SAKVEL_YAYIN_OKUYUCU)
    SAKVEL_YAYINLAR_OZEL(SAKVEL_YAYIN_OKUYUCU)
    // Written by the windows as well as by the object.
    SAKVEL_YAYINLAR_ACIK(SAKVEL_YAYIN_YAZICI)

    // --- Models, folders, names ----------------------------------------------
    // "base" when `model` is exactly "hizli", else "so400m".
    QString modelKimligi() const;
    // `aramaModeli` when not empty, else the current model id.
    QString aramaModeliKimligi() const;
    // Storage folder + "modeller/" + current model id.
    QString modelKlasoru() const;
    // Storage folder + "kataloglar/" + catalog id + "/" + "dizin.sqlite" for "so400m",
    // else "dizin-" + id + ".sqlite"; no model id means the current one.
    QString dizinDosyasi(const QString& katalog, const std::optional<QString>& model = std::nullopt) const;
    // Light for "acik", dark for "koyu", none (follow the system) otherwise.
    std::optional<RenkSemasi> gorunumSemasi() const;
    // The seven setup step names in the current language.
    static QStringList adimlar();

    // --- Language (Uygulama.cpp) -------------------------------------------------
    // Stores the code, rewrites the language file and the plug-in's menu titles, and
    // rebuilds the Mac check rows when there are any.
    void diliSec(const QString& kod);
    // Switches to the other language and tells the user with an alert.
    void dilDegistir();

    // --- Lightroom and the Mac check (UygulamaLightroom.cpp) ----------------------
    // Installs the plug-in afresh, then refreshes `eklentiHatasi`, `eklentiAcik` and
    // `katalog` (an active catalog is re-read by its id, never replaced by another).
    void lightroomHazirla();
    // True when there are check rows and every one of them passes.
    bool macUygun() const;

    // --- Scan preparation, run, pause and end (UygulamaTarama.cpp) -----------------
    // Prepares the scan of the active catalog in the background; never throws.
    void taramayaHazirlan();
    // Starts (or resumes) the prepared scan.
    void taramayiBaslat();
    // Pauses the scan with the reason shown to the user, in the current language.
    void duraklat(const QString& neden);
    // Whether the computer runs on battery power.
    static bool pildeMi();
    // Writes the ids of the unreadable photos for the plug-in.
    void okunamayanlariBildir();

    // --- Start-up and watches (UygulamaBaslangic.cpp) ---------------------------------
    // Loads the search model's text encoder in the background when it is present.
    void metniOnYukle();

    // --- Model installation and switch (UygulamaModel.cpp) ---------------------------
    // Ensures the current model is installed and compiled; `sonra` runs on success. A call
    // while a run for the same model folder is under way joins that run.
    void modeliIndir(std::function<void()> sonra = {});
    // Asks, then switches to the other model and scans again.
    void modeliDegistir();
    // The display name of the current model.
    QString modelAdi() const;
    // A published model archive: its file name, size in bytes and SHA-256 (lower-case hex).
    struct ModelArsivi {
        QString dosya;
        qint64 boyut = 0;
        QString sha256;
    };
    // Model id ("so400m", "base") to its archive.
    static const std::map<QString, ModelArsivi>& modelDosyalari();
    // The five parts of a model folder, in order.
    static const QStringList& modelParcalari();

    // --- Storage folder (UygulamaKayitYeri.cpp) --------------------------------------
    // Lets the user pick the storage folder; moves nothing.
    void kayitYeriSec();
    // Lets the user pick a folder and moves the storage folder's contents there.
    void kayitYeriniTasi();
    // "This Mac", or the external disk's name.
    QString kayitYeriAdi() const;

    // --- Catalog decisions (UygulamaKatalog.cpp) ---------------------------------------
    // The stored decision for a catalog id. An id that cannot be stored in the setting
    // (empty, or holding ";" or "=") never has one.
    std::optional<bool> katalogKarari(const QString& kimlik) const;
    // The decision, else whether it is the active catalog.
    bool katalogTaraniyor(const QString& kimlik) const;
    // Flips a catalog's switch.
    void katalogTaramasiniDegistir(const Lightroom::Katalog& k);
    // Handles a newly opened catalog: a moved catalog takes its old index, else the
    // stored decision counts, else the user is asked. The photo list is read in the
    // background; `bitti` runs on the main thread once the catalog has been handled.
    void yeniKatalog(const Lightroom::Katalog& k, std::function<void()> bitti = {});

signals:
#define SAKVEL_SINYAL(tip, ad, ...) void ad##Degisti();
    SAKVEL_AYARLAR(SAKVEL_SINYAL)
    SAKVEL_YAYINLAR_ACIK(SAKVEL_SINYAL)
    SAKVEL_YAYINLAR_OZEL(SAKVEL_SINYAL)

    // After any setting or published value changed: views redraw from the state.
    void degisti();

private:
    // Tests reach the private published writes through this one door.
    friend struct UygulamaTestKapisi;

    // Published writes made by the object itself (and by its operations in other files).
    SAKVEL_YAYINLAR_OZEL(SAKVEL_YAYIN_YAZICI)

    // --- Start-up (UygulamaBaslangic.cpp) ------------------------------------------
    struct Baslangic;
    // Starts the request server; a failure lands in `taramaHatasi`.
    void sunucuyuBaslat();
    // Prepares the scan again when a volume with waiting photos is mounted (UygulamaIzleme.cpp).
    void diskleriIzle();
    void diskTakildi(const QString& ad);
    // The list watch: one pass every 60 seconds, the next armed when a pass has ended
    // (UygulamaIzleme.cpp).
    void listeyiIzle();
    void listeyiDenetle(std::function<void()> bitti);

    // --- Scans (UygulamaTarama.cpp) ------------------------------------------------
    struct Tarama;
    // Waits out a battery pause: resumes the scan on mains power while the state is
    // still that pause.
    void pilBekle();
    // Pauses the active catalog, whose decision is off: a preparation waiting to run is
    // dropped (one running publishes nothing when it ends), and nothing starts.
    void kapaliKatalogDuraklat(const QString& neden);

    // --- Model installation (UygulamaModel.cpp) ------------------------------------
    struct ModelKurulumu;
    // modeliIndir with a failure hook: `hata` gets the published error text.
    void modeliKur(std::function<void()> sonra, std::function<void(const QString&)> hata);
    // When a run for this model folder is under way (the model check at start-up, a
    // download): `sonunda` runs on the main thread once it has ended, however it ends,
    // and the result is true. False, with nothing kept, when none is under way.
    bool modelKurulumunuBekle(const QString& klasor, std::function<void()> sonunda);
    // Tests put their own archive table in place (none: the published one).
    static void modelDosyalariniDegistir(std::optional<std::map<QString, ModelArsivi>> tablo);

    // --- Storage folder (UygulamaKayitYeri.cpp) ------------------------------------
    // Moves the storage folder's contents once no scan or preparation runs.
    void tasimayiBaslat(const std::filesystem::path& eski, const std::filesystem::path& yeni,
                        bool yalnizDizinler, bool eskiVarsayilan, const QString& yeniYol);

    // --- Plug-in requests (UygulamaIstek.cpp) --------------------------------------
    struct Istek;
    template <class T>
    using Yuklendi = std::function<void(ArkaSonuc<std::shared_ptr<const T>>&)>;
    // A request's target and the fields of its body, taken out of the parsed body on the
    // calling thread (the server's thread for a small body, background work for a large
    // one); the content is freed in background work when it is large.
    static std::shared_ptr<const EklentiIstegi> istegiAyir(const QString& yol,
                                                           const QJsonObject& govde);
    // Answers one request of the plug-in: decided on the main thread from the target, the
    // catalog and the small values; loading, encoding and scoring in background work, the
    // only place the text, the photo id and the numbers are read. `yanitla` may be called
    // from any thread.
    void istek(std::shared_ptr<const EklentiIstegi> icerik, Sunucu::Yanitla yanitla);
    // The catalog's search index of the search model: cached for 300 seconds after
    // loading, else loaded in the background (one load for every request waiting).
    void aramaDizini(const QString& kimlik, Yuklendi<AramaDizini> sonra);
    // The photo ids of local numbers through the catalog's photo list, in request order,
    // each once; `sonra` runs on the main thread, which never touches the numbers.
    void kimlikler(const QString& kimlik,
                   std::shared_ptr<const std::vector<std::int64_t>> numaralar,
                   std::function<void(ArkaSonuc<std::vector<std::string>>&)> sonra);
    // The search model's text encoder, loaded in the background when missing.
    void metinModeliniYukle(Yuklendi<MetinModeli> sonra);
    // Drops the text encoder and every cached index, so that searches load those of the
    // current search model and storage folder (after a model switch or a storage move).
    void aramayiBirak();

    std::shared_ptr<Etkilesim> etkilesim_;
    QString dilVarsayilani_;  // `Dil::kod()` when the object was made

    // Published state.
#define SAKVEL_YAYIN_ALANI(tip, ad, yaz) tip ad##_{};
    SAKVEL_YAYINLAR_ACIK(SAKVEL_YAYIN_ALANI)
    SAKVEL_YAYINLAR_OZEL(SAKVEL_YAYIN_ALANI)

    // --- Catalog changes (UygulamaKatalog.cpp) ---------------------------------------
    struct Kataloglar;
    // Whether the catalog's decision is off: it is never prepared or scanned on its own.
    bool katalogKapali(const QString& kimlik) const;
    // Whether `katalog` is set and its decision is off.
    bool aktifKatalogKapali() const;
    // The id of the catalog whose index `k` takes over when it was moved, or none;
    // decided in the background, `sonra` runs on the main thread.
    void tasinmisKatalog(const Lightroom::Katalog& k,
                         std::function<void(std::optional<QString>)> sonra);

    // Private fields of each operation group.
    std::unique_ptr<Baslangic> baslangic_;
    std::unique_ptr<Tarama> taramaGrubu_;
    std::unique_ptr<Istek> istek_;
    std::unique_ptr<Kataloglar> kataloglar_;
    std::unique_ptr<ModelKurulumu> modelKurulumu_;

#undef SAKVEL_AYAR_OZELLIGI
#undef SAKVEL_YAYIN_OZELLIGI_ACIK
#undef SAKVEL_YAYIN_OZELLIGI_OZEL
#undef SAKVEL_AYAR_UYELERI
#undef SAKVEL_YAYIN_OKUYUCU
#undef SAKVEL_YAYIN_YAZICI
#undef SAKVEL_SINYAL
#undef SAKVEL_YAYIN_ALANI
};

}  // namespace sakvel
