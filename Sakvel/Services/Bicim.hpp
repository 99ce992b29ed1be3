#pragma once
// Text formats of counts and durations: every count of photos and every duration shown
// on screen passes through these three. The language is `Dil::kod()` at the call.
// Pure apart from that one read; safe on any thread.

#include <QString>
#include <cstdint>

namespace sakvel {

// A whole number grouped in threes: "1,234,567" in English, "1.234.567" in Turkish.
QString sayi(std::int64_t n);
// An approximate remaining time: "less than a minute", "about 5 minutes", "about 1 h 0 min".
QString sure(double saniye);
// An estimated time range from 3/4 to 3/2 of the estimate: "a few minutes", "~2–4 min", "~1–2 h".
QString sureAraligi(double saniye);
// printf's "%.<basamak>f" with "." as decimal point in both languages and whatever the
// process's locale: 12.6 with 0 places is "13", 3.25 with 1 place "3.2".
QString ondalik(double deger, int basamak);

}  // namespace sakvel
