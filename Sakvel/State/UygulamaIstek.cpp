// The plug-in's requests. A request's fields are taken out of its body before it reaches
// the main thread (`istegiAyir`, on the server's thread or in its background work), and
// what it asks for is decided on the main thread, in the language of that moment, from the
// target, the catalog and the small values alone. The search index, the number map and the
// text encoder are loaded in background work (one load for every request that finds the
// same thing missing); the numbers become ids, the text is encoded, the index scored and
// the reply's JSON made in background work too, which answers the connection itself. A
// large request's content, its ids and a replaced or dropped index are freed there as well.
// So no request holds the event loop, whatever the size of the catalog or of the request.
#include "Sakvel/State/HataMetni.hpp"
#include "Sakvel/State/UygulamaIstek.hpp"

#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <cmath>
#include <exception>
#include <filesystem>
#include <limits>
#include <span>
#include <string_view>
#include <unordered_set>
#include <utility>

#include "Platform/System/System.hpp"
#include "Sakvel/Services/Dil.hpp"
#include "Sakvel/Services/Lightroom.hpp"
#include "SakvelCore/Hata.hpp"
#include "SakvelCore/Liste.hpp"

namespace sakvel {
namespace {

namespace fs = std::filesystem;

// An index is reused until this many milliseconds after its load finished.
constexpr std::int64_t kDizinOmru = 300'000;
constexpr std::int64_t kVarsayilanAdet = 100;

fs::path yerelYol(const QString& yol) {
    return fs::path(QFile::encodeName(yol).toStdString());
}

QJsonObject hataYaniti(const QString& metin) {
    return {{QStringLiteral("hata"), metin}};
}

// A JSON number holding a whole number that fits 64 bits (5 and 5.0 alike).
std::optional<std::int64_t> tamSayi(const QJsonValue& deger) {
    if (!deger.isDouble()) return std::nullopt;
    const double d = deger.toDouble();
    if (!std::isfinite(d) || std::trunc(d) != d) return std::nullopt;
    if (d < -9223372036854775808.0 || d >= 9223372036854775808.0) return std::nullopt;
    return deger.toInteger(static_cast<std::int64_t>(d));
}

// The catalog id of a request, when it can name a folder inside the catalog folders.
std::optional<QString> katalogKimligi(const QJsonObject& govde) {
    const QJsonValue deger = govde.value(QStringLiteral("katalog"));
    if (!deger.isString()) return std::nullopt;
    QString kimlik = deger.toString();
    if (kimlik.isEmpty() || kimlik == QLatin1String(".") || kimlik == QLatin1String("..") ||
        kimlik.contains(u'/') || kimlik.contains(QChar(u'\0'))) {
        return std::nullopt;
    }
    return kimlik;
}

// A folder's name holds at most this many bytes, and a catalog's id is its folder's name;
// a longer id (each UTF-16 unit is at least one byte of the name) names no catalog.
constexpr qsizetype kEnUzunAd = 255;
// Request content larger than this (bytes) is freed in background work.
constexpr qsizetype kBuyukIcerik = 64 * 1024;

// "numaralar" when it is an array of whole numbers; none otherwise.
std::optional<std::vector<std::int64_t>> numaraListesi(const QJsonValue& deger) {
    if (!deger.isArray()) return std::nullopt;
    const QJsonArray dizi = deger.toArray();
    std::vector<std::int64_t> numaralar;
    numaralar.reserve(static_cast<std::size_t>(dizi.size()));
    for (const QJsonValue& v : dizi) {
        const auto n = tamSayi(v);
        if (!n) return std::nullopt;
        numaralar.push_back(*n);
    }
    return numaralar;
}

// Content modification time of a file in nanoseconds; the minimum when unreadable.
std::int64_t degisimZamani(const QString& dosya) {
    struct stat st {};
    if (::stat(QFile::encodeName(dosya).constData(), &st) != 0) {
        return std::numeric_limits<std::int64_t>::min();
    }
    return static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec;
}

// Frees `deger` in background work: an index of millions of photos, or a request's
// millions of numbers, takes a while to give back to the system.
template <class T>
void arkadaBirak(T deger) {
    arkaHavuz().start([d = std::make_shared<T>(std::move(deger))]() mutable { d.reset(); });
}

// Scopes of more ids than this are freed in background work.
constexpr std::size_t kBuyukKapsam = 10'000;

QString taranmadiMetni() {
    return Dil::metin(QStringLiteral("This catalog has not been scanned yet. Open Sakvel and "
                                     "start the scan."),
                      QStringLiteral("Bu katalog henüz taranmadı. Sakvel'i açıp taramayı "
                                     "başlatın."));
}

// One request on its way: what it asks, what it has gathered, and its texts.
struct Talep {
    ~Talep() {
        if (kapsam && kapsam->size() > kBuyukKapsam) arkadaBirak(std::move(kapsam));
    }

