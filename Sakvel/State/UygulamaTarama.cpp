// Scan preparation, run, pause and end: the catalog's photo list read with previews put
// in, photos on disconnected volumes set aside, photos that left the catalog pruned and
// the speed measured in the background; the scan run in the background with its
// progress, keep-awake activity and battery test; its end with the problem rows, the
// plug-in's unreadable-photo file, the waiting volumes and the battery wait.
#include "Sakvel/State/UygulamaTarama.hpp"

#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QTimer>

#include <algorithm>
#include <deque>
#include <filesystem>
#include <future>
#include <mutex>
#include <random>
#include <system_error>
#include <thread>
#include <unordered_set>

#include "Sakvel/Services/Destek.hpp"
#include "Sakvel/Services/Dil.hpp"
#include "Sakvel/Services/Lightroom.hpp"
#include "Sakvel/Services/SahipIpligi.hpp"
#include "Sakvel/State/HataMetni.hpp"
#include "SakvelCore/Liste.hpp"

namespace sakvel {

namespace fs = std::filesystem;

// --- Hand-over ------------------------------------------------------------------------
// Background work runs on a thread of its own and hands its results back through a queue
// under a plain mutex; a posted event wakes the receiver on the main thread, which takes
// the queue under the same mutex. Every hand-over is thus ordered by a lock that
// ThreadSanitizer sees.

struct AnaKuyruk {
    std::mutex kilit;
    QObject* alici = nullptr;  // none once the state object is gone
    std::deque<std::function<void()>> isler;
};

namespace {

const QEvent::Type kKuyrukOlayi = static_cast<QEvent::Type>(QEvent::registerEventType());

class KuyrukAlicisi : public QObject {
public:
    explicit KuyrukAlicisi(std::shared_ptr<AnaKuyruk> kuyruk) : kuyruk_(std::move(kuyruk)) {}

