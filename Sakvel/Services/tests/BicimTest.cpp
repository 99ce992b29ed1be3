// Counts and durations in both languages, from the tables the windows rely on.
#include <gtest/gtest.h>

#include <QSettings>
#include <cmath>
#include <limits>

#include "Sakvel/Services/Bicim.hpp"
#include "Sakvel/testing/TestOrtami.hpp"

namespace sakvel {
namespace {

void dilAyarla(const char* kod) {
    test::temizle();
    QSettings().setValue(QStringLiteral("dil"), QString::fromLatin1(kod));
}

struct SureSatiri {
    double saniye;
    const char* en;
    const char* tr;
};

TEST(Bicim, SureTablosu) {
    const SureSatiri satirlar[] = {
        {59.9, "less than a minute", "1 dakikadan az"},
        {0, "less than a minute", "1 dakikadan az"},
        {-5, "less than a minute", "1 dakikadan az"},
        {60, "about 1 minutes", "yaklaşık 1 dakika"},
        {119.99, "about 1 minutes", "yaklaşık 1 dakika"},
        {3599, "about 59 minutes", "yaklaşık 59 dakika"},
        {3600, "about 1 h 0 min", "yaklaşık 1 sa 0 dk"},
        {7199.9, "about 1 h 59 min", "yaklaşık 1 sa 59 dk"},
        {90061, "about 25 h 1 min", "yaklaşık 25 sa 1 dk"},
        // Not finite or beyond any whole number of minutes: the shortest text.
        {std::nan(""), "less than a minute", "1 dakikadan az"},
        {std::numeric_limits<double>::infinity(), "less than a minute", "1 dakikadan az"},
        {1e300, "less than a minute", "1 dakikadan az"},
    };
    for (const char* kod : {"en", "tr"}) {
        dilAyarla(kod);
        for (const SureSatiri& s : satirlar) {
            EXPECT_EQ(sure(s.saniye), QString::fromUtf8(kod == std::string("en") ? s.en : s.tr))
                << kod << " " << s.saniye;
        }
    }
}

TEST(Bicim, SureAraligiTablosu) {
    const SureSatiri satirlar[] = {
        {119, "a few minutes", "birkaç dakika"},
        {-10, "a few minutes", "birkaç dakika"},
        {120, "~2–3 min", "~2–3 dk"},
        {150, "~2–4 min", "~2–4 dk"},
        {3599, "~45–90 min", "~45–90 dk"},
        {3600, "~1–2 h", "~1–2 sa"},
        {5400, "~1–2 h", "~1–2 sa"},
        {7200, "~2–3 h", "~2–3 sa"},
        {36000, "~8–15 h", "~8–15 sa"},
        {std::nan(""), "a few minutes", "birkaç dakika"},
        {std::numeric_limits<double>::infinity(), "a few minutes", "birkaç dakika"},
    };
    for (const char* kod : {"en", "tr"}) {
        dilAyarla(kod);
        for (const SureSatiri& s : satirlar) {
            EXPECT_EQ(sureAraligi(s.saniye),
                      QString::fromUtf8(kod == std::string("en") ? s.en : s.tr))
                << kod << " " << s.saniye;
        }
    }
    // The dash is the en dash alone, with no blanks.
    dilAyarla("en");
    EXPECT_EQ(sureAraligi(150).toUtf8(), QByteArray("~2\xE2\x80\x93"
                                                    "4 min"));
}

TEST(Bicim, SayiGruplarUcerli) {
    struct Satir {
        std::int64_t n;
        const char* en;
        const char* tr;
    };
    const Satir satirlar[] = {
        {0, "0", "0"},
        {999, "999", "999"},
        {1000, "1,000", "1.000"},
        {1234567, "1,234,567", "1.234.567"},
        {-1234567, "-1,234,567", "-1.234.567"},
        {std::numeric_limits<std::int64_t>::max(), "9,223,372,036,854,775,807",
         "9.223.372.036.854.775.807"},
    };
    for (const char* kod : {"en", "tr", "de"}) {
        dilAyarla(kod);
        const bool en = kod == std::string("en");
        for (const Satir& s : satirlar) {
            EXPECT_EQ(sayi(s.n), QString::fromUtf8(en ? s.en : s.tr)) << kod << " " << s.n;
        }
    }
}

}  // namespace
}  // namespace sakvel
