// The state object: settings, published state, model ids and folders, the start-up's
// request server and the plug-in's version request.
#include "Sakvel/State/Uygulama.hpp"

#include <QDir>
#include <QSettings>

#include "Sakvel/Services/AnaIplik.hpp"
#include "Sakvel/Services/Destek.hpp"
#include "Sakvel/Services/Dil.hpp"
#include "Sakvel/Services/Sunucu.hpp"

namespace sakvel {
namespace {

// A stored truth value: a bool, or the texts and numbers the settings file keeps for
// one; anything else, or nothing, gives the default.
bool ayarBool(const char* anahtar, bool varsayilan) {
    const QVariant deger = QSettings().value(QLatin1String(anahtar));
    switch (deger.typeId()) {
        case QMetaType::Bool:
            return deger.toBool();
        case QMetaType::Int:
        case QMetaType::LongLong:
        case QMetaType::UInt:
        case QMetaType::ULongLong:
        case QMetaType::Double:
            return deger.toDouble() != 0;
        case QMetaType::QString: {
            const QString metin = deger.toString();
            if (metin == QLatin1String("true") || metin == QLatin1String("1")) return true;
            if (metin == QLatin1String("false") || metin == QLatin1String("0")) return false;
            return varsayilan;
        }
        default:
            return varsayilan;
    }
}

// A stored text; nothing, or a value that is not a text, gives the default.
QString ayarMetin(const char* anahtar, const QString& varsayilan) {
    const QVariant deger = QSettings().value(QLatin1String(anahtar));
    if (deger.typeId() == QMetaType::QString) return deger.toString();
    return varsayilan;
}

void ayarYaz(const char* anahtar, const QVariant& deger) {
    QSettings().setValue(QLatin1String(anahtar), deger);
}

}  // namespace

Uygulama::Uygulama(std::shared_ptr<Etkilesim> etkilesim, QObject* ebeveyn)
    : QObject(ebeveyn),
      etkilesim_(etkilesim ? std::move(etkilesim) : qtEtkilesimi()),
      dilVarsayilani_(Dil::kod()) {}

Uygulama::~Uygulama() = default;

void Uygulama::baslat() {
    if (kurulumBitti()) setAdim(6);
    sunucuyuBaslat();
    Dil::eklentiyeBildir();
    Lightroom::eklentiyiGuncelle();
    Lightroom::menuDiliniAyarla();
}

// --- Settings ----------------------------------------------------------------

#define SAKVEL_AYAR_BOOL(ad, anahtar, varsayilan, yaz, sinyal) \
    bool Uygulama::ad() const {                                \
        return ayarBool(anahtar, varsayilan);                  \
    }                                                          \
    void Uygulama::yaz(bool deger) {                           \
        ayarYaz(anahtar, deger);                               \
        emit sinyal();                                         \
        emit degisti();                                        \
    }

#define SAKVEL_AYAR_METIN(ad, anahtar, varsayilan, yaz, sinyal) \
    QString Uygulama::ad() const {                              \
        return ayarMetin(anahtar, varsayilan);                  \
    }                                                           \
    void Uygulama::yaz(const QString& deger) {                  \
        ayarYaz(anahtar, deger);                                \
        emit sinyal();                                          \
        emit degisti();                                         \
    }

SAKVEL_AYAR_BOOL(kurulumBitti, "kurulumBitti", false, setKurulumBitti, kurulumBittiDegisti)
SAKVEL_AYAR_METIN(kayitYeriYolu, "kayitYeri", destekKlasoru(), setKayitYeriYolu,
                  kayitYeriYoluDegisti)
SAKVEL_AYAR_METIN(model, "model", QStringLiteral("iyi"), setModel, modelDegisti)
SAKVEL_AYAR_BOOL(uykuEngelle, "uykuEngelle", true, setUykuEngelle, uykuEngelleDegisti)
SAKVEL_AYAR_BOOL(pildeDuraklat, "pildeDuraklat", true, setPildeDuraklat, pildeDuraklatDegisti)
SAKVEL_AYAR_BOOL(taramaSuruyordu, "taramaSuruyordu", false, setTaramaSuruyordu,
                 taramaSuruyorduDegisti)
SAKVEL_AYAR_BOOL(ilkTaramaBitti, "ilkTaramaBitti", false, setIlkTaramaBitti, ilkTaramaBittiDegisti)
SAKVEL_AYAR_METIN(dil, "dil", dilVarsayilani_, setDil, dilDegisti)
SAKVEL_AYAR_METIN(aktifKatalog, "aktifKatalog", QString(), setAktifKatalog, aktifKatalogDegisti)
SAKVEL_AYAR_METIN(katalogKararlari, "katalogKararlari", QString(), setKatalogKararlari,
                  katalogKararlariDegisti)
SAKVEL_AYAR_METIN(gorunum, "gorunum", QStringLiteral("sistem"), setGorunum, gorunumDegisti)
SAKVEL_AYAR_BOOL(otomatikTara, "otomatikTara", true, setOtomatikTara, otomatikTaraDegisti)
SAKVEL_AYAR_METIN(aramaModeli, "aramaModeli", QString(), setAramaModeli, aramaModeliDegisti)

#undef SAKVEL_AYAR_BOOL
#undef SAKVEL_AYAR_METIN

// --- Published state ----------------------------------------------------------
// Every write notifies, equal or not.

#define SAKVEL_YAYIN(yaz, tip, alan, sinyal) \
    void Uygulama::yaz(tip deger) {          \
        alan = deger;                        \
        emit sinyal();                       \
        emit degisti();                      \
    }

SAKVEL_YAYIN(setTasiniyor, bool, tasiniyor_, tasiniyorDegisti)
SAKVEL_YAYIN(setTasimaDurumu, const std::optional<QString>&, tasimaDurumu_, tasimaDurumuDegisti)
SAKVEL_YAYIN(setGuncelleme, const std::optional<QString>&, guncelleme_, guncellemeDegisti)
SAKVEL_YAYIN(setAdim, int, adim_, adimDegisti)
SAKVEL_YAYIN(setEklentiHatasi, const std::optional<QString>&, eklentiHatasi_, eklentiHatasiDegisti)
SAKVEL_YAYIN(setEklentiAcik, bool, eklentiAcik_, eklentiAcikDegisti)
SAKVEL_YAYIN(setIndirme, double, indirme_, indirmeDegisti)
SAKVEL_YAYIN(setModelHazir, bool, modelHazir_, modelHazirDegisti)
SAKVEL_YAYIN(setModelHatasi, const std::optional<QString>&, modelHatasi_, modelHatasiDegisti)
SAKVEL_YAYIN(setTarama, const TaramaDurumu&, tarama_, taramaDegisti)
SAKVEL_YAYIN(setIlerleme, const std::optional<Tarayici::Ilerleme>&, ilerleme_, ilerlemeDegisti)
SAKVEL_YAYIN(setTahminiSaniye, std::optional<double>, tahminiSaniye_, tahminiSaniyeDegisti)
SAKVEL_YAYIN(setTaranacak, qint64, taranacak_, taranacakDegisti)
SAKVEL_YAYIN(setTaranmisSayisi, qint64, taranmisSayisi_, taranmisSayisiDegisti)
SAKVEL_YAYIN(setBekleyenDiskler, const DiskSayilari&, bekleyenDiskler_, bekleyenDisklerDegisti)
SAKVEL_YAYIN(setSorunlular, const SorunluListesi&, sorunlular_, sorunlularDegisti)
SAKVEL_YAYIN(setTaramaHatasi, const std::optional<QString>&, taramaHatasi_, taramaHatasiDegisti)
SAKVEL_YAYIN(setSorunlarAcik, bool, sorunlarAcik_, sorunlarAcikDegisti)

#undef SAKVEL_YAYIN

// --- Models, folders, names ----------------------------------------------------

QString Uygulama::modelKimligi() const {
    return model() == QLatin1String("hizli") ? QStringLiteral("base") : QStringLiteral("so400m");
}

QString Uygulama::aramaModeliKimligi() const {
    const QString arama = aramaModeli();
    return arama.isEmpty() ? modelKimligi() : arama;
}

QString Uygulama::modelKlasoru() const {
    return QDir(kayitYeriYolu()).filePath(QStringLiteral("modeller/") + modelKimligi());
}

QString Uygulama::dizinDosyasi(const QString& katalog, const std::optional<QString>& model) const {
    const QString kimlik = model.value_or(modelKimligi());
    const QString ad = kimlik == QLatin1String("so400m")
                           ? QStringLiteral("dizin.sqlite")
                           : QStringLiteral("dizin-") + kimlik + QStringLiteral(".sqlite");
    return QDir(kayitYeriYolu())
        .filePath(QStringLiteral("kataloglar/") + katalog + QLatin1Char('/') + ad);
}

std::optional<RenkSemasi> Uygulama::gorunumSemasi() const {
    const QString secim = gorunum();
    if (secim == QLatin1String("acik")) return RenkSemasi::acik;
    if (secim == QLatin1String("koyu")) return RenkSemasi::koyu;
    return std::nullopt;
}

QStringList Uygulama::adimlar() {
    if (Dil::ingilizce()) {
        return {QStringLiteral("Welcome"), QStringLiteral("Mac check"),
                QStringLiteral("Privacy"), QStringLiteral("Lightroom"),
                QStringLiteral("Model"),   QStringLiteral("Download"),
                QStringLiteral("Scan")};
    }
    return {QStringLiteral("Hoş geldiniz"), QStringLiteral("Mac kontrolü"),
            QStringLiteral("Gizlilik"),     QStringLiteral("Lightroom"),
            QStringLiteral("Model"),        QStringLiteral("İndirme"),
            QStringLiteral("Tarama")};
}

// --- Language -------------------------------------------------------------------

void Uygulama::diliSec(const QString& kod) {
    setDil(kod);
    Dil::eklentiyeBildir();
    Lightroom::menuDiliniAyarla();
    // Rows already shown are rebuilt in the new language; none stay none.
    if (!kontroller().isEmpty()) setKontroller(Sistem::kontroller(kayitYeriYolu()));
}

void Uygulama::dilDegistir() {
    const QString yeni =
        Dil::kod() == QLatin1String("en") ? QStringLiteral("tr") : QStringLiteral("en");
    diliSec(yeni);
    Uyari uyari;
    uyari.mesaj = Dil::metin(QStringLiteral("Language changed"), QStringLiteral("Dil değişti"));
    uyari.bilgi = Dil::metin(
        QStringLiteral("The names of the Sakvel menus in Lightroom change after Lightroom is quit "
                       "and reopened. Windows and messages switch right away. Your language "
                       "choice is remembered."),
        QStringLiteral("Lightroom'daki Sakvel menülerinin adları, Lightroom kapatılıp yeniden "
                       "açıldığında değişir. Pencereler ve mesajlar hemen yeni dilde gösterilir. "
                       "Dil tercihiniz hatırlanır."));
    etkilesim_->oneGetir();
    etkilesim_->uyar(uyari);
}

// --- Request server -------------------------------------------------------------

void Uygulama::sunucuyuBaslat() {
    // The handler holds the object weakly: a request that finds it gone gets the
    // quitting reply. `u` is only used on the main thread, while the object lives.
    AnaIplik ana(this);
    Uygulama* u = this;
    auto sunucu = std::make_unique<Sunucu>([ana, u](const QString& yol, const QJsonObject& govde,
                                                    const Sunucu::Yanitla& yanitla) {
        const bool gitti = !ana.gonder([u, yol, govde, yanitla] { u->istek(yol, govde, yanitla); });
        if (gitti) {
            yanitla({{QStringLiteral("hata"), Dil::metin(QStringLiteral("Sakvel is quitting"),
                                                         QStringLiteral("Sakvel kapanıyor"))}});
        }
    });
    try {
        sunucu->baslat();
        sunucu_ = std::move(sunucu);
    } catch (const std::exception& e) {
        setTaramaHatasi(Dil::metin(QStringLiteral("Could not start the search service: "),
                                   QStringLiteral("Arama sunucusu açılamadı: ")) +
                        QString::fromStdString(e.what()));
    }
}

void Uygulama::istek(const QString& yol, const QJsonObject& govde, IstekYaniti yanitla) {
    Q_UNUSED(govde);
    if (yol == QLatin1String("/durum")) {
        const std::optional<std::string> surum = platform::system().appVersion();
        yanitla({{QStringLiteral("surum"),
                  surum ? QString::fromStdString(*surum) : QStringLiteral("geliştirme")}});
        return;
    }
    yanitla({{QStringLiteral("hata"), Dil::metin(QStringLiteral("Unknown request: "),
                                                 QStringLiteral("Bilinmeyen istek: ")) +
                                          yol}});
}

}  // namespace sakvel
