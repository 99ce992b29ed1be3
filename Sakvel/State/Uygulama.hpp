#pragma once
// The application's one state object. It holds the persisted settings (read from and
// written to the user's settings at each access), the published state every window
// draws from (Qt properties with change signals; views keep no copies), the engine
// objects of the active catalog, the local request server and the caches of the
// plug-in's requests.
//
// Threads: the object belongs to the main thread; its constructor, every operation,
// every published write and every settings access run there. Background work takes
// copies of what it needs and hands its results back through `AnaIplik` /
// `arkadaCalistir`.

#include <QDateTime>
#include <QJsonObject>
#include <QObject>
#include <QString>
#include <QStringList>
#include <cstdint>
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
#include "Sakvel/State/TaramaDurumu.hpp"
#include "SakvelCore/Dizin.hpp"
#include "SakvelCore/Kare.hpp"
#include "SakvelCore/Tarayici.hpp"

namespace sakvel {

class AramaDizini;
class GoruntuModeli;
class MetinModeli;
class Sunucu;

// Appearance of the windows; none means following the system.
enum class RenkSemasi { acik, koyu };

// Volume name to the number of photos waiting for it.
using DiskSayilari = std::map<QString, std::int64_t>;
// The store's rows that are not done.
using SorunluListesi = std::vector<Dizin::Sorunlu>;
using IstekYaniti = std::function<void(const QJsonObject&)>;

class Uygulama : public QObject {
    Q_OBJECT

    // Settings, bound to the user's settings; a default is never written by itself.
    Q_PROPERTY(bool kurulumBitti READ kurulumBitti WRITE setKurulumBitti NOTIFY kurulumBittiDegisti)
    Q_PROPERTY(QString kayitYeriYolu READ kayitYeriYolu WRITE setKayitYeriYolu NOTIFY kayitYeriYoluDegisti)
    Q_PROPERTY(QString model READ model WRITE setModel NOTIFY modelDegisti)
    Q_PROPERTY(bool uykuEngelle READ uykuEngelle WRITE setUykuEngelle NOTIFY uykuEngelleDegisti)
    Q_PROPERTY(bool pildeDuraklat READ pildeDuraklat WRITE setPildeDuraklat NOTIFY pildeDuraklatDegisti)
    Q_PROPERTY(bool taramaSuruyordu READ taramaSuruyordu WRITE setTaramaSuruyordu NOTIFY taramaSuruyorduDegisti)
    Q_PROPERTY(bool ilkTaramaBitti READ ilkTaramaBitti WRITE setIlkTaramaBitti NOTIFY ilkTaramaBittiDegisti)
    Q_PROPERTY(QString dil READ dil WRITE setDil NOTIFY dilDegisti)
    Q_PROPERTY(QString aktifKatalog READ aktifKatalog WRITE setAktifKatalog NOTIFY aktifKatalogDegisti)
    Q_PROPERTY(QString katalogKararlari READ katalogKararlari WRITE setKatalogKararlari NOTIFY katalogKararlariDegisti)
    Q_PROPERTY(QString gorunum READ gorunum WRITE setGorunum NOTIFY gorunumDegisti)
    Q_PROPERTY(bool otomatikTara READ otomatikTara WRITE setOtomatikTara NOTIFY otomatikTaraDegisti)
    Q_PROPERTY(QString aramaModeli READ aramaModeli WRITE setAramaModeli NOTIFY aramaModeliDegisti)

