#pragma once
// The application's palette: seventeen named colours, each a pair of opaque sRGB values,
// one for the light and one for the dark appearance. A pair is resolved each time it is
// drawn, against the appearance of the widget it is drawn on (the lightness of that
// widget's window colour), so switching the appearance recolours every window without
// rebuilding anything.

#include <QColor>
#include <QPalette>
#include <cstdint>

class QWidget;

namespace sakvel {

class RenkCifti {
public:
    constexpr RenkCifti(std::uint32_t acik, std::uint32_t koyu) : acik_(acik), koyu_(koyu) {}

    // The value for the given appearance.
    QColor renk(bool koyu) const;
    // The value for the appearance `w` is drawn in.
    QColor renk(const QWidget* w) const;

    std::uint32_t acik() const { return acik_; }
    std::uint32_t koyu() const { return koyu_; }

private:
    std::uint32_t acik_;
    std::uint32_t koyu_;
};

namespace Renk {

// A colour from its light and dark 0xRRGGBB values.
constexpr RenkCifti cift(std::uint32_t acik, std::uint32_t koyu) {
    return {acik, koyu};
}

inline constexpr RenkCifti aura = cift(0xF0A23A, 0xF0A23A);         // accent
inline constexpr RenkCifti murekkep = cift(0x1A1B1F, 0xECEBE8);     // ink, default text
inline constexpr RenkCifti dugmeYazi = cift(0x1A1B1F, 0x1A1B1F);    // text on the accent
inline constexpr RenkCifti zemin = cift(0xFFFFFF, 0x1C1D21);        // window background
inline constexpr RenkCifti kum = cift(0xF4F3F1, 0x24252A);          // side panel, info note
inline constexpr RenkCifti cizgi = cift(0xE3E1DD, 0x34363C);        // hairlines and borders
inline constexpr RenkCifti ikincil = cift(0x5C5F66, 0xA3A6AD);      // secondary text
inline constexpr RenkCifti yazi2 = cift(0x4E5158, 0xB5B7BD);        // body text
inline constexpr RenkCifti yazi3 = cift(0x3A3C42, 0xC9C9CC);        // info note text
inline constexpr RenkCifti yaprak = cift(0x2E7D4F, 0x4CAF7A);       // green
inline constexpr RenkCifti kehribar = cift(0x8A5200, 0xE8B566);     // amber text
inline constexpr RenkCifti uyariZemin = cift(0xFBF4E8, 0x3A2F1E);   // warning note background
inline constexpr RenkCifti uyariYazi = cift(0x5E3800, 0xF2CC8F);    // warning note text
inline constexpr RenkCifti hata = cift(0xB3261E, 0xF08A80);         // red
inline constexpr RenkCifti seciliZemin = cift(0xFFFBF4, 0x2E271C);  // selected card
inline constexpr RenkCifti etiketZemin = cift(0xF8D9A8, 0x5A4320);  // badge
inline constexpr RenkCifti seciliAdim = cift(0xFFFFFF, 0x34363C);   // current step's row

// Whether `w` is drawn in the dark appearance: its window colour is dark.
bool koyuMu(const QWidget* w);
// Whether a palette is the dark appearance's.
bool koyuMu(const QPalette& p);

// The outline of a control (check box, switch, picker) in the given appearance: `kehribar`
// around an amber control that is on, `ikincil` around one that is off or disabled. Either
// stands out from the window and the sand colours by 3:1 or more in both appearances,
// which the accent's fill (light) and the hairline colour do not.
QColor kontrolKenari(bool koyu, bool acik);

// The palette of the application's windows for one appearance (Fusion style): window
// and base `zemin`, text `murekkep`, highlight `aura`, borders `cizgi`, disabled and
// placeholder text `ikincil`.
QPalette palet(bool koyu);

}  // namespace Renk
}  // namespace sakvel
