#pragma once
// The environment of the application's tests: a QApplication on the offscreen
// platform, a temporary home folder and a temporary settings file, set up before any
// test runs, so nothing touches the user's own files or settings.

#include <QSettings>
#include <QString>
#include <functional>

namespace sakvel::test {

// The temporary home folder of this test process.
QString ev();
// Removes every setting and the support folder's files: a fresh first launch.
void temizle();
// Runs the event loop until `bitti()` holds or `ms` milliseconds passed; true when it held.
bool bekle(const std::function<bool()>& bitti, int ms = 10000);

}  // namespace sakvel::test