    // Published state.
    Q_PROPERTY(bool tasiniyor READ tasiniyor NOTIFY tasiniyorDegisti)
    Q_PROPERTY(std::optional<QString> tasimaDurumu READ tasimaDurumu NOTIFY tasimaDurumuDegisti)
    Q_PROPERTY(std::optional<QString> guncelleme READ guncelleme WRITE setGuncelleme NOTIFY guncellemeDegisti)
    Q_PROPERTY(int adim READ adim WRITE setAdim NOTIFY adimDegisti)
    Q_PROPERTY(QList<sakvel::Kontrol> kontroller READ kontroller WRITE setKontroller NOTIFY kontrollerDegisti)
    Q_PROPERTY(std::optional<QString> eklentiHatasi READ eklentiHatasi NOTIFY eklentiHatasiDegisti)
    Q_PROPERTY(std::optional<sakvel::Lightroom::Katalog> katalog READ katalog WRITE setKatalog NOTIFY katalogDegisti)
    Q_PROPERTY(bool eklentiAcik READ eklentiAcik WRITE setEklentiAcik NOTIFY eklentiAcikDegisti)
    Q_PROPERTY(double indirme READ indirme NOTIFY indirmeDegisti)
    Q_PROPERTY(bool modelHazir READ modelHazir NOTIFY modelHazirDegisti)
    Q_PROPERTY(std::optional<QString> modelHatasi READ modelHatasi NOTIFY modelHatasiDegisti)
    Q_PROPERTY(sakvel::TaramaDurumu tarama READ tarama NOTIFY taramaDegisti)
    Q_PROPERTY(std::optional<sakvel::Tarayici::Ilerleme> ilerleme READ ilerleme NOTIFY ilerlemeDegisti)
    Q_PROPERTY(std::optional<double> tahminiSaniye READ tahminiSaniye NOTIFY tahminiSaniyeDegisti)
    Q_PROPERTY(qint64 taranacak READ taranacak NOTIFY taranacakDegisti)
    Q_PROPERTY(qint64 taranmisSayisi READ taranmisSayisi NOTIFY taranmisSayisiDegisti)
    Q_PROPERTY(sakvel::DiskSayilari bekleyenDiskler READ bekleyenDiskler NOTIFY bekleyenDisklerDegisti)
    Q_PROPERTY(sakvel::SorunluListesi sorunlular READ sorunlular NOTIFY sorunlularDegisti)
    Q_PROPERTY(std::optional<QString> taramaHatasi READ taramaHatasi WRITE setTaramaHatasi NOTIFY taramaHatasiDegisti)
    Q_PROPERTY(bool sorunlarAcik READ sorunlarAcik WRITE setSorunlarAcik NOTIFY sorunlarAcikDegisti)

public:
    // Reads nothing but the language default; starts nothing (see `baslat`). Alerts and
    // folder panels go through `etkilesim` (Qt's dialogs when none is given).
    explicit Uygulama(std::shared_ptr<Etkilesim> etkilesim = nullptr, QObject* ebeveyn = nullptr);
    ~Uygulama() override;

    // The start-up: restores the setup step, starts the request server, writes the
    // plug-in's language file and brings the plug-in and its menu titles up to date.
    // Called once, right after construction.
    void baslat();

    Etkilesim& etkilesim() const { return *etkilesim_; }

    // --- Settings -------------------------------------------------------------
    bool kurulumBitti() const;
    QString kayitYeriYolu() const;
    QString model() const;
    bool uykuEngelle() const;
    bool pildeDuraklat() const;
    bool taramaSuruyordu() const;
    bool ilkTaramaBitti() const;
    QString dil() const;
    QString aktifKatalog() const;
    QString katalogKararlari() const;
    QString gorunum() const;
    bool otomatikTara() const;
    QString aramaModeli() const;

    void setKurulumBitti(bool deger);
    void setKayitYeriYolu(const QString& deger);
    void setModel(const QString& deger);
    void setUykuEngelle(bool deger);
    void setPildeDuraklat(bool deger);
    void setTaramaSuruyordu(bool deger);
    void setIlkTaramaBitti(bool deger);
    void setDil(const QString& deger);
    void setAktifKatalog(const QString& deger);
    void setKatalogKararlari(const QString& deger);
    void setGorunum(const QString& deger);
    void setOtomatikTara(bool deger);
    void setAramaModeli(const QString& deger);

    // --- Published state ------------------------------------------------------
    bool tasiniyor() const { return tasiniyor_; }
    const std::optional<QString>& tasimaDurumu() const { return tasimaDurumu_; }
    const std::optional<QString>& guncelleme() const { return guncelleme_; }
    int adim() const { return adim_; }
    const std::optional<QString>& eklentiHatasi() const { return eklentiHatasi_; }
    bool eklentiAcik() const { return eklentiAcik_; }
    double indirme() const { return indirme_; }
    bool modelHazir() const { return modelHazir_; }
    const std::optional<QString>& modelHatasi() const { return modelHatasi_; }
    const TaramaDurumu& tarama() const { return tarama_; }
    const std::optional<Tarayici::Ilerleme>& ilerleme() const { return ilerleme_; }
    std::optional<double> tahminiSaniye() const { return tahminiSaniye_; }
    qint64 taranacak() const { return taranacak_; }
    qint64 taranmisSayisi() const { return taranmisSayisi_; }
    const DiskSayilari& bekleyenDiskler() const { return bekleyenDiskler_; }
    const SorunluListesi& sorunlular() const { return sorunlular_; }
    const std::optional<QString>& taramaHatasi() const { return taramaHatasi_; }
    bool sorunlarAcik() const { return sorunlarAcik_; }

    // Written by the windows as well as by the object.
    void setGuncelleme(const std::optional<QString>& deger);
    void setAdim(int deger);
    void setEklentiAcik(bool deger);
    void setTaramaHatasi(const std::optional<QString>& deger);
    void setSorunlarAcik(bool deger);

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

    // --- Language -------------------------------------------------------------
    // Stores the code, rewrites the language file and the plug-in's menu titles, and
    // rebuilds the Mac check rows when there are any.
    void diliSec(const QString& kod);
    // Switches to the other language and tells the user with an alert.
    void dilDegistir();

