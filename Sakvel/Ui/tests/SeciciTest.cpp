// The segmented picker: clicks report the segment under the pointer, the selection is
// only what its owner sets, and an invalid value selects nothing.
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>

#include "Sakvel/Ui/Ortak/Secici.hpp"
#include "Sakvel/testing/TestOrtami.hpp"

namespace sakvel {
namespace {

TEST(Secici, TiklamaAltindakiDilimiBildirirSecimiDegistirmez) {
    Secici s;
    s.setSecenekler({"Türkçe", "English"});
    s.resize(150, s.sizeHint().height());
    s.show();
    EXPECT_EQ(s.secili(), -1);
    QSignalSpy secildi(&s, &Secici::secildi);
    QTest::mouseClick(&s, Qt::LeftButton, {}, QPoint(110, 12));
    QTest::mouseClick(&s, Qt::LeftButton, {}, QPoint(20, 12));
    ASSERT_EQ(secildi.count(), 2);
    EXPECT_EQ(secildi[0][0].toInt(), 1);
    EXPECT_EQ(secildi[1][0].toInt(), 0);
    // The owner decides what is selected.
    EXPECT_EQ(s.secili(), -1);
    EXPECT_TRUE(s.sigiyor());
}

TEST(Secici, GecersizSecimHicbirDilimiSecmez) {
    Secici s;
    s.setSecenekler({"a", "b", "c"});
    for (int sira : {-5, -1, 3, 99}) {
        s.setSecili(1);
        s.setSecili(sira);
        EXPECT_EQ(s.secili(), -1) << sira;
    }
    s.setSecili(2);
    s.setSecenekler({"a", "b"});  // the selected segment went away
    EXPECT_EQ(s.secili(), -1);
}

TEST(Secici, DarAlandaSigmadiginiSoyler) {
    Secici s;
    s.setSecenekler({"Automatic", "Light", "Dark"});
    s.resize(s.sizeHint());
    EXPECT_TRUE(s.sigiyor());
    s.resize(60, s.sizeHint().height());
    EXPECT_FALSE(s.sigiyor());
}

}  // namespace
}  // namespace sakvel
