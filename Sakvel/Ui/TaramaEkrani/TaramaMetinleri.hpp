#pragma once
// The scan window's computed texts and orders, pure apart from the language (`Dil::kod`)
// and the clock: the remaining time, the speed and the order of the waiting-disk notes.

#include <QDateTime>
#include <QLocale>
#include <QString>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "Sakvel/State/Uygulama.hpp"

namespace sakvel::TaramaMetinleri {

// "About 20 minutes left, finishes around 14:32" / "Yaklaşık 20 dakika kaldı, 14:32 civarı
// biter" while the speed is positive (the clock time in the system locale's short time
// format, whatever the language); "Calculating time…" / "Süre hesaplanıyor…" otherwise.
QString kalanMetni(const std::optional<Tarayici::Ilerleme>& p);

// A time of day in hours and minutes, in the short time form of `yer`: "14:32", "2:32 PM".
// A locale whose short form carries seconds (the C locale's "HH:mm:ss") loses them.
QString kisaSaat(const QTime& zaman, const QLocale& yer);

// The clock the remaining time counts from, and the locale its clock time is written in
// (tests replace them; empty restores the system clock and the system locale).
void saatKaynagi(std::function<QDateTime()> saat);
void yerelKaynagi(std::function<QLocale()> yerel);
QDateTime simdi();

// The preparing face's line beside its spinner: what the preparation does, or what it
// waits for ("Checking the model…"; "Another program is using the search index; trying
// again (2/5)…").
QString hazirlikMetni(const std::optional<HazirlikBeklemesi>& bekleme);

// Photos per second with one decimal and a full stop in both languages: "0.5".
QString hizMetni(double hiz);

// The waiting disks by name, ascending by Unicode scalar values after canonical
// composition (not by a locale's rules): "Arşiv", "Zeta", "arşiv".
std::vector<std::pair<QString, std::int64_t>> bekleyenSirasi(const DiskSayilari& diskler);

// The catalog's file name: the last path component of its summary's catalog path, or
// empty without a catalog.
QString katalogAdi(const std::optional<Lightroom::Katalog>& katalog);

}  // namespace sakvel::TaramaMetinleri
