#pragma once
// The windows' tests share this base: a fresh state object per test (not started: no
// server, no files), the language and the appearance chosen per case, helpers to find
// and press the application's buttons, and the screenshot harness.
//
// Screenshots: `ekranGoruntusu` shows a window, writes it as a PNG file under the build
// folder (build/ekran/<name>.png) for a person to look at, and checks it automatically:
// not blank, its background is the palette's window colour, every visible child lies
// inside its parent and the window, no text needs more room than it got, a fixed window
// size is kept (the layout's minimum fits it), and every check box, switch and picker
// stands out from the background around it (its outline's contrast at least 3:1). No
// comparison with stored images.

#include <gtest/gtest.h>

#include <QSize>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "Sakvel/State/Uygulama.hpp"
#include "Sakvel/testing/UygulamaTestKapisi.hpp"

class QWidget;

// Texts in test failures as text.
inline void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}
inline void PrintTo(const QStringList& l, std::ostream* os) {
    *os << '[' << l.join(QStringLiteral(" | ")).toStdString() << ']';
}

namespace sakvel {

class Dugme;

namespace test {

// One language and one appearance.
struct Gorunus {
    const char* dil;  // "en" or "tr"
    bool koyu;
    std::string ad() const { return std::string(dil) + (koyu ? "-koyu" : "-acik"); }
};
inline constexpr Gorunus kGorunusler[] = {{"en", false}, {"tr", false}, {"en", true}, {"tr", true}};

// Where the screenshots go.
QString ekranKlasoru();

// Shows `pencere`, writes build/ekran/<ad>.png and checks it (gtest failures name the
// widget and the check). `sabit`: the size the window must keep.
void ekranGoruntusu(QWidget* pencere, const QString& ad, std::optional<QSize> sabit = std::nullopt);

// The application's buttons under `kok` that a person sees, in layout order (top to
// bottom, left to right).
std::vector<Dugme*> gorunenDugmeler(QWidget* kok);
QStringList dugmeMetinleri(QWidget* kok);
// The one visible button titled `metin` (a failure when none or several).
Dugme* dugme(QWidget* kok, const QString& metin);
// Every visible text under `kok` (texts, titles, notes), in layout order.
QStringList gorunenYazilar(QWidget* kok);
// Lets queued redraws run.
void olaylariIsle();

class ArayuzTesti : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Sets the language and forces the appearance through the setting.
    void gorunusKur(const Gorunus& g);
    // Replaces `u` by a fresh state object on fresh settings (English), after the old
    // one's model download (started by the download step) has ended.
    void yeniUygulama();
    // The download step starts a model download when shown: from here on (also for the
    // objects `yeniUygulama` makes) it meets a closed local port, never the internet.
    void indirmeAdresiniKapat();
    // Waits for a model download the download step started to end (tests that show the
    // download step call it before they end).
    void indirmeyiBekle();

    std::unique_ptr<Uygulama> u;
    bool indirmeAdimi_ = false;
    bool kapaliAdres_ = false;
};

}  // namespace test
}  // namespace sakvel
