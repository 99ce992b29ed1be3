#pragma once
// The environment of the application's tests: a QApplication on the offscreen
// platform, a temporary home folder and a temporary settings file, set up before any
// test runs, so nothing touches the user's own files or settings.

#include <QSettings>
#include <QString>
#include <chrono>
#include <functional>

#include "Platform/testing/TimeLimits.hpp"

namespace sakvel::test {

// The temporary home folder of this test process.
QString ev();
// Removes every setting and the support folder's files: a fresh first launch.
void temizle();
using platform::testing::kStallCutOff;
using platform::testing::kStateLimit;
using platform::testing::kStateLimitMs;
using platform::testing::kWorkLimit;

// Runs the event loop until `bitti()` holds or `sure` passed; true when it held. The
// default bounds a hang (see TimeLimits.hpp); a short `ms` lets the loop run a while
// for something that must not happen.
bool bekle(const std::function<bool()>& bitti, std::chrono::milliseconds sure = kStateLimit);
bool bekle(const std::function<bool()>& bitti, int ms);

}  // namespace sakvel::test
