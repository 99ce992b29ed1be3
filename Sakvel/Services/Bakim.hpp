#pragma once
// Maintenance: the diagnostic report that the user saves to the desktop and mails to
// support, the update check against "surum.txt" on the model download server, and the
// removal of everything the application placed on the computer. No state of its own;
// everything runs on the main thread. The state object's side (reading its values,
// pausing the scan) is in Sakvel/State/UygulamaBakim.hpp.

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QStringList>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "Platform/System/System.hpp"
#include "Sakvel/Services/Etkilesim.hpp"
#include "Sakvel/Services/Lightroom.hpp"
#include "SakvelCore/Dizin.hpp"

namespace sakvel::Bakim {

// --- The product's own addresses ------------------------------------------------
// The support mail address.
QString destekAdresi();
// The product's web address, without a scheme.
QString webAdresi();
// The base URL in use: the "modelAdresi" setting when it is present (the model download
// reads it the same way), else `yerlesik`, the model download server's built-in one.
QString sunucuAdresi(const QString& yerlesik);

// The clock of the report (default: the current time). Tests fix it; an empty function
// restores the default.
void saatKaynagi(std::function<QDateTime()> kaynak);
// The report clock's current time.
QDateTime simdi();

// --- Diagnostic report ----------------------------------------------------------
// The facts of one report, read by the caller from the state object and the machine.
struct Rapor {
    QDateTime zaman;                   // the moment of the report
    std::optional<QString> surum;      // the application's version; none for a development build
    platform::OsVersion sistem;        // the running system's version numbers
    QString islemci;                   // the processor's name
    std::uint64_t bellek = 0;          // physical memory in bytes
    std::optional<QString> lightroom;  // Lightroom Classic's version, when installed
    bool eklentiAcik = false;
    QString dil;
    QString model;  // the setting as stored ("hizli", "iyi", …)
    std::vector<std::pair<QString, bool>> modelDosyalari;  // file name, present
    QString kayitYeriAdi;
    double bosGB = 0;  // free space of the storage folder's volume, 10^9 bytes
    bool kurulumBitti = false;
    bool ilkTaramaBitti = false;
    QString tarama;                          // the scan state's text form
    std::optional<double> hiz;               // the last scan's speed, when there was progress
    std::int64_t katalogSayisi = 0;          // entries of the storage folder's "kataloglar"
    std::optional<Lightroom::Ozet> katalog;  // summary of the active catalog
    // Photos scanned and photos waiting for any disk, as the scan window shows them; none
    // when it shows no count (a catalog whose counts are not known).
    std::optional<std::int64_t> taranmis;
    std::optional<std::int64_t> bekleyenDisk;
    std::vector<Dizin::Sorunlu> sorunlular;
    std::optional<QString> sonHata;
};

// The report's text: Turkish labels (the title and the support line in both languages),
// lines joined by "\n", none after the last. Numbers use "." as decimal point.
QString raporMetni(const Rapor& r);
// Problem rows counted per "durum: reason before its first colon", each written as
// key + " ×" + count, sorted by code point after NFC normalisation, joined by "; ";
// empty when there are no rows.
QString sorunOzeti(const std::vector<Dizin::Sorunlu>& satirlar);
// Entries (hidden ones and links included) directly inside a folder; 0 when it cannot be
// listed.
std::int64_t girdiSayisi(const QString& klasor);
// The user's desktop folder: the XDG desktop folder, else home + "/Desktop".
QString masaustu();
// The desktop folder + "/Sakvel-tani-" + whole seconds since 1970 (UTC) + ".txt".
QString raporDosyasi(const QDateTime& zaman);
// The "mailto:" address of a new message to support with the subject and the prompt,
// three line feeds and the report as its body. Every byte of the values outside
// A-Z a-z 0-9 - . _ ~ is percent-encoded, so the mail program receives them unchanged.
QString postaAdresi(const QString& rapor);
// What became of a report: written to its file (else why not, in the application's
// words), shown in the file manager, its mail message opened by a mail program.
struct RaporSonucu {
    QString dosya;
    bool yazildi = false;
    QString yazmaHatasi;
    bool gosterildi = false;
    bool postaAcildi = false;
};
// Writes the report atomically in UTF-8 to `dosya` (its folder made when missing; a
// failure does not stop the rest), shows the file in the file manager, then opens a new
// mail message; `sonra` gets what became of it once both have answered, on this thread.
void raporuGonder(const QString& rapor, const QString& dosya,
                  std::function<void(const RaporSonucu&)> sonra = {});
// What the Maintenance tab tells after a report, in the current language: where the
// report is and what to do with it when no mail program opened the message (shown in the
// file manager, or only saved), or that it could not be saved and why; nothing when the
// report was saved and its message opened.
std::optional<QString> raporMesaji(const RaporSonucu& sonuc);

// --- Update check ----------------------------------------------------------------
// Orders two version texts: runs of decimal digits by their numeric value (any length),
// every other character by its code point; a text that ends first is the smaller.
// Negative, zero or positive, like a comparison function.
int surumKarsilastir(const QString& a, const QString& b);

// The lines of "surum.txt" that matter: the newest version and, optionally, the link.
struct SurumBilgisi {
    QString surum;
    std::optional<QString> baglanti;
};
// Decodes "surum.txt": UTF-8 (nothing for invalid bytes), split at every newline
// character, empty lines dropped, the rest trimmed of spaces and tabs; nothing when no
// line is left or the first one is blank.
std::optional<SurumBilgisi> surumDosyasi(const QByteArray& govde);
// The message for a decoded update file against the installed version, in the current
// language.
QString guncellemeMesaji(const SurumBilgisi& bilgi, const QString& kurulu);

// Asks the server for base URL + "/surum.txt" and hands the message to show to `sonra`
// on the calling (main) thread, unless `baglam` was destroyed meanwhile. The message's
// language is the one current when the answer arrived. A request that takes longer than
// `sure` fails like a lost connection.
void guncellemeDenetle(const QString& taban, QObject* baglam, std::function<void(QString)> sonra,
                       std::chrono::milliseconds sure = std::chrono::seconds(15));

// --- Removal -----------------------------------------------------------------------
// The items that exist now, in this order: storage folder + "/modeller", storage folder +
// "/kataloglar", the support folder, the installed plug-in. A link counts as itself.
QStringList kaldirilacaklar(const QString& kayitYeri);
// The confirmation alert listing the items; the first button removes.
Uyari kaldirmaUyarisi(const QStringList& ogeler);
// Removes every setting of the application and its settings file.
void ayarlariSil();
// Asks through `etkilesim` (after bringing the application to the front); when the
// first button is pressed: `duraklat()`, moves exactly the listed items to the Trash in
// order (an item is moved as itself, a link is never followed), names the items that
// could not be moved in an alert, each with why, removes the settings and calls `cik()`
// last. Any other answer changes nothing.
void herSeyiKaldir(Etkilesim& etkilesim, const QString& kayitYeri,
                   const std::function<void()>& duraklat, const std::function<void()>& cik);

}  // namespace sakvel::Bakim
