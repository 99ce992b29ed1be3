// Model installation and switch: the five parts of the current model are fetched when any
// is missing (download, verify, unpack, place), the image model is compiled once, and the
// switch between the fast and the best model rescans into the new model's store.
#include "Sakvel/State/HataMetni.hpp"
#include "Sakvel/State/UygulamaModel.hpp"
#include "Sakvel/State/UygulamaTarama.hpp"

#include <QPointer>
#include <QSettings>
#include <QUrl>
#include <filesystem>
#include <mutex>
#include <optional>
#include <vector>

#include "Platform/Zip/Zip.hpp"
#include "Sakvel/Services/Dil.hpp"
#include "Sakvel/Services/DosyaHatasi.hpp"
#include "Sakvel/Services/Indirici.hpp"
#include "Sakvel/Services/SahipIpligi.hpp"
#include "Sakvel/State/ModelArsivleri.hpp"
#include "SakvelCore/GoruntuModeli.hpp"
#include "SakvelCore/Hata.hpp"

namespace sakvel {
namespace {

namespace fs = std::filesystem;

std::mutex tabloKilidi;
std::optional<std::map<QString, Uygulama::ModelArsivi>> testTablosu;

fs::path yolu(const QString& s) {
    return fs::path(s.toStdString());
}

// A file system failure in the application's words, naming the item.
[[noreturn]] void dosyaHatasi(const fs::path& oge, const std::error_code& ec) {
    throw DosyaHatasi::hata(oge, ec);
}

// Folders on the way to a model folder are made and, after a failed run, removed under
// this lock, so that a run never removes a parent another run has just found in place.
std::mutex klasorKilidi;

// The folders missing on the way to `klasor`, deepest first.
std::vector<fs::path> eksikKlasorler(const fs::path& klasor) {
    std::vector<fs::path> eksik;
    std::error_code ec;
    for (fs::path p = klasor; !p.empty() && !fs::exists(fs::symlink_status(p, ec));
         p = p.parent_path()) {
        eksik.push_back(p);
        if (p == p.parent_path()) break;
    }
    return eksik;
}

// What a run changes in the storage folder until its parts are in place, and how it is
// undone when the run fails: the folders it made, the archive it downloaded, the unpacked
// copy, and the items it set aside to put the new parts in their place. Whatever was
// there before the run is back as it was.
class Kurulum {
public:
    explicit Kurulum(const fs::path& klasor) : klasor_(klasor) {}
    Kurulum(const Kurulum&) = delete;
    Kurulum& operator=(const Kurulum&) = delete;
    ~Kurulum() {
        if (!bitti_) geriAl();
    }

    // Makes the model folder with its missing parents.
    void klasoruYap() {
        std::lock_guard kilit(klasorKilidi);
        yapilanlar_ = eksikKlasorler(klasor_);
        std::error_code ec;
        fs::create_directories(klasor_, ec);
        if (ec) dosyaHatasi(klasor_, ec);
    }
    // The archive now at `zip` is this run's.
    void indirildi(const fs::path& zip) { zip_ = zip; }
    // `aciliyor` is this run's.
    void aciliyor(const fs::path& aciliyor) { aciliyor_ = aciliyor; }
    // Sets an existing item of the model folder aside, to be put back after a failure.
    void kenaraKoy(const fs::path& ad) {
        std::error_code ec;
        if (!fs::exists(fs::symlink_status(klasor_ / ad, ec))) return;
        if (kenar_.empty()) {
            kenar_ = klasor_ / "onceki";
            fs::remove_all(kenar_, ec);  // what an interrupted run left
            fs::create_directory(kenar_, ec);
            if (ec) dosyaHatasi(kenar_, ec);
        }
        fs::rename(klasor_ / ad, kenar_ / ad, ec);
        if (ec) dosyaHatasi(klasor_ / ad, ec);
        kenardakiler_.push_back(ad);
    }
    // A new item is in place.
    void yerlesti(const fs::path& ad) { yerlesenler_.push_back(ad); }
    // The new parts are in place: what was set aside and the run's scratch go.
    void tamam() {
        bitti_ = true;
        std::error_code ec;
        if (!kenar_.empty()) fs::remove_all(kenar_, ec);
        if (!aciliyor_.empty()) fs::remove_all(aciliyor_, ec);
        if (!zip_.empty()) fs::remove(zip_, ec);
    }

private:
    void geriAl() {
        std::error_code ec;
        for (const fs::path& ad : yerlesenler_) fs::remove_all(klasor_ / ad, ec);
        for (const fs::path& ad : kenardakiler_) {
            fs::remove_all(klasor_ / ad, ec);
            fs::rename(kenar_ / ad, klasor_ / ad, ec);
        }
        if (!kenar_.empty()) fs::remove_all(kenar_, ec);
        if (!aciliyor_.empty()) fs::remove_all(aciliyor_, ec);
        if (!zip_.empty()) fs::remove(zip_, ec);
        // The folders the run made, each only when nothing else is in it by now.
        std::lock_guard kilit(klasorKilidi);
        for (const fs::path& k : yapilanlar_) {
            if (!fs::is_empty(k, ec) || ec) break;
            fs::remove(k, ec);
        }
    }

