/*
 * Checks that a Hata caught as a plain std::exception casts back to Hata and keeps its domain and
 * code, with the description returned by what().
 */
#include "SakvelCore/Hata.hpp"

#include <gtest/gtest.h>

namespace sakvel {
namespace {

TEST(Hata, CarriesDomainCodeAndDescription) {
    try {
        throw Hata("Dizin", 1, "Dizin açılamadı: unable to open database file");
    } catch (const std::exception& e) {
        const auto* hata = dynamic_cast<const Hata*>(&e);
        ASSERT_NE(hata, nullptr);
        EXPECT_EQ(hata->alan(), "Dizin");
        EXPECT_EQ(hata->kod(), 1);
        EXPECT_STREQ(e.what(), "Dizin açılamadı: unable to open database file");
    }
}

}  // namespace
}  // namespace sakvel
