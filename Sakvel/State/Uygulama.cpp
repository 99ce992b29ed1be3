// The state object: settings, published state, model ids and folders, the language.
#include "Sakvel/State/Uygulama.hpp"

#include <QDir>
#include <QSettings>

#include <type_traits>

#include "Sakvel/Services/Destek.hpp"
#include "Sakvel/Services/Dil.hpp"
#include "Sakvel/State/UygulamaBaslangic.hpp"
#include "Sakvel/State/UygulamaTarama.hpp"
#include "Sakvel/State/UygulamaIstek.hpp"
#include "Sakvel/State/UygulamaKatalog.hpp"
#include "Sakvel/State/UygulamaModel.hpp"

namespace sakvel {
namespace {

// A stored truth value: a bool, or the texts and numbers the settings file keeps for
// one; anything else, or nothing, gives the default.
bool ayarBool(const char* anahtar, bool varsayilan) {
    // A fresh `QSettings` on each call reads the value stored now, so nothing here caches a
    // setting.
    const QVariant deger = QSettings().value(QLatin1String(anahtar));
    // The stored type depends on how the value was written and on the settings format, so each
    // form a truth value may take is checked.
    switch (deger.typeId()) {
        case QMetaType::Bool:
            return deger.toBool();
        case QMetaType::Int:
        case QMetaType::LongLong:
        case QMetaType::UInt:
        case QMetaType::ULongLong:
        case QMetaType::Double:
            // Any nonzero number counts as true: 2 gives true, 0.0 gives false.
            return deger.toDouble() != 0;
        case QMetaType::QString: {
            const QString metin = deger.toString();
            // Only these exact texts count; "True" or "yes" falls through to the default.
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
    // A number stored under a text key gives the default, not its string form.
    if (deger.typeId() == QMetaType::QString) return deger.toString();
    return varsayilan;
}

void ayarYaz(const char* anahtar, const QVariant& deger) {
    // Stores at once and notifies nobody; the generated setters compare and emit.
    QSettings().setValue(QLatin1String(anahtar), deger);
}

}  // namespace

// A null `etkilesim` is replaced by `sessizEtkilesim()`, so `etkilesim_` is never null.
// `dilVarsayilani_` is taken here and stays the default of the "dil" setting for the object's
// life.
Uygulama::Uygulama(std::shared_ptr<Etkilesim> etkilesim, QObject* ebeveyn)
    : QObject(ebeveyn),
      etkilesim_(etkilesim ? std::move(etkilesim) : sessizEtkilesim()),
      dilVarsayilani_(Dil::kod()),
      tarama_(TaramaDurumu::hazirlaniyor()),
      baslangic_(std::make_unique<Baslangic>()),
      taramaGrubu_(std::make_unique<Tarama>()),
      istek_(std::make_unique<Istek>()),
      kataloglar_(std::make_unique<Kataloglar>()),
      modelKurulumu_(std::make_unique<ModelKurulumu>()) {
    // The hook captures `this`; it lives in `baslangic_`, which this object owns, so it cannot
    // outlive it.
    baslangic_->hazirlan = [this] { taramayaHazirlan(); };
    // Searches follow the search model and the storage folder.
    connect(this, &Uygulama::aramaModeliDegisti, this, &Uygulama::aramayiBirak);
    // Both a search model change and a storage folder change drop the cached encoder and indexes,
    // which belong to the old model or folder.
    connect(this, &Uygulama::kayitYeriYoluDegisti, this, &Uygulama::aramayiBirak);
    // Counts of another catalog are never shown under the name of the active one.
    connect(this, &Uygulama::katalogDegisti, this, [this] { Tarama::katalogDegisti(*this); });
}

// Defined here, where the group structs are complete through their headers; `std::unique_ptr`
// needs the full type to destroy it.
Uygulama::~Uygulama() = default;

// --- Settings and published state ---------------------------------------------

namespace {

template <class T>
T ayarOku(const char* anahtar, const T& varsayilan) {
    // The settings table holds only `bool` and `QString` rows, so these two branches cover every
    // setting.
    if constexpr (std::is_same_v<T, bool>) {
        return ayarBool(anahtar, varsayilan);
    } else {
        QString metin = ayarMetin(anahtar, varsayilan);
        // An empty or relative storage folder means the default one.
        if (qstrcmp(anahtar, "kayitYeri") == 0 && (metin.isEmpty() || QDir::isRelativePath(metin)))
            return varsayilan;
        return metin;
    }
}

// Equality for change notification. The scan state has no equality of its own (code
// that asks for a state looks at its case); two states are the same value when case
// and reason agree.
template <class T>
bool ayni(const T& a, const T& b) {
    return a == b;
}
// As an exact non-template match, this overload wins over the template for `TaramaDurumu`, which
// has no `==` for the template to use.
bool ayni(const TaramaDurumu& a, const TaramaDurumu& b) {
    return a.tur() == b.tur() && a.neden() == b.neden();
}

}  // namespace

// The setter compares the value read before and after the write, not the argument. Writing "" to a
// storage folder already at its default reads back the same default and emits nothing. When a
// value does change, its own signal fires before `degisti`.
#define SAKVEL_AYAR_TANIMI(tip, ad, yaz, anahtar, varsayilan) \
    tip Uygulama::ad() const {                                 \
        return ayarOku<tip>(anahtar, varsayilan);              \
    }                                                          \
    void Uygulama::yaz(const tip& deger) {                     \
        const tip onceki = ad();                               \
        ayarYaz(anahtar, deger);                               \
        if (ayni(onceki, ad())) return;                        \
        emit ad##Degisti();                                    \
        emit degisti();                                        \
    }
SAKVEL_AYARLAR(SAKVEL_AYAR_TANIMI)
#undef SAKVEL_AYAR_TANIMI

#define SAKVEL_YAYIN_TANIMI(tip, ad, yaz)          \
    void Uygulama::yaz(const tip& deger) {          \
        if (ayni(ad##_, deger)) return;             \
        ad##_ = deger;                              \
        emit ad##Degisti();                         \
        emit degisti();                             \
    }
SAKVEL_YAYINLAR_ACIK(SAKVEL_YAYIN_TANIMI)
SAKVEL_YAYINLAR_OZEL(SAKVEL_YAYIN_TANIMI)
#undef SAKVEL_YAYIN_TANIMI

// --- Models, folders, names ----------------------------------------------------

QString Uygulama::modelKimligi() const {
    // Anything other than exactly "hizli", the default "iyi" included, gives "so400m".
    return model() == QLatin1String("hizli") ? QStringLiteral("base") : QStringLiteral("so400m");
}

QString Uygulama::aramaModeliKimligi() const {
    const QString arama = aramaModeli();
    return arama.isEmpty() ? modelKimligi() : arama;
}

QString Uygulama::modelKlasoru() const {
    // With storage folder "/S" and model "hizli" this is "/S/modeller/base".
    return QDir(kayitYeriYolu()).filePath(QStringLiteral("modeller/") + modelKimligi());
}

QString Uygulama::dizinDosyasi(const QString& katalog, const std::optional<QString>& model) const {
    const QString kimlik = model.value_or(modelKimligi());
    // Only "so400m" keeps the plain name; catalog "k1" with model "base" gives
    // "<storage>/kataloglar/k1/dizin-base.sqlite".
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
    // The default "sistem" and any unknown text follow the system.
    return std::nullopt;
}

QStringList Uygulama::adimlar() {
    if (Dil::ingilizce()) {
        return {QStringLiteral("Welcome"), QStringLiteral("Mac check"),
                QStringLiteral("Privacy"), QStringLiteral("Lightroom"),
                QStringLiteral("Model"),   QStringLiteral("Download"),
                QStringLiteral("Scan")};
    }
    // Both lists hold the same seven steps in the same order, so an index names the same step in
    // either language.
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
    // Any current code other than "en" switches to English.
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
    // No null check is needed because the constructor guarantees `etkilesim_`.
    etkilesim_->oneGetir();
    etkilesim_->uyar(uyari);
}

}  // namespace sakvel
