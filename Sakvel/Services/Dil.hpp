#pragma once
// The interface language: the stored "dil" setting, else the system's first preferred
// language ("tr" when it begins with "tr", else "en"), and the language file
// "ayarlar.json" through which the Lightroom plug-in learns it.
// Every text of the application is an English/Turkish pair, English exactly when
// `kod()` is "en"; nothing caches the choice.

#include <QString>
#include <QStringList>
#include <functional>

namespace sakvel::Dil {

// The current language code. A stored "dil" text is returned unchanged, whatever it holds.
QString kod();
// True when `kod()` is exactly "en".
bool ingilizce();
// Picks the English or the Turkish text by `kod()`.
inline QString metin(const QString& en, const QString& tr) {
    return ingilizce() ? en : tr;
}

// The language file: support folder + "/ayarlar.json", fixed at the first call.
QString ayarDosyasi();
// Writes {"dil":"<kod>"} (no blanks, no line end) atomically; failures are ignored.
void eklentiyeBildir();

// Where the system's preferred languages come from (default: QLocale's UI languages).
// Tests replace it; an empty function restores the default.
void tercihKaynagi(std::function<QStringList()> kaynak);

}  // namespace sakvel::Dil
