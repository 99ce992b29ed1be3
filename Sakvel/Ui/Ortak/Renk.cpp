// The palette and its resolution against a widget's appearance.
#include "Sakvel/Ui/Ortak/Renk.hpp"

#include <QWidget>

namespace sakvel {
namespace {

// Unpacks a 0xRRGGBB value into its three bytes and ignores anything above them; for example,
// 0x1A1B1F gives red 0x1A, green 0x1B and blue 0x1F. QColor::fromRgb leaves alpha at 255, so every
// palette colour is opaque.
QColor srgb(std::uint32_t deger) {
    return QColor::fromRgb(static_cast<int>((deger >> 16) & 0xFF),
                           static_cast<int>((deger >> 8) & 0xFF), static_cast<int>(deger & 0xFF));
}

}  // namespace

QColor RenkCifti::renk(bool koyu) const {
    return srgb(koyu ? koyu_ : acik_);
}

QColor RenkCifti::renk(const QWidget* w) const {
    return renk(Renk::koyuMu(w));
}

namespace Renk {

// A null widget counts as the light appearance.
bool koyuMu(const QWidget* w) {
    if (w == nullptr) return false;
    return koyuMu(w->palette());
}

// The threshold is HSL lightness below 128 on Qt's 0–255 scale. Because `palet` sets Window to
// `zemin`, a palette it builds is read back as its own appearance: the dark `zemin` falls below
// 128 and the light one does not.
bool koyuMu(const QPalette& p) {
    return p.color(QPalette::Window).lightness() < 128;
}

QColor kontrolKenari(bool koyu, bool acik) {
    return (acik ? kehribar : ikincil).renk(koyu);
}

QPalette palet(bool koyu) {
    QPalette p;
    // Each role is set for every colour group at once, so active and inactive windows look the
    // same.
    const auto koy = [&](QPalette::ColorRole rol, const RenkCifti& c) {
        p.setColor(QPalette::All, rol, c.renk(koyu));
    };
    koy(QPalette::Window, zemin);
    koy(QPalette::WindowText, murekkep);
    koy(QPalette::Base, zemin);
    koy(QPalette::AlternateBase, kum);
    koy(QPalette::Text, murekkep);
    koy(QPalette::Button, zemin);
    koy(QPalette::ButtonText, murekkep);
    koy(QPalette::BrightText, zemin);
    koy(QPalette::ToolTipBase, kum);
    koy(QPalette::ToolTipText, murekkep);
    koy(QPalette::Highlight, aura);
    koy(QPalette::HighlightedText, dugmeYazi);
    koy(QPalette::Link, kehribar);
    koy(QPalette::LinkVisited, kehribar);
    koy(QPalette::PlaceholderText, ikincil);
    koy(QPalette::Light, zemin);
    koy(QPalette::Midlight, cizgi);
    koy(QPalette::Mid, cizgi);
    koy(QPalette::Dark, ikincil);
    koy(QPalette::Shadow, cizgi);
    // This runs after the `All` assignments so it overrides only the disabled group. Run earlier,
    // the loop above would overwrite it and disabled text would look enabled.
    for (auto rol : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
        p.setColor(QPalette::Disabled, rol, ikincil.renk(koyu));
    }
    return p;
}

}  // namespace Renk
}  // namespace sakvel
