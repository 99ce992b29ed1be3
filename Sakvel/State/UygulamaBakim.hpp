#pragma once
// Maintenance on the state object: the report's facts read from it, the report, the
// update check stored in `guncelleme`, and the removal with its pause. These keep no
// fields of their own; they use the object's public settings, published values and
// operations only. The work itself is in Sakvel/Services/Bakim.hpp.

#include <chrono>
#include <functional>

#include "Sakvel/Services/Bakim.hpp"
#include "Sakvel/State/Uygulama.hpp"

namespace sakvel::Bakim {

// The report's facts as they are now: the state object's values, this machine's facts
// and the clock.
Rapor raporBilgisi(const Uygulama& u);
// Writes the report to the desktop, shows it in the file manager and opens a new mail
// message to support; `raporDurumu` is cleared at once and then holds what the
// Maintenance tab tells when no mail program took the message (`raporMesaji`).
void taniRaporu(Uygulama& u);
// Shows "Checking…" in `guncelleme` at once, asks the base URL in use and stores the
// answer there; the object is kept until then. The answer of the check that finishes
// last stays.
void guncellemeyiDenetle(Uygulama& u, std::chrono::milliseconds sure = std::chrono::seconds(15));
// Asks, then pauses the scan, moves the listed items to the Trash, removes the settings
// and quits through `cik` (default: the application's quit).
void herSeyiKaldir(Uygulama& u, std::function<void()> cik = {});

}  // namespace sakvel::Bakim