    // --- Added by other modules -----------------------------------------------
    // Lightroom (UygulamaLightroom.cpp):
    // The rows of the Mac check, set by the check step and the language choice.
    const QList<Kontrol>& kontroller() const { return kontroller_; }
    void setKontroller(const QList<Kontrol>& deger);
    // The active catalog: the one whose photo list is loaded and scanned.
    const std::optional<Lightroom::Katalog>& katalog() const { return katalog_; }
    void setKatalog(const std::optional<Lightroom::Katalog>& deger);
    // Installs the plug-in afresh, then refreshes `eklentiHatasi`, `eklentiAcik` and
    // `katalog`.
    void lightroomHazirla();
    // True when there are check rows and every one of them passes.
    bool macUygun() const;

signals:
    void kurulumBittiDegisti();
    void kayitYeriYoluDegisti();
    void modelDegisti();
    void uykuEngelleDegisti();
    void pildeDuraklatDegisti();
    void taramaSuruyorduDegisti();
    void ilkTaramaBittiDegisti();
    void dilDegisti();
    void aktifKatalogDegisti();
    void katalogKararlariDegisti();
    void gorunumDegisti();
    void otomatikTaraDegisti();
    void aramaModeliDegisti();

    void tasiniyorDegisti();
    void tasimaDurumuDegisti();
    void guncellemeDegisti();
    void adimDegisti();
    void kontrollerDegisti();
    void eklentiHatasiDegisti();
    void katalogDegisti();
    void eklentiAcikDegisti();
    void indirmeDegisti();
    void modelHazirDegisti();
    void modelHatasiDegisti();
    void taramaDegisti();
    void ilerlemeDegisti();
    void tahminiSaniyeDegisti();
    void taranacakDegisti();
    void taranmisSayisiDegisti();
    void bekleyenDisklerDegisti();
    void sorunlularDegisti();
    void taramaHatasiDegisti();
    void sorunlarAcikDegisti();

    // After any setting or published value was written: views redraw from the state.
    void degisti();

private:
    // Published writes made by the object itself (and by its operations in other files).
    void setTasiniyor(bool deger);
    void setTasimaDurumu(const std::optional<QString>& deger);
    void setEklentiHatasi(const std::optional<QString>& deger);
    void setIndirme(double deger);
    void setModelHazir(bool deger);
    void setModelHatasi(const std::optional<QString>& deger);
    void setTarama(const TaramaDurumu& deger);
    void setIlerleme(const std::optional<Tarayici::Ilerleme>& deger);
    void setTahminiSaniye(std::optional<double> deger);
    void setTaranacak(qint64 deger);
    void setTaranmisSayisi(qint64 deger);
    void setBekleyenDiskler(const DiskSayilari& deger);
    void setSorunlular(const SorunluListesi& deger);

    // Starts the request server; a failure lands in `taramaHatasi`.
    void sunucuyuBaslat();
    // Answers one request of the plug-in, on the main thread.
    void istek(const QString& yol, const QJsonObject& govde, IstekYaniti yanitla);

    std::shared_ptr<Etkilesim> etkilesim_;
    QString dilVarsayilani_;  // `Dil::kod()` when the object was made

    // Published state, in declaration order.
    bool tasiniyor_ = false;
    std::optional<QString> tasimaDurumu_;
    std::optional<QString> guncelleme_;
    int adim_ = 0;
    QList<Kontrol> kontroller_;
    std::optional<QString> eklentiHatasi_;
    std::optional<Lightroom::Katalog> katalog_;
    bool eklentiAcik_ = false;
    double indirme_ = 0;
    bool modelHazir_ = false;
    std::optional<QString> modelHatasi_;
    TaramaDurumu tarama_ = TaramaDurumu::hazirlaniyor();
    std::optional<Tarayici::Ilerleme> ilerleme_;
    std::optional<double> tahminiSaniye_;
    qint64 taranacak_ = 0;
    qint64 taranmisSayisi_ = 0;
    DiskSayilari bekleyenDiskler_;
    SorunluListesi sorunlular_;
    std::optional<QString> taramaHatasi_;
    bool sorunlarAcik_ = false;

    // Private fields, in declaration order.
    struct AramaDizinKaydi {
        std::shared_ptr<AramaDizini> dizin;
        QDateTime zaman;  // when it was loaded
    };
    struct NumaraListesi {
        std::unordered_map<std::int64_t, std::string> s;  // local number to photo id
        QDateTime tarih;  // modification date of the photo list it was read from
    };

    std::shared_ptr<Tarayici> tarayici_;
    std::optional<QDateTime> listeTarihi_;
    std::shared_ptr<GoruntuModeli> gModel_;
    std::shared_ptr<Dizin> dizin_;
    std::vector<Kare> kareler_;
    std::unique_ptr<platform::Activity> uyku_;
    std::unique_ptr<Sunucu> sunucu_;
    std::shared_ptr<MetinModeli> metinModeli_;
    std::map<QString, AramaDizinKaydi> aramaDizinleri_;
    std::map<QString, NumaraListesi> numaraListeleri_;
};

}  // namespace sakvel
