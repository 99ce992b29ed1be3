#pragma once
// Lightroom Classic's side of the exchange: where the plug-in is installed, how it
// is installed and kept at the shipped version, how its five menu titles follow the
// interface language, whether it runs, and the catalog folders it writes. No state
// of its own: every operation reads or writes files on the calling (main) thread.
//
// Installing removes and copies folders inside Lightroom's plug-in folder only: a
// symbolic link at the install place or inside a bundle is removed or copied as a
// link and never followed for a removal or a write.

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <cstdint>
#include <optional>

namespace sakvel::Lightroom {

// A catalog's summary, decoded from its "liste.json".
struct Ozet {
    QString katalog;  // full path of the catalog file
    std::int64_t toplam = 0;
    std::int64_t asil = 0;
    std::int64_t sanal = 0;
    std::int64_t video = 0;

    bool operator==(const Ozet&) const = default;
};

// One catalog folder written by the plug-in.
struct Katalog {
    QString klasor;  // absolute path of the folder under listeler()
    Ozet ozet;
    QDateTime tarih;  // modification date of the folder's "liste.json"

    // The catalog id: the folder's name.
    QString kimlik() const;

    bool operator==(const Katalog&) const = default;
};

// Lightroom's plug-in folder: home + "Library/Application Support/Adobe/Lightroom/Modules".
QString moduller();
// The folder of catalog folders: home + "Library/Application Support/Sakvel/kataloglar".
QString listeler();
// The shipped plug-in bundle: the resources folder's "Sakvel.lrplugin", else the first
// "eklenti/Sakvel.lrplugin" in a folder above the executable's real folder.
QString eklentiKaynagi();

// Installs the shipped plug-in in place of an installed copy, then sets the menu
// titles. Throws the file system's error (sakvel::Hata) of the step that failed; a
// failed copy leaves no installed copy.
void eklentiyiKur();
// Reinstalls an installed copy whose version line differs from the shipped one.
// Never fails.
void eklentiyiGuncelle();
// Rewrites the installed copy's five menu titles for the current language. Never fails.
void menuDiliniAyarla();

// Every readable catalog folder, in the listing's order.
QList<Katalog> tumListeler();
// The catalog whose summary was modified last; the earlier listed on equal dates.
std::optional<Katalog> sonListe();
// The catalog folder with exactly this id.
std::optional<Katalog> liste(const QString& kimlik);
// True while the plug-in runs: its marker "eklenti.json" exists.
bool eklentiAcik();

// The pieces, open for tests.
// The first line of an "Info.lua" text that contains "VERSION =", taken whole; nothing
// when the text is not UTF-8 or has no such line.
std::optional<QString> surumSatiri(const QByteArray& infoLua);
// Sets the five menu titles of an "Info.lua" text for English or Turkish.
QString menuBasliklari(QString infoLua, bool ingilizce);
// Decodes a "liste.json"; nothing for a missing member or a member of another type.
std::optional<Ozet> ozetiCoz(const QByteArray& json);

}  // namespace sakvel::Lightroom