    fs::path klasor_;
    std::vector<fs::path> yapilanlar_;  // deepest first
    fs::path zip_, aciliyor_, kenar_;
    std::vector<fs::path> kenardakiler_, yerlesenler_;
    bool bitti_ = false;
};

// The archive's URL: the base ("modelAdresi" when set) with the file name appended as one
// more path component; nothing when the base is no usable http(s) URL.
std::optional<QUrl> arsivAdresi(const QString& dosya) {
    const QVariant ayar = QSettings().value(QStringLiteral("modelAdresi"));
    const QString taban = ayar.isValid() ? ayar.toString() : modelSunucusu();
    QUrl url(taban, QUrl::StrictMode);
    const QString sema = url.scheme().toLower();
    if (!url.isValid() || (sema != QLatin1String("http") && sema != QLatin1String("https")) ||
        url.host().isEmpty() || url.hasQuery() || url.hasFragment())
        return std::nullopt;
    QString yol = url.path();
    if (!yol.endsWith(QLatin1Char('/'))) yol += QLatin1Char('/');
    url.setPath(yol + dosya);
    return url;
}

// Steps 4 to 7 of a run, on a background thread; `yayinla` hands a progress value to the
// main thread. True when the parts were replaced.
bool kur(const fs::path& klasor, const QUrl& adres, const Uygulama::ModelArsivi& arsiv,
         const std::function<void(double)>& yayinla, const std::atomic<bool>& iptal) {
    const auto durduMu = [&] {
        if (iptal) throw Hata("Sakvel", 0, "cancelled");
    };
    const QStringList& parcalar = Uygulama::modelParcalari();
    bool eksik = false;
    for (const QString& p : parcalar) {
        std::error_code ec;
        if (!fs::exists(klasor / p.toStdString(), ec)) {
            eksik = true;
            break;
        }
    }
    if (eksik) {
        Kurulum kurulum(klasor);
        kurulum.klasoruYap();
        const fs::path zip = klasor / "indiriliyor.zip";
        Indirici::Secenekler secenekler;
        secenekler.iptal = &iptal;
        Indirici::indir(
            adres, QString::fromStdString(zip.string()), arsiv.boyut, arsiv.sha256,
            [&](double p) { yayinla(p * 0.85); }, secenekler);
        kurulum.indirildi(zip);
        durduMu();
        yayinla(0.87);

        const fs::path aciliyor = klasor / "aciliyor";
        std::error_code ec;
        fs::remove_all(aciliyor, ec);
        kurulum.aciliyor(aciliyor);
        try {
            // The archive's SHA-256 was verified: the entries' CRC-32 adds nothing.
            platform::zip::extract(zip, aciliyor, platform::zip::Crc::skipVerifiedArchive);
        } catch (const platform::zip::ZipError& e) {
            QString metin = Dil::metin(QStringLiteral("Could not unpack the model file."),
                                       QStringLiteral("Model dosyası açılamadı."));
            // A disk that refused the unpacked files is said, not taken for a bad archive.
            if (e.systemError() != 0)
                metin += QLatin1Char(' ') + DosyaHatasi::metin(e.systemError());
            throw Hata("Sakvel", 4, metin.toStdString());
        }
        // The old parts, their licence and the image model compiled from them are set
        // aside, then the new parts take their places.
        kurulum.kenaraKoy("derlenmis");
        for (const QString& p : parcalar) kurulum.kenaraKoy(p.toStdString());
        kurulum.kenaraKoy("MODEL_LISANSI.txt");
        for (const QString& p : parcalar) {
            const fs::path ad = p.toStdString();
            fs::rename(aciliyor / ad, klasor / ad, ec);
            if (ec) dosyaHatasi(aciliyor / ad, ec);
            kurulum.yerlesti(ad);
        }
        fs::rename(aciliyor / "MODEL_LISANSI.txt", klasor / "MODEL_LISANSI.txt", ec);
        if (!ec) kurulum.yerlesti("MODEL_LISANSI.txt");
        kurulum.tamam();
    }
    durduMu();
    yayinla(0.9);
    // Loading proves that the model works and leaves its compiled copy for the scans.
    const GoruntuModeli deneme(klasor / "goruntu.mlpackage", klasor / "derlenmis");
    return eksik;
}

}  // namespace

Uygulama::ModelKurulumu::~ModelKurulumu() {
    for (const auto& [klasor, kosu] : kosular) kosu->is->iptal = true;
    for (const auto& [klasor, kosu] : kosular) {
        std::unique_lock kilit(kosu->is->kilit);
        kosu->is->bittiSinyali.wait_for(kilit, std::chrono::minutes(2),
                                        [&] { return kosu->is->bitti; });
    }
}

const std::map<QString, Uygulama::ModelArsivi>& Uygulama::modelDosyalari() {
    std::lock_guard kilit(tabloKilidi);
    return testTablosu ? *testTablosu : yayinlananModelArsivleri();
}

void Uygulama::modelDosyalariniDegistir(std::optional<std::map<QString, ModelArsivi>> tablo) {
    std::lock_guard kilit(tabloKilidi);
    testTablosu = std::move(tablo);
}

const QStringList& Uygulama::modelParcalari() {
    static const QStringList parcalar{
        QStringLiteral("goruntu.mlpackage"), QStringLiteral("metin.mlpackage"),
        QStringLiteral("tokenizer.json"), QStringLiteral("tokenizer_config.json"),
        QStringLiteral("special_tokens_map.json")};
    return parcalar;
}

QString Uygulama::modelAdi() const {
    if (model() == QLatin1String("hizli"))
        return Dil::metin(QStringLiteral("Fast and light"), QStringLiteral("Hızlı ve hafif"));
    return Dil::metin(QStringLiteral("Best results"), QStringLiteral("En iyi sonuç"));
}

void Uygulama::modeliIndir(std::function<void()> sonra) {
    modeliKur(std::move(sonra), {});
}

void Uygulama::modeliKur(std::function<void()> sonra, std::function<void(const QString&)> hata) {
    const QString klasor = modelKlasoru();
    const auto onEk = [] {
        return Dil::metin(QStringLiteral("Could not download the model: "),
                          QStringLiteral("Model indirilemedi: "));
    };
    setModelHatasi(std::nullopt);
    setModelHazir(false);

    auto& kosular = modelKurulumu_->kosular;
    if (const auto it = kosular.find(klasor); it != kosular.end()) {
        // The run under way for this folder answers this call too.
        if (sonra) it->second->sonralar.push_back(std::move(sonra));
        if (hata) it->second->hatalar.push_back(std::move(hata));
        return;
    }
    setIndirme(0);

    const auto tablo = modelDosyalari();
    const auto arsiv = tablo.find(modelKimligi());
    const auto adres = arsiv == tablo.end() ? std::nullopt : arsivAdresi(arsiv->second.dosya);
    if (!adres) {
        const QString metin =
            onEk() + Dil::metin(QStringLiteral("The model server address is not valid."),
                                QStringLiteral("Model sunucusunun adresi geçersiz."));
        setModelHatasi(metin);
        if (hata) hata(metin);
        return;
    }

    auto kosu = std::make_shared<ModelKurulumu::Kosu>();
    if (sonra) kosu->sonralar.push_back(std::move(sonra));
    if (hata) kosu->hatalar.push_back(std::move(hata));
    kosular[klasor] = kosu;

    // Progress reaches the main thread one value at a time, in order, and counts only
    // while this run's model is the current one.
    SahipIpligi ana(this);
    Uygulama* u = this;
    auto yayinla = [ana, u, klasor](double d) {
        ana.gonder([u, klasor, d] {
            if (u->modelKlasoru() == klasor) u->setIndirme(d);
        });
    };
    arkadaCalistir(
        this,
        [klasor, adres = *adres, a = arsiv->second, yayinla, is = kosu->is] {
            // Tells a waiting owner that the work has ended, however it ends.
            struct Son {
                std::shared_ptr<ModelKurulumu::Kosu::Is> is;
                ~Son() {
                    std::lock_guard kilit(is->kilit);
                    is->bitti = true;
                    is->bittiSinyali.notify_all();
                }
            } son{is};
            return kur(yolu(klasor), adres, a, yayinla, is->iptal);
        },
        [this, klasor, kosu, onEk](ArkaSonuc<bool>& sonuc) {
            auto& k = modelKurulumu_->kosular;
            if (const auto it = k.find(klasor); it != k.end() && it->second == kosu) k.erase(it);
            // Whoever waits for the run's end goes on once it has been published.
            struct Sonunda {
                const std::vector<std::function<void()>>& isler;
                ~Sonunda() {
                    for (const auto& is : isler) is();
                }
            } sonunda{kosu->sonunda};
            // A model switched away from meanwhile publishes nothing.
            if (modelKlasoru() != klasor) return;
            if (sonuc.hata) {
                const QString metin = onEk() + hataMetni(sonuc.hata);
                setModelHatasi(metin);
                for (const auto& h : kosu->hatalar) h(metin);
                return;
            }
            setIndirme(1.0);
            setModelHazir(true);
            // A text encoder loaded from parts that were just replaced is loaded again.
            if (*sonuc.deger) aramayiBirak();
            metniOnYukle();
            for (const auto& s : kosu->sonralar) s();
        });
}

bool Uygulama::modelKurulumunuBekle(const QString& klasor, std::function<void()> sonunda) {
    const auto& kosular = modelKurulumu_->kosular;
    const auto it = kosular.find(klasor);
    if (it == kosular.end()) return false;
    it->second->sonunda.push_back(std::move(sonunda));
    return true;
}

void Uygulama::modeliDegistir() {
    const QString yeni =
        model() == QLatin1String("hizli") ? QStringLiteral("iyi") : QStringLiteral("hizli");
    Uyari uyari;
    uyari.mesaj = yeni == QLatin1String("hizli")
                      ? Dil::metin(QStringLiteral("Switch to the Fast model?"),
                                   QStringLiteral("Hızlı modele geçilsin mi?"))
                      : Dil::metin(QStringLiteral("Switch to the Best results model?"),
                                   QStringLiteral("En iyi sonuç modeline geçilsin mi?"));
    uyari.bilgi = Dil::metin(
        QStringLiteral("The whole catalog is scanned again with the new model. Searches keep "
                       "using the old model until the scan finishes."),
        QStringLiteral("Bütün katalog yeni modelle baştan taranır. Tarama bitene kadar aramalar "
                       "eski modelle sürer."));
    uyari.dugmeler = {Dil::metin(QStringLiteral("Switch"), QStringLiteral("Geç")),
                      Dil::metin(QStringLiteral("Cancel"), QStringLiteral("Vazgeç"))};
    etkilesim_->oneGetir();
    if (etkilesim_->uyar(uyari) != 0) return;

    // What a failed switch puts back.
    struct Onceki {
        QString model, aramaModeli;
        bool modelHazir = false;
        std::optional<QString> modelHatasi;
        double indirme = 0;
    };
    const Onceki onceki{model(), aramaModeli(), modelHazir(), modelHatasi(), indirme()};

    // Searches keep the index of the model in use until the new one is scanned, when that
    // index is complete; `aramaModeli` never names a model whose store was not scanned
    // to its end.
    if (aramaModeli().isEmpty() && ilkTaramaBitti()) setAramaModeli(modelKimligi());
    duraklat(Dil::metin(QStringLiteral("Paused"), QStringLiteral("Duraklatıldı")));
    // The scan group keeps the engine objects of the model in use; a preparation running
    // now read that model and is asked for again when the switch ends.
    Tarama::tasimaBasladi(*this);
    setModel(yeni);
    setModelHazir(false);
    setTasimaDurumu(Dil::metin(QStringLiteral("Preparing the new model…"),
                               QStringLiteral("Yeni model hazırlanıyor…")));
    setTasiniyor(true);

    QPointer<Uygulama> zayif(this);
    modeliKur(
        [zayif] {
            if (!zayif) return;
            zayif->setTasiniyor(false);
            zayif->setTasimaDurumu(
                Dil::metin(QStringLiteral("New model ready; scanning the catalog."),
                           QStringLiteral("Yeni model hazır; katalog taranıyor.")));
            zayif->setTaramaSuruyordu(true);
            zayif->taramayaHazirlan();
            Tarama::istenenleriYap(*zayif, true);
        },
        // A failed switch leaves everything as it was before it, the scan paused with the
        // previous model's engine objects, and shows its failure where its progress was
        // shown.
        [zayif, onceki](const QString& metin) {
            if (!zayif) return;
            Uygulama& u = *zayif;
            u.setModel(onceki.model);
            u.setAramaModeli(onceki.aramaModeli);
            u.setModelHazir(onceki.modelHazir);
            u.setModelHatasi(onceki.modelHatasi);
            u.setIndirme(onceki.indirme);
            u.setTasiniyor(false);
            u.setTasimaDurumu(metin);
            Tarama::istenenleriYap(u, false);
        });
}

}  // namespace sakvel
