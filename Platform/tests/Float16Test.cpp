#include "Platform/Float16.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

namespace platform {
namespace {

bool isHalfNaN(std::uint16_t h) { return (h & 0x7c00u) == 0x7c00u && (h & 0x3ffu) != 0; }

// Every one of the 65,536 patterns converts to a float and back to itself
// (a NaN stays a NaN of the same sign), and the float value is the one the
// format defines.
TEST(Float16, EveryHalfValueRoundTrips) {
    for (std::uint32_t h = 0; h <= 0xffffu; ++h) {
        const auto bits = static_cast<std::uint16_t>(h);
        const float f = halfValue(bits);
        const unsigned exponent = (h >> 10) & 0x1fu;
        const unsigned mantissa = h & 0x3ffu;
        const double sign = (h & 0x8000u) ? -1.0 : 1.0;
        if (isHalfNaN(bits)) {
            EXPECT_TRUE(std::isnan(f)) << h;
            EXPECT_EQ(std::signbit(f), (h & 0x8000u) != 0) << h;
            EXPECT_EQ(halfBits(f), bits | 0x200u) << h;  // quietened, payload kept
            continue;
        }
        double expected;
        if (exponent == 0x1f) expected = sign * std::numeric_limits<double>::infinity();
        else if (exponent == 0) expected = sign * std::ldexp(mantissa, -24);
        else expected = sign * std::ldexp(1024.0 + mantissa, static_cast<int>(exponent) - 25);
        EXPECT_EQ(static_cast<double>(f), expected) << h;
        EXPECT_EQ(halfBits(f), bits) << h;
    }
}

TEST(Float16, RoundsFloatsToNearestEven) {
    struct Case {
        float value;
        std::uint16_t half;
    };
    const float smallestSub = std::ldexp(1.0f, -24);
    const Case cases[] = {
        {0.0f, 0x0000},
        {-0.0f, 0x8000},
        {1.0f, 0x3c00},
        {-2.0f, 0xc000},
        {0.5f, 0x3800},
        {1.0f / 3.0f, 0x3555},
        {65504.0f, 0x7bff},                      // largest half
        {65519.99f, 0x7bff},                     // just below the midpoint to infinity
        {65520.0f, 0x7c00},                      // midpoint, ties to even = infinity
        {1e9f, 0x7c00},
        {-1e9f, 0xfc00},
        {std::numeric_limits<float>::infinity(), 0x7c00},
        {-std::numeric_limits<float>::infinity(), 0xfc00},
        {std::ldexp(1.0f, -14), 0x0400},         // smallest normal
        {std::ldexp(1023.0f, -24), 0x03ff},      // largest subnormal
        {smallestSub, 0x0001},
        {smallestSub * 0.5f, 0x0000},            // half of the smallest: ties to even 0
        {smallestSub * 0.75f, 0x0001},
        {smallestSub * 1.5f, 0x0002},            // 1.5 ties to even 2
        {smallestSub * 2.5f, 0x0002},            // 2.5 ties to even 2
        {std::numeric_limits<float>::denorm_min(), 0x0000},
        {1.0f + std::ldexp(1.0f, -11), 0x3c00},  // exactly between 1 and next: even
        {1.0f + std::ldexp(3.0f, -11), 0x3c02},  // between 1+2^-10 and 1+2^-9: even
        {1.0f + std::ldexp(1.0f, -11) + std::ldexp(1.0f, -20), 0x3c01},  // just above
        {2047.5f, 0x6800},                       // carry into the exponent
    };
    for (const Case& c : cases) {
        EXPECT_EQ(halfBits(c.value), c.half) << c.value;
    }
}

// The bulk forms (F16C where present) agree bit for bit with the scalar forms,
// across normal, subnormal, overflowing and NaN inputs and odd lengths.
TEST(Float16, BulkFormsMatchScalar) {
    std::mt19937 random(7);
    std::vector<float> floats;
    for (int i = 0; i < 100003; ++i) {
        const std::uint32_t bits = random();
        floats.push_back(std::bit_cast<float>(i % 3 == 0 ? bits : (bits & 0x8fffffffu) | 0x30000000u));
    }
    std::vector<std::uint16_t> halves(floats.size());
    halfBits(floats, halves);
    for (std::size_t i = 0; i < floats.size(); ++i) {
        ASSERT_EQ(halves[i], halfBits(floats[i])) << std::bit_cast<std::uint32_t>(floats[i]);
    }

    std::vector<std::uint16_t> all(0x10000 + 5);
    for (std::size_t i = 0; i < all.size(); ++i) all[i] = static_cast<std::uint16_t>(i);
    std::vector<float> back(all.size());
    halfValues(all, back);
    for (std::size_t i = 0; i < all.size(); ++i) {
        ASSERT_EQ(std::bit_cast<std::uint32_t>(back[i]), std::bit_cast<std::uint32_t>(halfValue(all[i])))
            << i;
    }
}

TEST(Float16, LittleEndianBytes) {
    std::byte bytes[2];
    storeHalfLE(0x3c01, bytes);
    EXPECT_EQ(bytes[0], std::byte{0x01});
    EXPECT_EQ(bytes[1], std::byte{0x3c});
    EXPECT_EQ(loadHalfLE(bytes), 0x3c01);
}

}  // namespace
}  // namespace platform
