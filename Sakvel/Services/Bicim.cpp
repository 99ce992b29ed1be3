// Counts and durations as the windows show them, in the current language.
#include "Sakvel/Services/Bicim.hpp"

#include <QLocale>
#include <charconv>
#include <cmath>

#include "Sakvel/Services/Dil.hpp"

namespace sakvel {
namespace {

// Whole numbers beyond this are not durations anybody waits for; they and values that
// are not finite get the shortest text.
constexpr double kSinir = 9.0e15;

// The plain decimal form without grouping. Duration texts use it, and `sayi` falls back to it when
// the locale returns an empty text.
QString duz(std::int64_t n) {
    return QString::number(static_cast<qlonglong>(n));
}

}  // namespace

// The locale is picked from the language at each call, so a change of language shows at the next
// call. For example, 1234567 is "1,234,567" in English and "1.234.567" in Turkish.
QString sayi(std::int64_t n) {
    const QLocale yerel = Dil::ingilizce() ? QLocale(QLocale::English, QLocale::UnitedStates)
                                           : QLocale(QLocale::Turkish, QLocale::Turkey);
    const QString metin = yerel.toString(static_cast<qlonglong>(n));
    return metin.isEmpty() ? duz(n) : metin;
}

QString sure(double saniye) {
    const bool en = Dil::ingilizce();
    // Whole minutes, truncated toward zero. 119 seconds is 1 minute. 59 seconds is 0 and gets the
    // shortest text, and so do negative, NaN and infinite inputs.
    const double dakika = std::trunc(saniye / 60);
    if (!std::isfinite(dakika) || dakika <= 0 || dakika > kSinir) {
        return en ? QStringLiteral("less than a minute") : QStringLiteral("1 dakikadan az");
    }
    const auto m = static_cast<std::int64_t>(dakika);
    if (m <= 59) {
        return en ? QStringLiteral("about ") + duz(m) + QStringLiteral(" minutes")
                  : QStringLiteral("yaklaşık ") + duz(m) + QStringLiteral(" dakika");
    }
    // For example, 3725 seconds is 62 minutes, shown as "about 1 h 2 min".
    return en ? QStringLiteral("about ") + duz(m / 60) + QStringLiteral(" h ") + duz(m % 60) +
                    QStringLiteral(" min")
              : QStringLiteral("yaklaşık ") + duz(m / 60) + QStringLiteral(" sa ") + duz(m % 60) +
                    QStringLiteral(" dk");
}

QString sureAraligi(double saniye) {
    const bool en = Dil::ingilizce();
    // The upper end is 3/2 of the estimate, in minutes. An estimate under 120 seconds gives less
    // than 3 and the vague text.
    const double hi = saniye * 1.5 / 60;
    if (!std::isfinite(hi) || hi < 3 || hi > kSinir) {
        return en ? QStringLiteral("a few minutes") : QStringLiteral("birkaç dakika");
    }
    // std::round rounds halves away from zero.
    const QString tire = QStringLiteral("\u2013");
    // Under 90 minutes both ends are in minutes. For example, 600 seconds gives an upper end of 15
    // and a lower end of round(7.5) = 8, so "~8–15 min".
    if (hi < 90) {
        const auto lo =
            std::max<std::int64_t>(1, static_cast<std::int64_t>(std::round(saniye * 0.75 / 60)));
        const auto ust = static_cast<std::int64_t>(std::round(hi));
        return QStringLiteral("~") + duz(lo) + tire + duz(ust) +
               (en ? QStringLiteral(" min") : QStringLiteral(" dk"));
    }
    // From 90 minutes on, both ends are in hours. For example, 7200 seconds gives 180 minutes, so
    // an upper end of 3 and a lower end of round(1.5) = 2, "~2–3 h". The lower end is at least 1.
    const auto lo =
        std::max<std::int64_t>(1, static_cast<std::int64_t>(std::round(saniye * 0.75 / 60 / 60)));
    const auto ust = static_cast<std::int64_t>(std::round(hi / 60));
    return QStringLiteral("~") + duz(lo) + tire + duz(ust) +
           (en ? QStringLiteral(" h") : QStringLiteral(" sa"));
}

QString ondalik(double deger, int basamak) {
    char tampon[400];  // room for the widest double in fixed notation
    auto [son, ec] =
        std::to_chars(tampon, tampon + sizeof tampon, deger, std::chars_format::fixed, basamak);
    // `to_chars` fails only when the text does not fit the buffer, for instance with a very large
    // number of places; the result is then "0".
    if (ec != std::errc()) return QStringLiteral("0");
    return QString::fromLatin1(tampon, son - tampon);
}

}  // namespace sakvel