    bool event(QEvent* olay) override {
        std::deque<std::function<void()>> isler;
        bool bizim = false;
        {
            // Under the lock the event was posted under, so its making is ordered
            // before this read too.
            std::lock_guard kilit(kuyruk_->kilit);
            bizim = olay->type() == kKuyrukOlayi;
            if (bizim) isler.swap(kuyruk_->isler);
        }
        if (!bizim) return QObject::event(olay);
        for (auto& is : isler) is();
        return true;
    }

private:
    std::shared_ptr<AnaKuyruk> kuyruk_;
};

// Queues `is` for the main thread; dropped when the state object is gone.
void anaIpligeGonder(const std::shared_ptr<AnaKuyruk>& kuyruk, std::function<void()> is) {
    std::lock_guard kilit(kuyruk->kilit);
    if (!kuyruk->alici) return;
    kuyruk->isler.push_back(std::move(is));
    QCoreApplication::postEvent(kuyruk->alici, new QEvent(kKuyrukOlayi));
}

// Runs `is()` on a new thread, then `sonra(ArkaSonuc<R>&)` on the main thread.
template <class Is, class Sonra>
void arkada(const std::shared_ptr<AnaKuyruk>& kuyruk, Is is, Sonra sonra) {
    using R = std::invoke_result_t<Is&>;
    std::thread([kuyruk, is = std::move(is), sonra = std::move(sonra)]() mutable {
        auto sonuc = std::make_shared<ArkaSonuc<R>>();
        try {
            if constexpr (std::is_void_v<R>) {
                is();
            } else {
                sonuc->deger.emplace(is());
            }
        } catch (...) {
            sonuc->hata = std::current_exception();
        }
        anaIpligeGonder(kuyruk, [sonuc, sonra = std::move(sonra)]() mutable { sonra(*sonuc); });
    }).detach();
}

}  // namespace

namespace {

constexpr auto kPilAraligi = std::chrono::seconds(30);
constexpr const char* kUykuNedeni = "Sakvel tarıyor";

// A preparation that meets another connection's lock on the store while the scan is
// remembered as running tries again by itself: attempts in all, and the pause before the
// second (doubled before each further one: 1, 2, 4, 8 s). Each attempt's opening waits
// for the lock itself too (`Dizin::kKilitBeklemesi`).
constexpr int kKilitDenemeleri = 5;
constexpr auto kKilitAraligi = std::chrono::seconds(1);

// The reason of a pause for a switched-off catalog.
QString duraklatildiMetni() {
    return Dil::metin(QStringLiteral("Paused"), QStringLiteral("Duraklatıldı"));
}

fs::path yolu(const QString& yol) {
    return fs::path(yol.toStdString());
}

// Whether the error is the store's lock outlasting the opening's wait.
bool kilitMi(const std::exception_ptr& hata) {
    try {
        std::rethrow_exception(hata);
    } catch (const DizinMesgul&) {
        return true;
    } catch (...) {
        return false;
    }
}

// The text of a preparation that met the store's lock for good: who holds it and what to
// do, then the store's own message.
QString kilitMetni(const QString& ham) {
    return Dil::metin(QStringLiteral("Another program is using this catalog's search index. "
                                     "Close that program, then click \"Try again\". (%1)"),
                      QStringLiteral("Bu kataloğun arama dizinini başka bir program kullanıyor. "
                                     "O programı kapatıp \"Yeniden dene\"ye basın. (%1)"))
        .arg(ham);
}

// The names of the regular files (or links to existing files and folders) in a folder;
// empty when it is missing or unreadable. One listing instead of one check per photo.
std::unordered_set<std::string> klasordekiler(const fs::path& klasor) {
    std::unordered_set<std::string> adlar;
    std::error_code hata;
    fs::directory_iterator it(klasor, hata);
    if (hata) return adlar;
    for (const fs::directory_iterator son; it != son; it.increment(hata)) {
        if (hata) break;
        const fs::directory_entry& giris = *it;
        std::error_code e;
        if (giris.is_symlink(e) && !fs::exists(giris.path(), e)) continue;
        adlar.insert(giris.path().filename().string());
    }
    return adlar;
}

// What a preparation's background task finds.
struct Hazirlik {
    std::vector<Kare> kareler;  // photos that stayed, in list order
    std::shared_ptr<GoruntuModeli> model;
    std::shared_ptr<Dizin> dizin;
    std::shared_ptr<Tarayici> tarayici;
    DiskKareleri ayrilanlar;
    qint64 bekleyen = 0;
    qint64 biten = 0;
    double hiz = 0;
    std::optional<SorunluListesi> sorunlular;  // read when nothing is pending
    Tarayici::Ilerleme bilinen;                // what is known of the list
    QDateTime okundu;                          // when the list file was read
};

struct HazirlikGirdisi {
    fs::path klasor, paket, onbellek, dizinDosyasi;
    std::chrono::milliseconds dizinBeklemesi;  // each opening's wait for another lock
    std::function<bool(const std::string&)> diskVar;
    std::function<void(std::size_t, std::size_t)> olcumGozlemi;
};

// The photo list with previews put in.
std::vector<Kare> listeyiOku(const fs::path& klasor) {
    std::vector<Kare> liste = Liste::oku(klasor / "liste.jsonl");
    const fs::path onizleme = klasor / "onizleme";
    const std::unordered_set<std::string> onizlemeler = klasordekiler(onizleme);
    if (!onizlemeler.empty()) {
        for (Kare& kare : liste) {
            const std::string ad = kare.uuid + ".jpg";
            if (onizlemeler.contains(ad)) kare.yol = (onizleme / ad).string();
        }
    }
    return liste;
}

// Writes the unreadable-photo file of a catalog folder atomically; failures are ignored
// and leave the previous file.
void okunamayanlariYaz(const QString& klasor, const SorunluListesi& sorunlular) {
    dosyayiDegistir(QDir(klasor).filePath(QStringLiteral("okunamayanlar.json")),
                    okunamayanlarJson(sorunlular));
}

Hazirlik hazirla(const HazirlikGirdisi& g) {
    Hazirlik h;
    h.okundu = QDateTime::currentDateTimeUtc();

    // 1-4. The photo list (previews put in), the encoder and the store. An existing
    // store is opened and read while the list is read; a new one only after the list
    // was found, so a missing list leaves no store behind. The store's ids come through
    // a second connection, read beside the done set.
    auto listeGorevi = std::async(std::launch::async, listeyiOku, g.klasor);
    std::optional<std::vector<Kare>> okunan;
    std::error_code yok;
    if (!fs::exists(g.dizinDosyasi, yok)) okunan = listeGorevi.get();
    std::exception_ptr hata;
    std::future<std::unordered_set<std::string>> kimlikGorevi;
    std::unordered_set<std::string> bitenler;
    try {
        h.model = std::make_shared<GoruntuModeli>(g.paket, g.onbellek);
        h.dizin = std::make_shared<Dizin>(g.dizinDosyasi, h.model->ad(), g.dizinBeklemesi);
        kimlikGorevi = std::async(std::launch::async, [&g, ad = h.model->ad()] {
            return Dizin(g.dizinDosyasi, ad, g.dizinBeklemesi).kimlikler();
        });
        bitenler = h.dizin->bitenler();
    } catch (...) {
        hata = std::current_exception();
    }
    if (!okunan) okunan = listeGorevi.get();  // the list's error comes first
    if (hata) std::rethrow_exception(hata);
    const std::unordered_set<std::string> kayitli = kimlikGorevi.get();
    std::vector<Kare>& liste = *okunan;

    // 5-6. Photos on disconnected volumes set aside (one test per volume name); the
    // pending photos.
    std::map<std::string, bool> diskler;
    h.kareler.reserve(liste.size());
    for (Kare& kare : liste) {
        if (const std::optional<std::string> disk = diskAdi(kare.yol)) {
            auto [it, yeni] = diskler.try_emplace(*disk, false);
            if (yeni) it->second = g.diskVar(*disk);
            if (!it->second) {
                h.ayrilanlar[QString::fromStdString(*disk)].insert(std::move(kare.uuid));
                continue;
            }
        }
        h.kareler.push_back(std::move(kare));
    }
    std::vector<const Kare*> bekleyenler;
    for (const Kare& kare : h.kareler)
        if (!bitenler.contains(kare.uuid)) bekleyenler.push_back(&kare);

    // 7. Pruning: stored photos that left the catalog, while they are at most half of
    // the store. Photos set aside count as in the list.
    {
        std::unordered_set<std::string_view> listede;
        listede.reserve(liste.size());
        for (const Kare& kare : h.kareler) listede.insert(kare.uuid);
        for (const auto& [disk, kimlikler] : h.ayrilanlar)
            for (const std::string& uuid : kimlikler) listede.insert(uuid);
        std::vector<std::string> eskiler;
        for (const std::string& uuid : kayitli)
            if (!listede.contains(uuid)) eskiler.push_back(uuid);
        if (!eskiler.empty() && kayitli.size() >= 2 * eskiler.size()) h.dizin->sil(eskiler);
    }

    // 8. The scanner.
    h.tarayici = std::make_shared<Tarayici>(h.model, h.dizin);

    // 9. Speed on a shuffled sample: 4 photos to warm up, then up to 48 measured.
    std::shuffle(bekleyenler.begin(), bekleyenler.end(), std::mt19937_64(std::random_device{}()));
    const auto ornek = [&](std::size_t bas, std::size_t son) {
        std::vector<Kare> v;
        for (std::size_t i = bas; i < son; ++i) v.push_back(*bekleyenler[i]);
        return v;
    };
    if (bekleyenler.size() < 5) {
        if (g.olcumGozlemi) g.olcumGozlemi(bekleyenler.size(), 0);
        if (!bekleyenler.empty()) h.tarayici->olc(ornek(0, bekleyenler.size()));
        h.hiz = 0;
    } else {
        const std::size_t olculen = std::min<std::size_t>(48, bekleyenler.size() - 4);
        if (g.olcumGozlemi) g.olcumGozlemi(4, olculen);
        h.tarayici->olc(ornek(0, 4));
        h.hiz = h.tarayici->olc(ornek(4, 4 + olculen));
    }

    h.bekleyen = static_cast<qint64>(bekleyenler.size());
    h.biten = static_cast<qint64>(bitenler.size());
    SorunluListesi sorunlular = h.dizin->sorunlular();
    h.bilinen = bilinenIlerleme(h.kareler, bitenler, sorunlular);
    // Nothing pending: the problem rows, and the plug-in's file in this catalog's folder.
    if (bekleyenler.empty()) {
        okunamayanlariYaz(QString::fromStdString(g.klasor.string()), sorunlular);
        h.sorunlular = std::move(sorunlular);
    }
    return h;
}

}  // namespace

// --- Pieces ---------------------------------------------------------------------

std::optional<std::string> diskAdi(const std::string& yol) {
    constexpr std::string_view kOnek = "/Volumes/";
    if (!yol.starts_with(kOnek)) return std::nullopt;
    // The first non-empty part is "Volumes"; the next non-empty one is the name.
    std::size_t i = kOnek.size();
    while (i < yol.size() && yol[i] == '/') ++i;
    if (i >= yol.size()) return std::nullopt;
    const std::size_t son = yol.find('/', i);
    return yol.substr(i, son == std::string::npos ? std::string::npos : son - i);
}

QByteArray okunamayanlarJson(const SorunluListesi& sorunlular) {
    QByteArray json("[");
    bool ilk = true;
    for (const Dizin::Sorunlu& satir : sorunlular) {
        if (satir.durum != "hata") continue;
        if (!ilk) json += ',';
        ilk = false;
        json += '"';
        for (const char c : satir.uuid) {
            switch (c) {
                case '"':
                    json += "\\\"";
                    break;
                case '\\':
                    json += "\\\\";
                    break;
                case '/':
                    json += "\\/";
                    break;
                case '\b':
                    json += "\\b";
                    break;
                case '\f':
                    json += "\\f";
                    break;
                case '\n':
                    json += "\\n";
                    break;
                case '\r':
                    json += "\\r";
                    break;
                case '\t':
                    json += "\\t";
                    break;
                default:
                    if (static_cast<unsigned char>(c) < 0x20) {
                        json += QByteArray("\\u00") +
                                QByteArray::number(static_cast<unsigned char>(c), 16)
                                    .rightJustified(2, '0');
                    } else {
                        json += c;
                    }
            }
        }
        json += '"';
    }
    json += ']';
    return json;
}

Tarayici::Ilerleme bilinenIlerleme(const std::vector<Kare>& kareler,
                                   const std::unordered_set<std::string>& bitenler,
                                   const SorunluListesi& sorunlular) {
    std::unordered_set<std::string_view> okunamayanlar;
    for (const Dizin::Sorunlu& satir : sorunlular)
        if (satir.durum == "hata") okunamayanlar.insert(satir.uuid);
    Tarayici::Ilerleme p;
    p.toplam = static_cast<std::int64_t>(kareler.size());
    for (const Kare& kare : kareler) {
        if (bitenler.contains(kare.uuid)) {
            ++p.biten;
        } else if (okunamayanlar.contains(kare.uuid)) {
            ++p.hata;
        }
    }
    return p;
}

DiskSayilari bekleyenDiskSayilari(const DiskKareleri& ayrilanlar,
                                  const SorunluListesi& sorunlular) {
    DiskKareleri hepsi = ayrilanlar;
    for (const Dizin::Sorunlu& satir : sorunlular) {
        if (satir.durum != "bekliyor") continue;
        if (const std::optional<std::string> disk = diskAdi(satir.yol))
            hepsi[QString::fromStdString(*disk)].insert(satir.uuid);
    }
    DiskSayilari sayilar;
    for (const auto& [disk, kareler] : hepsi)
        sayilar[disk] = static_cast<std::int64_t>(kareler.size());
    return sayilar;
}

std::int64_t bekleyenToplami(const DiskSayilari& diskler, const SorunluListesi& sorunlular,
                             const std::optional<Tarayici::Ilerleme>& p) {
    std::int64_t toplam = 0;
    for (const auto& [ad, sayi] : diskler) toplam += sayi;
    if (!p) return toplam;
    std::int64_t kayitli = 0;
    for (const auto& s : sorunlular) {
        if (s.durum == "bekliyor") ++kayitli;
    }
    return toplam + std::max<std::int64_t>(0, p->bekleyen - kayitli);
}

// --- The group's fields -------------------------------------------------------------

Uygulama::Tarama::Tarama()
    : kuyruk(std::make_shared<AnaKuyruk>()),
      alici(std::make_unique<KuyrukAlicisi>(kuyruk)),
      diskVar([](const std::string& disk) {
          std::error_code hata;
          return fs::exists(fs::path("/Volumes") / disk, hata);
      }) {
    kuyruk->alici = alici.get();
}

Uygulama::Tarama::~Tarama() {
    // A scan still running when the object goes stops after its photos in flight; what
    // background work hands back from now on is dropped.
    if (calisan) calisan->tarayici->iptal();
    std::lock_guard kilit(kuyruk->kilit);
    kuyruk->alici = nullptr;
}

// --- Preparation --------------------------------------------------------------------

void Uygulama::taramayaHazirlan() {
    Tarama& t = *taramaGrubu_;
    // A model switch or a storage move prepares when it ends.
    if (tasiniyor()) {
        t.hazirlikIstendi = true;
        t.baslatIstendi = false;
        return;
    }
    const bool koru = std::exchange(t.duraklamaKorunacak, false) &&
                      tarama().tur() == TaramaDurumu::Tur::duraklatildi;
    std::optional<Lightroom::Katalog> secilen = katalog();
    if (!secilen) secilen = Lightroom::liste(aktifKatalog());
    if (!secilen) secilen = Lightroom::sonListe();
    if (!secilen) {
        setTaramaHatasi(Dil::metin(QStringLiteral("Photo list not found."),
                                   QStringLiteral("Fotoğraf listesi bulunamadı.")));
        return;
    }
    setKatalog(secilen);
    setAktifKatalog(secilen->kimlik());
    if (katalogKapali(secilen->kimlik())) {
        // Switched off: not prepared; shown as paused until it is switched on.
        kapaliKatalogDuraklat(tarama().tur() == TaramaDurumu::Tur::duraklatildi
                                  ? tarama().neden()
                                  : duraklatildiMetni());
        return;
    }
    if (!koru) {
        setTarama(TaramaDurumu::hazirlaniyor());
        setIlerleme(std::nullopt);
    }

    const QString modelKlasor = modelKlasoru();
    const QString klasor = secilen->klasor;
    const QString paket = QDir(modelKlasor).filePath(QStringLiteral("goruntu.mlpackage"));
    const QString onbellek = QDir(modelKlasor).filePath(QStringLiteral("derlenmis"));
    const QString dosya = dizinDosyasi(secilen->kimlik());

    const std::uint64_t kusak = ++t.kusak;
    t.sonHazirlik = kusak;
    t.duraklamayiKoruyan = koru ? kusak : 0;
    t.pilBeklemesi = false;
    t.baslatBekliyor = false;  // a start asked for before is superseded by this preparation
    if (t.calisan || t.hazirlikGorevde) {
        // The running work ends first: a scan is told to stop, an older preparation
        // runs out and its result is dropped.
        if (t.calisan) t.calisan->tarayici->iptal();
        t.siradakiHazirlik = [this, kusak, klasor, paket, onbellek, dosya] {
            Tarama::hazirligiBaslat(*this, kusak, klasor, paket, onbellek, dosya);
        };
        return;
    }
    Tarama::hazirligiBaslat(*this, kusak, klasor, paket, onbellek, dosya);
}

// Keeps the previous preparation's list, store, scanner and encoder for the next
// preparation's background work to release: a large list takes a while to free, and
// the last connection to a store checkpoints its log when it closes, which must not
// meet a new connection opening that store.
void Uygulama::Tarama::eskileriBirak(Tarama& t) {
    struct Eskiler {
        std::vector<Kare> kareler;
        std::shared_ptr<Dizin> dizin;
        std::shared_ptr<Tarayici> tarayici;
        std::shared_ptr<GoruntuModeli> model;
    };
    t.birakilacaklar.push_back(std::make_shared<Eskiler>(Eskiler{
        std::move(t.kareler), std::move(t.dizin), std::move(t.tarayici), std::move(t.gModel)}));
}

void Uygulama::Tarama::hazirligiBaslat(Uygulama& u, std::uint64_t kusak, const QString& klasor,
                                       const QString& paket, const QString& onbellek,
                                       const QString& dizinDosyasi) {
    Tarama& t = *u.taramaGrubu_;
    t.hazirlikGorevde = true;
    // A model run under way (the model check at start-up, a download) may be replacing
    // the parts the preparation loads: the preparation starts when it has ended.
    Uygulama* up = &u;
    const bool bekliyor = u.modelKurulumunuBekle(
        QFileInfo(paket).path(), [up, kusak, klasor, paket, onbellek, dizinDosyasi] {
            Tarama& g = *up->taramaGrubu_;
            if (g.modelBekleyen != kusak) return;  // let go of meanwhile
            g.modelBekleyen = 0;
            hazirlikGorevi(*up, kusak, klasor, paket, onbellek, dizinDosyasi);
        });
    if (bekliyor) {
        t.modelBekleyen = kusak;
        u.setHazirlikBeklemesi(HazirlikBeklemesi{HazirlikBeklemesi::Neden::model, 0, 0});
        return;
    }
    hazirlikGorevi(u, kusak, klasor, paket, onbellek, dizinDosyasi);
}

void Uygulama::Tarama::hazirlikGorevi(Uygulama& u, std::uint64_t kusak, const QString& klasor,
                                      const QString& paket, const QString& onbellek,
                                      const QString& dizinDosyasi) {
    Tarama& t = *u.taramaGrubu_;
    if (kusak != t.sonHazirlik) {
        // Superseded while it waited for the model: whatever replaced it runs instead.
        t.hazirlikGorevde = false;
        sirayiIsle(u);
        return;
    }
    u.setHazirlikBeklemesi(t.kilitDenemesi > 0
                               ? std::optional(HazirlikBeklemesi{HazirlikBeklemesi::Neden::dizin,
                                                                 t.kilitDenemesi + 1,
                                                                 kKilitDenemeleri})
                               : std::nullopt);
    HazirlikGirdisi girdi{yolu(klasor),   yolu(paket),      yolu(onbellek), yolu(dizinDosyasi),
                          t.dizinBeklemesi, t.diskVar,      t.olcumGozlemi};
    Uygulama* up = &u;
    arkada(
        t.kuyruk,
        [girdi = std::move(girdi), eskiler = std::exchange(t.birakilacaklar, {})]() mutable {
            eskiler.clear();  // before any store is opened
            return hazirla(girdi);
        },
        [up, kusak, klasor](ArkaSonuc<Hazirlik>& sonuc) {
            Uygulama& uy = *up;
            Tarama& g = *uy.taramaGrubu_;
            g.hazirlikGorevde = false;
            // A catalog switched off meanwhile: nothing is published and nothing starts.
            const bool kapali = uy.katalogKapali(QFileInfo(klasor).fileName());
            if (kapali && kusak == g.sonHazirlik &&
                uy.tarama().tur() != TaramaDurumu::Tur::duraklatildi) {
                uy.kapaliKatalogDuraklat(duraklatildiMetni());
            }
            if (kusak == g.sonHazirlik && !kapali) {
                if (sonuc.hata) {
                    const bool kilit = kilitMi(sonuc.hata);
                    if (!kilit || !kilittenSonraDene(uy, kusak)) {
                        g.kilitDenemesi = 0;
                        uy.setHazirlikBeklemesi(std::nullopt);
                        const QString metin = hataMetni(sonuc.hata);
                        uy.setTaramaHatasi(kilit ? kilitMetni(metin) : metin);
                    }
                } else {
                    g.kilitDenemesi = 0;
                    uy.setHazirlikBeklemesi(std::nullopt);
                    Hazirlik& h = *sonuc.deger;
                    eskileriBirak(g);
                    g.kareler = std::move(h.kareler);
                    g.dizin = std::move(h.dizin);
                    g.tarayici = std::move(h.tarayici);
                    g.gModel = std::move(h.model);
                    g.klasor = klasor;
                    g.bilinen = h.bilinen;
                    g.ayrilanlar = std::move(h.ayrilanlar);
                    const bool sayilar = sayilariAl(uy, klasor);
                    if (sayilar) {
                        uy.setBekleyenDiskler(bekleyenDiskSayilari(g.ayrilanlar, {}));
                        uy.setTaranacak(h.bekleyen);
                        uy.setTaranmisSayisi(h.biten);
                        uy.setTahminiSaniye(h.hiz > 0 ? std::optional<double>(
                                                            static_cast<double>(h.bekleyen) / h.hiz)
                                                      : std::nullopt);
                    }
                    // A preparation that restores the engine objects under a pause leaves
                    // the pause shown and starts nothing by itself.
                    const bool koru = kusak == g.duraklamayiKoruyan &&
                                      uy.tarama().tur() == TaramaDurumu::Tur::duraklatildi;
                    if (!koru)
                        uy.setTarama(h.bekleyen == 0 && uy.ilkTaramaBitti()
                                         ? TaramaDurumu::bitti()
                                         : TaramaDurumu::hazir());
                    // The plug-in's file was written beside the list by the task.
                    if (h.sorunlular && sayilar) uy.setSorunlular(*h.sorunlular);
                    g.listeTarihi = h.okundu;
                    // A scan remembered as running goes on; with nothing left to scan (all
                    // was stored before its end was recorded) it ends at once as finished.
                    if (!koru && (uy.taramaSuruyordu() ||
                                  (h.bekleyen > 0 && uy.ilkTaramaBitti() && uy.otomatikTara()))) {
                        g.baslatBekliyor = false;
                        uy.taramayiBaslat();
                    }
                }
            } else if (sonuc.deger) {
                // A dropped result's store closes before the next preparation opens one.
                g.birakilacaklar.push_back(std::make_shared<Hazirlik>(std::move(*sonuc.deger)));
            }
            sirayiIsle(uy);
        });
}

bool Uygulama::Tarama::kilittenSonraDene(Uygulama& u, std::uint64_t kusak) {
    Tarama& t = *u.taramaGrubu_;
    if (!u.taramaSuruyordu() || t.kilitDenemesi + 1 >= kKilitDenemeleri) return false;
    const int denenen = ++t.kilitDenemesi;
    u.setHazirlikBeklemesi(
        HazirlikBeklemesi{HazirlikBeklemesi::Neden::dizin, denenen + 1, kKilitDenemeleri});
    Uygulama* up = &u;
    sonra(u, kKilitAraligi * (1 << (denenen - 1)), [up, kusak] {
        Tarama& g = *up->taramaGrubu_;
        // Only when nothing happened meanwhile: no newer preparation, start or pause, no
        // model switch or storage move.
        if (g.sonHazirlik != kusak || g.hazirlikGorevde || g.siradakiHazirlik || g.calisan ||
            !up->taramaSuruyordu() || up->tasiniyor() ||
            up->tarama().tur() != TaramaDurumu::Tur::hazirlaniyor)
            return;
        up->taramayaHazirlan();
    });
    return true;
}

void Uygulama::Tarama::sonra(Uygulama& u, std::chrono::milliseconds sure,
                             std::function<void()> is) {
    Tarama& t = *u.taramaGrubu_;
    if (t.zamanla) {
        t.zamanla(sure, std::move(is));
    } else {
        QTimer::singleShot(sure, &u, std::move(is));
    }
}

// Runs what waited for the work that just ended: the newest preparation asked for,
// else a start.
void Uygulama::Tarama::sirayiIsle(Uygulama& u) {
    Tarama& t = *u.taramaGrubu_;
    if (t.calisan || t.hazirlikGorevde) return;
    if (t.siradakiHazirlik) {
        auto hazirlik = std::move(t.siradakiHazirlik);
        t.siradakiHazirlik = nullptr;
        hazirlik();
        return;
    }
    if (t.baslatBekliyor) {
        t.baslatBekliyor = false;
        if (u.tarama().tur() == TaramaDurumu::Tur::suruyor) {
            calistir(u);  // the start already showed the scan as running
        } else {
            u.taramayiBaslat();
        }
    }
}

// --- Run ----------------------------------------------------------------------------

void Uygulama::taramayiBaslat() {
    Tarama& t = *taramaGrubu_;
    if (aktifKatalogKapali()) {
        // Resume of a switched-off catalog: switched on as its switch in the settings
        // does (which prepares it), and scanned once prepared.
        setTaramaSuruyordu(true);
        katalogTaramasiniDegistir(*katalog());
        return;
    }
    if (tasiniyor()) {
        // The store may be moving, or the model changing: started when that ends.
        t.baslatIstendi = true;
        return;
    }
    if (t.hazirlikGorevde || t.siradakiHazirlik) {
        // Started once the preparation's result is in.
        t.baslatBekliyor = true;
        return;
    }
    if (!t.dizin || !t.gModel) return;
    ++t.kusak;
    t.pilBeklemesi = false;
    setKurulumBitti(true);
    setTaramaSuruyordu(true);
    setTarama(TaramaDurumu::suruyor());
    setHazirlikBeklemesi(std::nullopt);
    // Until this run reports: the list's photos stored so far, out of the whole list.
    setIlerleme(Tarama::bilinenSayilar(*this));
    if (t.calisan) {
        // The previous scan finishes its photos in flight first.
        t.calisan->tarayici->iptal();
        t.baslatBekliyor = true;
        return;
    }
    Tarama::calistir(*this);
}

void Uygulama::Tarama::calistir(Uygulama& u) {
    Tarama& t = *u.taramaGrubu_;
    auto c = std::make_shared<Calisma>();
    c->tarayici = std::make_shared<Tarayici>(t.gModel, t.dizin);
    c->dizin = t.dizin;
    c->klasor = t.klasor;
    c->kusak = t.kusak;
    t.tarayici = c->tarayici;
    if (u.uykuEngelle()) c->uyku = platform::system().keepAwake(kUykuNedeni);
    t.calisan = c;

    // Fixed for this scan.
    const std::vector<Kare> kareler = t.kareler;
    const bool pildeDuraklat = u.pildeDuraklat();
    const std::shared_ptr<Tarayici> tarayici = c->tarayici;
    const std::shared_ptr<Dizin> dizin = c->dizin;
    const std::uint64_t kusak = c->kusak;
    const std::shared_ptr<AnaKuyruk> kuyruk = t.kuyruk;
    Uygulama* up = &u;

    arkada(
        t.kuyruk,
        [kareler, pildeDuraklat, tarayici, dizin, klasor = c->klasor, kusak, kuyruk, up] {
            Bitis bitis;
            auto bildir = [&](const Tarayici::Ilerleme& ilerleme) {
                if (pildeDuraklat && Uygulama::pildeMi()) {
                    bitis.pildeDurdu = true;
                    tarayici->iptal();
                }
                anaIpligeGonder(kuyruk, [up, ilerleme, kusak] {
                    Tarama& g = *up->taramaGrubu_;
                    if (g.kusak != kusak) return;
                    g.raporKusagi = kusak;
                    g.bilinen.biten = ilerleme.biten;
                    up->setIlerleme(ilerleme);
                });
            };
            try {
                tarayici->tara(kareler, bildir);
            } catch (...) {
                bitis.hata = hataMetni(std::current_exception());
            }
            // Read here, on the scan's own connection, so a large store never holds the
            // main thread.
            bitis.sorunlular = dizin->sorunlular();
            const std::unordered_set<std::string> bitenler = dizin->bitenler();
            bitis.biten = static_cast<qint64>(bitenler.size());
            bitis.bilinen = bilinenIlerleme(kareler, bitenler, bitis.sorunlular);
            okunamayanlariYaz(klasor, bitis.sorunlular);
            return bitis;
        },
        [up, c](ArkaSonuc<Bitis>& sonuc) {
            Bitis bitis;
            if (sonuc.hata) {
                bitis.hata = hataMetni(sonuc.hata);
                bitis.sorunlular = c->dizin->sorunlular();
                okunamayanlariYaz(c->klasor, bitis.sorunlular);
            } else {
                bitis = std::move(*sonuc.deger);
            }
            bitti(*up, c, std::move(bitis));
        });
}

// --- End ----------------------------------------------------------------------------

void Uygulama::Tarama::bitti(Uygulama& u, const std::shared_ptr<Calisma>& c, Bitis bitis) {
    Tarama& t = *u.taramaGrubu_;
    const bool iptal = bitis.hata.has_value() || c->tarayici->durdur.load();
    c->uyku.reset();
    if (t.calisan == c) t.calisan.reset();
    const bool guncel = c->kusak == t.kusak;
    if (bitis.hata && guncel) u.setTaramaHatasi(*bitis.hata);

    // The ended scan's rows went to its own catalog's file; the views show them while
    // its store is still the active one and its catalog the one they name.
    const bool sayilar = c->dizin == t.dizin && sayilariAl(u, c->klasor);
    if (c->dizin == t.dizin && bitis.bilinen) t.bilinen = *bitis.bilinen;
    if (sayilar) {
        u.setSorunlular(bitis.sorunlular);
        u.setBekleyenDiskler(bekleyenDiskSayilari(t.ayrilanlar, bitis.sorunlular));
        // A run started since (a Resume before this end), or a pause whose run no longer
        // reports, shows the fresh counts (until that run reports itself).
        const TaramaDurumu::Tur tur = u.tarama().tur();
        if (t.raporKusagi != t.kusak &&
            (tur == TaramaDurumu::Tur::suruyor || tur == TaramaDurumu::Tur::duraklatildi))
            u.setIlerleme(t.bilinen);
    }

    // A newer preparation or start owns the state now.
    if (!guncel) {
        sirayiIsle(u);
        return;
    }
    if (u.tarama().tur() == TaramaDurumu::Tur::duraklatildi) return;
    if (iptal) {
        if (u.pildeDuraklat() && pildeMi()) {
            u.setTarama(TaramaDurumu::duraklatildi(
                Dil::metin(QStringLiteral("On battery; resumes when plugged in"),
                           QStringLiteral("Pil gücünde; prize takınca sürer"))));
            u.pilBekle();
        } else if (!bitis.hata && bitis.pildeDurdu) {
            // Stopped on battery, but mains power is back or the setting was switched
            // off: go on as the battery wait would have.
            u.taramayiBaslat();
        }
        return;
    }
    const QString taranan = QString::fromStdString(c->tarayici->model->ad());
    if (u.aramaModeliKimligi() != taranan) {
        // Searches move to the index and text encoder of the model just scanned (whose
        // store is now complete); the search group drops its encoder and index cache
        // when `aramaModeli` changes.
        u.setAramaModeli(taranan);
        u.metniOnYukle();
    }
    // The scan stays remembered as running until the rest of its end is recorded: a crash
    // in between leaves it remembered, and the next launch's preparation ends it again.
    u.setIlkTaramaBitti(true);
    u.setTaramaSuruyordu(false);
    if (sayilar) u.setTaranmisSayisi(bitis.biten);
    u.setTarama(TaramaDurumu::bitti());
}

// --- Pause and battery --------------------------------------------------------------

void Uygulama::duraklat(const QString& neden) {
    Tarama& t = *taramaGrubu_;
    setTaramaSuruyordu(false);
    if (t.tarayici) t.tarayici->iptal();
    if (t.calisan) t.calisan->tarayici->iptal();
    // A start waiting for the stopped scan's end is called off, and so are a start asked
    // for during a model switch or a storage move and a battery wait.
    t.baslatBekliyor = false;
    t.baslatIstendi = false;
    t.pilBeklemesi = false;
    t.kilitDenemesi = 0;
    setHazirlikBeklemesi(std::nullopt);
    setTarama(TaramaDurumu::duraklatildi(neden));
    // Paused before a run reported (on the ready summary, or while a preparation ran):
    // what is known of the list, as a start shows it; never 0 out of the pending count.
    if (!ilerleme()) setIlerleme(Tarama::bilinenSayilar(*this));
}

void Uygulama::pilBekle() {
    Tarama& t = *taramaGrubu_;
    t.pilBeklemesi = true;
    Tarama::pilDene(*this, t.kusak);
}

// One test of the battery wait: the first comes at once, the next 30 seconds later.
void Uygulama::Tarama::pilDene(Uygulama& u, std::uint64_t kusak) {
    Tarama& t = *u.taramaGrubu_;
    const auto kendiDuraklamasi = [&] {
        return t.pilBeklemesi && t.kusak == kusak &&
               u.tarama().tur() == TaramaDurumu::Tur::duraklatildi;
    };
    if (!kendiDuraklamasi()) return;
    if (pildeMi()) {
        Uygulama* up = &u;
        sonra(u, kPilAraligi, [up, kusak] { pilDene(*up, kusak); });
        return;
    }
    t.pilBeklemesi = false;
    u.taramayiBaslat();
}

// --- Model switch and storage move -------------------------------------------------

void Uygulama::Tarama::tasimaBasladi(Uygulama& u) {
    Tarama& t = *u.taramaGrubu_;
    t.hazirlikIstendi = t.hazirlikGorevde || static_cast<bool>(t.siradakiHazirlik);
    if (t.modelBekleyen != 0) {
        // It read nothing yet: dropped now, not when the model run ends.
        t.modelBekleyen = 0;
        t.hazirlikGorevde = false;
    }
    t.baslatIstendi = false;
    t.siradakiHazirlik = nullptr;
    t.baslatBekliyor = false;
    t.sonHazirlik = ++t.kusak;
}

void Uygulama::Tarama::istenenleriYap(Uygulama& u, bool hazirlandi) {
    Tarama& t = *u.taramaGrubu_;
    const bool hazirlik = std::exchange(t.hazirlikIstendi, false);
    const bool baslat = std::exchange(t.baslatIstendi, false);
    if (hazirlik && !hazirlandi) u.taramayaHazirlan();
    if (baslat) u.taramayiBaslat();
}

void Uygulama::kapaliKatalogDuraklat(const QString& neden) {
    taramaGrubu_->siradakiHazirlik = nullptr;
    duraklat(neden);
}

bool Uygulama::pildeMi() {
    return platform::system().powerSource() == std::optional<std::string>(platform::kBatteryPower);
}

// --- Counts of the active catalog ---------------------------------------------------

bool Uygulama::Tarama::sayilariAl(Uygulama& u, const QString& klasor) {
    const QString kimlik = QFileInfo(klasor).fileName();
    if (!u.katalog() || u.katalog()->kimlik() != kimlik) return false;
    u.taramaGrubu_->sayilarinKatalogu = kimlik;
    return true;
}

std::optional<Tarayici::Ilerleme> Uygulama::Tarama::bilinenSayilar(const Uygulama& u) {
    const Tarama& t = *u.taramaGrubu_;
    if (!t.dizin || t.sayilarinKatalogu.isEmpty() ||
        QFileInfo(t.klasor).fileName() != t.sayilarinKatalogu)
        return std::nullopt;
    return t.bilinen;
}

void Uygulama::Tarama::katalogDegisti(Uygulama& u) {
    Tarama& t = *u.taramaGrubu_;
    if (t.sayilarinKatalogu.isEmpty()) return;
    if (u.katalog() && u.katalog()->kimlik() == t.sayilarinKatalogu) return;
    // Another catalog (or none): nothing of the previous one is shown under its name
    // until a preparation or a scan end of this one publishes its own counts.
    t.sayilarinKatalogu.clear();
    u.setTaranacak(std::nullopt);
    u.setTaranmisSayisi(std::nullopt);
    u.setTahminiSaniye(std::nullopt);
    u.setIlerleme(std::nullopt);
    u.setBekleyenDiskler({});
    u.setSorunlular({});
}

// --- The plug-in's unreadable-photo file --------------------------------------------

void Uygulama::okunamayanlariBildir() {
    if (!katalog()) return;
    okunamayanlariYaz(katalog()->klasor, sorunlular());
}

}  // namespace sakvel