    QString yol;
    QString katalog;
    std::int64_t adet = kVarsayilanAdet;
    float esik = 0.97f;
    // The text, the photo id and the numbers: read in background work only.
    std::shared_ptr<const EklentiIstegi> icerik;
    Sunucu::Yanitla yanitla;
    QString vektorYok;       // "/benzer" of a photo without a vector
    QString boyutUyusmuyor;  // a query of another width than the index

    std::shared_ptr<const AramaDizini> dizin;
    std::optional<std::vector<std::string>> kapsam;  // ids in request order, each once
};

// The ranked reply of "/ara" and "/benzer". Background work.
QJsonObject siraliYanit(const Talep& t, std::span<const float> sorgu,
                        const std::unordered_set<std::string>& haric) {
    std::optional<std::unordered_set<std::string>> kume;
    if (t.kapsam) kume.emplace(t.kapsam->begin(), t.kapsam->end());
    const std::vector<AramaDizini::Sonuc> sonuclar = t.dizin->ara(sorgu, t.adet, haric, kume);
    QJsonArray kimlikler;
    QJsonArray benzerlikler;
    for (const AramaDizini::Sonuc& s : sonuclar) {
        kimlikler.append(QString::fromStdString(s.uuid));
        benzerlikler.append(static_cast<double>(s.benzerlik));
    }
    // The master count of the newest photo list, when it is this catalog's.
    std::int64_t toplam = 0;
    const std::optional<Lightroom::Katalog> son = Lightroom::sonListe();
    if (son && son->kimlik() == t.katalog) toplam = son->ozet.asil;
    return {{QStringLiteral("sonuc"), kimlikler},
            {QStringLiteral("benzerlik"), benzerlikler},
            {QStringLiteral("taranan"), static_cast<qint64>(t.dizin->kimlikler().size())},
            {QStringLiteral("toplam"), static_cast<qint64>(toplam)}};
}

void araYanitla(const Talep& t, const MetinModeli& model) {
    try {
        const QByteArray& metin = t.icerik->metin;
        const std::vector<float> sorgu =
            model.vektor(std::string_view(metin.constData(), std::size_t(metin.size())));
        if (t.dizin->boyut() != 0 && sorgu.size() != t.dizin->boyut()) {
            t.yanitla(hataYaniti(t.boyutUyusmuyor));
            return;
        }
        t.yanitla(siraliYanit(t, sorgu, {}));
    } catch (...) {
        t.yanitla(hataYaniti(hataMetni(std::current_exception())));
    }
}

void benzerYanitla(const Talep& t) {
    try {
        const QByteArray& uuid = t.icerik->uuid;
        const std::string secili(uuid.constData(), std::size_t(uuid.size()));
        const std::optional<std::vector<float>> vektor = t.dizin->vektor(secili);
        if (!vektor) {
            t.yanitla(hataYaniti(t.vektorYok));
            return;
        }
        t.yanitla(siraliYanit(t, *vektor, {secili}));
    } catch (...) {
        t.yanitla(hataYaniti(hataMetni(std::current_exception())));
    }
}

void gruplarYanitla(const Talep& t) {
    try {
        const AramaDizini::Gruplar g = t.dizin->gruplar(t.kapsam, t.esik);
        QJsonArray gruplar;
        for (const std::vector<std::string>& grup : g.gruplar) {
            QJsonArray kimlikler;
            for (const std::string& k : grup) kimlikler.append(QString::fromStdString(k));
            gruplar.append(kimlikler);
        }
        t.yanitla({{QStringLiteral("gruplar"), gruplar},
                   {QStringLiteral("taranmamis"), static_cast<qint64>(g.taranmamis)}});
    } catch (...) {
        t.yanitla(hataYaniti(hataMetni(std::current_exception())));
    }
}

// Runs `is` in background work that answers by itself.
template <class F>
void arkada(F is) {
    arkaHavuz().start(std::move(is));
}

}  // namespace

std::shared_ptr<const EklentiIstegi> Uygulama::istegiAyir(const QString& yol,
                                                          const QJsonObject& govde) {
    auto icerik = std::make_unique<EklentiIstegi>();
    icerik->yol = yol;
    if (std::optional<QString> katalog = katalogKimligi(govde)) {
        if (katalog->size() > kEnUzunAd) {
            icerik->katalogUzun = true;
        } else {
            icerik->katalog = std::move(katalog);
        }
    }
    icerik->adet = tamSayi(govde.value(QStringLiteral("adet")));
    const QJsonValue esik = govde.value(QStringLiteral("esik"));
    icerik->ayni = esik.isString() && esik.toString() == QLatin1String("ayni");
    const QJsonValue metin = govde.value(QStringLiteral("metin"));
    if (metin.isString()) icerik->metin = metin.toString().toUtf8();
    const QJsonValue uuid = govde.value(QStringLiteral("uuid"));
    if (uuid.isString()) icerik->uuid = uuid.toString().toUtf8();
    icerik->numaralar = numaraListesi(govde.value(QStringLiteral("numaralar")));

    const std::size_t boyut =
        std::size_t(icerik->yol.size()) * sizeof(QChar) + std::size_t(icerik->metin.size()) +
        std::size_t(icerik->uuid.size()) +
        (icerik->numaralar ? icerik->numaralar->size() * sizeof(std::int64_t) : 0);
    const bool buyuk = boyut > std::size_t(kBuyukIcerik);
    // Whichever thread lets go of it last (the main thread too), a large one is freed in
    // background work.
    return std::shared_ptr<const EklentiIstegi>(icerik.release(), [buyuk](const EklentiIstegi* i) {
        if (buyuk) {
            arkaHavuz().start([i] { delete i; });
        } else {
            delete i;
        }
    });
}

void Uygulama::istek(std::shared_ptr<const EklentiIstegi> icerik, Sunucu::Yanitla yanitla) {
    const QString& yol = icerik->yol;
    if (yol == QLatin1String("/durum")) {
        const std::optional<std::string> surum = platform::system().appVersion();
        yanitla({{QStringLiteral("surum"),
                  surum ? QString::fromStdString(*surum) : QStringLiteral("geliştirme")}});
        return;
    }
    const bool ara = yol == QLatin1String("/ara");
    const bool benzer = yol == QLatin1String("/benzer");
    const bool gruplar = yol == QLatin1String("/gruplar");
    if (!ara && !benzer && !gruplar) {
        // The target, as long as a request may be, is copied into the reply in background
        // work.
        arkada([icerik = std::move(icerik), yanitla = std::move(yanitla),
                onEk = Dil::metin(QStringLiteral("Unknown request: "),
                                  QStringLiteral("Bilinmeyen istek: "))] {
            yanitla(hataYaniti(onEk + icerik->yol));
        });
        return;
    }

    if (icerik->katalogUzun) {
        // No catalog has such an id, so none is switched off and none has an index.
        yanitla(hataYaniti(taranmadiMetni()));
        return;
    }
    if (!icerik->katalog) {
        yanitla(hataYaniti(Dil::metin(QStringLiteral("Catalog information missing"),
                                      QStringLiteral("Katalog bilgisi eksik"))));
        return;
    }
    const QString katalog = *icerik->katalog;
    const std::optional<bool> karar = katalogKarari(katalog);
    if (karar && !*karar) {
        yanitla(hataYaniti(Dil::metin(
            QStringLiteral("Sakvel is off for this catalog. Turn it on in Sakvel › Settings › "
                           "Catalogs."),
            QStringLiteral("Sakvel bu katalogda kapalı. Sakvel › Ayarlar › Kataloglar'dan "
                           "açabilirsiniz."))));
        return;
    }

    auto t = std::make_shared<Talep>();
    t->yol = yol;
    t->katalog = katalog;
    if (icerik->adet) t->adet = *icerik->adet;
    t->esik = icerik->ayni ? 0.985f : 0.97f;
    t->icerik = std::move(icerik);
    t->yanitla = std::move(yanitla);
    t->vektorYok = Dil::metin(QStringLiteral("The selected photo has not been scanned yet."),
                              QStringLiteral("Seçili kare henüz taranmadı."));
    t->boyutUyusmuyor =
        Dil::metin(QStringLiteral("The search model does not match this catalog's index. Open "
                                  "Sakvel and scan the catalog again."),
                   QStringLiteral("Arama modeli bu kataloğun diziniyle uyuşmuyor. Sakvel'i açıp "
                                  "kataloğu yeniden tarayın."));

    // After the index and the scope: the search itself.
    auto aramayaGec = [this, t] {
        if (t->yol == QLatin1String("/gruplar")) {
            arkada([t] { gruplarYanitla(*t); });
        } else if (t->yol == QLatin1String("/benzer")) {
            arkada([t] { benzerYanitla(*t); });
        } else {
            metinModeliniYukle([t](ArkaSonuc<std::shared_ptr<const MetinModeli>>& s) {
                if (s.hata) {
                    t->yanitla(hataYaniti(hataMetni(s.hata)));
                    return;
                }
                arkada([t, model = *s.deger] { araYanitla(*t, *model); });
            });
        }
    };

    aramaDizini(katalog, [this, t, aramayaGec](ArkaSonuc<std::shared_ptr<const AramaDizini>>& s) {
        if (s.hata) {
            t->yanitla(hataYaniti(hataMetni(s.hata)));
            return;
        }
        t->dizin = *s.deger;
        if (!t->icerik->numaralar) {
            aramayaGec();  // no scope: the whole index
            return;
        }
        // The numbers share the request content's lifetime; they become ids in background
        // work.
        kimlikler(
            t->katalog,
            std::shared_ptr<const std::vector<std::int64_t>>(t->icerik, &*t->icerik->numaralar),
            [t, aramayaGec](ArkaSonuc<std::vector<std::string>>& k) {
                if (k.hata) {
                    t->yanitla(hataYaniti(hataMetni(k.hata)));
                    return;
                }
                t->kapsam = std::move(*k.deger);
                aramayaGec();
            });
    });
}

void Uygulama::aramaDizini(const QString& kimlik, Yuklendi<AramaDizini> sonra) {
    Istek& d = *istek_;
    const QString dosya = dizinDosyasi(kimlik, aramaModeliKimligi());
    // A hit does not renew the load time; an entry of another file (another search
    // model or storage folder) is no hit.
    const auto it = d.aramaDizinleri.find(kimlik);
    if (it != d.aramaDizinleri.end() && it->second.dosya == dosya &&
        d.saat() - it->second.zaman < kDizinOmru) {
        ArkaSonuc<std::shared_ptr<const AramaDizini>> sonuc;
        sonuc.deger = it->second.dizin;
        sonra(sonuc);
        return;
    }
    const QString anahtar = kimlik + QChar(u'\0') + dosya;
    if (!d.dizinYuklemeleri.bekle(anahtar, std::move(sonra))) return;
    ++d.dizinYuklemeSayisi;
    const std::uint64_t kusak = d.kusak;
    const std::string taranmadi = taranmadiMetni().toStdString();
    arkadaCalistir(
        this,
        [dosya, taranmadi]() -> std::shared_ptr<const AramaDizini> {
            const fs::path f = yerelYol(dosya);
            std::error_code ec;
            if (!fs::exists(f, ec)) throw Hata("Sakvel", 1, taranmadi);
            return std::make_shared<const AramaDizini>(f);
        },
        [this, kimlik, dosya, anahtar, kusak](ArkaSonuc<std::shared_ptr<const AramaDizini>>& s) {
            Istek& o = *istek_;
            // A failed load leaves the cache as it was; one made before the caches were
            // dropped is handed to its waiters only.
            if (!s.hata && o.kusak == kusak) {
                Istek::DizinKaydi& kayit = o.aramaDizinleri[kimlik];
                arkadaBirak(std::move(kayit.dizin));
                kayit = Istek::DizinKaydi{*s.deger, dosya, o.saat()};
            }
            o.dizinYuklemeleri.bitir(anahtar, s);
        });
}

void Uygulama::kimlikler(const QString& kimlik,
                         std::shared_ptr<const std::vector<std::int64_t>> numaralar,
                         std::function<void(ArkaSonuc<std::vector<std::string>>&)> sonra) {
    Istek& d = *istek_;
    const QString dosya =
        Lightroom::listeler() + QLatin1Char('/') + kimlik + QStringLiteral("/liste.jsonl");
    const std::int64_t tarih = degisimZamani(dosya);
    const std::string eski =
        Dil::metin(QStringLiteral("The photo list is out of date. Run Library › Plug-in Extras "
                                  "› Sync Photo List once."),
                   QStringLiteral("Fotoğraf listesi eski. Library › Plug-in Extras › Fotoğraf "
                                  "Listesini Eşitle'yi bir kez çalıştırın."))
            .toStdString();

    // With the map: the numbers become ids in background work, which also lets go of them.
    auto esle = [this, numaralar = std::move(numaralar), sonra = std::move(sonra),
                 eski](ArkaSonuc<std::shared_ptr<const NumaraHaritasi>>& s) mutable {
        if (s.hata) {
            ArkaSonuc<std::vector<std::string>> sonuc;
            sonuc.hata = s.hata;
            sonra(sonuc);
            return;
        }
        arkadaCalistir(
            this,
            [harita = *s.deger, numaralar = std::move(numaralar), eski]() mutable
            -> std::vector<std::string> {
                const std::shared_ptr<const std::vector<std::int64_t>> sayilar =
                    std::move(numaralar);
                if (harita->empty()) {
                    if (sayilar->empty()) return {};
                    throw Hata("Sakvel", 2, eski);
                }
                std::vector<std::string> ids;
                std::unordered_set<std::string_view> gorulen;
                for (const std::int64_t n : *sayilar) {
                    const auto it = harita->find(n);
                    if (it == harita->end()) continue;
                    // A master and its virtual copy both map to the master: it stands once.
                    if (gorulen.insert(it->second).second) ids.push_back(it->second);
                }
                return ids;
            },
            sonra);
    };

    const auto it = d.numaraListeleri.find(kimlik);
    if (it != d.numaraListeleri.end() && it->second.tarih == tarih) {
        ArkaSonuc<std::shared_ptr<const NumaraHaritasi>> sonuc;
        sonuc.deger = it->second.harita;
        esle(sonuc);
        return;
    }
    const QString anahtar = kimlik + QChar(u'\0') + QString::number(tarih);
    if (!d.numaraYuklemeleri.bekle(anahtar, std::move(esle))) return;
    ++d.numaraYuklemeSayisi;
    arkadaCalistir(
        this,
        [dosya]() -> std::shared_ptr<const NumaraHaritasi> {
            return std::make_shared<const NumaraHaritasi>(Liste::numaralar(yerelYol(dosya)));
        },
        [this, kimlik, tarih, anahtar](ArkaSonuc<std::shared_ptr<const NumaraHaritasi>>& s) {
            Istek& o = *istek_;
            if (!s.hata) o.numaraListeleri[kimlik] = Istek::NumaraKaydi{*s.deger, tarih};
            o.numaraYuklemeleri.bitir(anahtar, s);
        });
}

void Uygulama::metinModeliniYukle(Yuklendi<MetinModeli> sonra) {
    Istek& d = *istek_;
    const QString klasor =
        QDir(kayitYeriYolu()).filePath(QStringLiteral("modeller/") + aramaModeliKimligi());
    if (d.metinModeli && d.metinKlasoru == klasor) {
        ArkaSonuc<std::shared_ptr<const MetinModeli>> sonuc;
        sonuc.deger = d.metinModeli;
        sonra(sonuc);
        return;
    }
    if (!d.metinYuklemeleri.bekle(klasor, std::move(sonra))) return;
    ++d.metinYuklemeSayisi;
    const std::uint64_t kusak = d.kusak;
    arkadaCalistir(
        this,
        [klasor]() -> std::shared_ptr<const MetinModeli> {
            const fs::path k = yerelYol(klasor);
            return std::make_shared<const MetinModeli>(k, k / "derlenmis");
        },
        [this, klasor, kusak](ArkaSonuc<std::shared_ptr<const MetinModeli>>& s) {
            Istek& o = *istek_;
            // Kept only while it is still the search model's encoder: a load that finishes
            // after the search model or the storage folder changed serves its own
            // waiters and is dropped.
            const QString simdiki =
                QDir(kayitYeriYolu()).filePath(QStringLiteral("modeller/") + aramaModeliKimligi());
            if (!s.hata && o.kusak == kusak && klasor == simdiki &&
                !(o.metinModeli && o.metinKlasoru == simdiki)) {
                o.metinModeli = *s.deger;
                o.metinKlasoru = klasor;
            }
            o.metinYuklemeleri.bitir(klasor, s);
        });
}

void Uygulama::aramayiBirak() {
    Istek& d = *istek_;
    d.metinModeli.reset();
    d.metinKlasoru.clear();
    arkadaBirak(std::exchange(d.aramaDizinleri, {}));
    ++d.kusak;
}

}  // namespace sakvel
