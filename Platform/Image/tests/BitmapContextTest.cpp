// Stretching into a fixed-size bitmap: whole picture, no crop, no kept aspect ratio,
// alpha onto black, constant colours kept exactly.

#include "Platform/Image/BitmapContext.hpp"

#include <gtest/gtest.h>

#include "Platform/Image/testing/Fixtures.hpp"

namespace platform {
namespace {

using fixtures::filled;
using fixtures::Rgb;

// Four output sizes, four colours and three source shapes, including a wide, a tall and a 3 x 2
// source that must be enlarged. Every output must be 3 channels and exactly the source colour.
TEST(BitmapContext, ConstantColoursStayExactAtEverySize) {
    for (int n : {1, 7, 224, 384}) {
        for (auto pixel : std::vector<std::vector<std::uint8_t>>{
                 {255, 255, 255}, {0, 0, 0}, {128, 128, 128}, {10, 200, 99}}) {
            for (auto [w, h] : {std::pair{300, 200}, std::pair{50, 1000}, std::pair{3, 2}}) {
                auto out = drawStretched(filled(w, h, pixel), n, n);
                ASSERT_TRUE(out.has_value());
                ASSERT_EQ(out->width, n);
                ASSERT_EQ(out->height, n);
                ASSERT_EQ(out->channels, 3);
                // The output is packed RGB, so byte i belongs to channel i % 3 of the one fill
                // colour.
                for (std::size_t i = 0; i < out->pixels.size(); ++i)
                    ASSERT_EQ(out->pixels[i], pixel[i % 3]) << "n=" << n << " at " << i;
            }
        }
    }
}

TEST(BitmapContext, PortraitIsSqueezedNotCropped) {
    // Four horizontal bands, 100 rows each; a crop to a square would lose the outer two.
    Image portrait;
    portrait.width = 200;
    portrait.height = 400;
    portrait.channels = 3;
    // Each 100-row band gets its own colour, so 400 rows map to 24 output rows per band at 96
    // rows.
    const Rgb bands[4] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}};
    for (int y = 0; y < 400; ++y)
        for (int x = 0; x < 200; ++x)
            for (int c = 0; c < 3; ++c)
                portrait.pixels.push_back(static_cast<std::uint8_t>(bands[y / 100][c]));
    auto out = drawStretched(portrait, 96, 96);
    ASSERT_TRUE(out.has_value());
    for (int band = 0; band < 4; ++band) {
        SCOPED_TRACE(band);
        // Samples 16 rows starting 4 rows into each 24-row band to stay clear of the blended band
        // edges. For band 1 that is rows 28 to 43.
        EXPECT_TRUE(
            fixtures::near(fixtures::meanColour(*out, 0, band * 24 + 4, 96, 16), bands[band], 3));
    }
}

TEST(BitmapContext, TransparentPartsComeOutBlack) {
    auto clear = drawStretched(filled(40, 30, {255, 255, 255, 0}), 16, 16);
    ASSERT_TRUE(clear.has_value());
    EXPECT_EQ(fixtures::centreColour(*clear), (Rgb{0, 0, 0}));
    // Alpha 128 over black: 255 * 128 / 255 gives about 128 per channel, so a tolerance of 1
    // allows for rounding.
    auto half = drawStretched(filled(40, 30, {255, 255, 255, 128}), 16, 16);
    ASSERT_TRUE(half.has_value());
    EXPECT_TRUE(fixtures::near(fixtures::centreColour(*half), {128, 128, 128}, 1));
    auto opaque = drawStretched(filled(40, 30, {20, 40, 60, 255}), 16, 16);
    ASSERT_TRUE(opaque.has_value());
    EXPECT_EQ(fixtures::centreColour(*opaque), (Rgb{20, 40, 60}));
}

TEST(BitmapContext, ImpossibleBitmapsGiveNothing) {
    const Image good = filled(4, 4, {1, 2, 3});
    EXPECT_FALSE(drawStretched(good, 0, 0).has_value());
    EXPECT_FALSE(drawStretched(good, -5, 10).has_value());
    // A bitmap of 100000 x 100000 is refused just as zero or negative sizes are.
    EXPECT_FALSE(drawStretched(good, 100000, 100000).has_value());
    Image bad = good;
    // The pixel buffer is now one byte shorter than width * height * channels, and the input must
    // be rejected.
    bad.pixels.pop_back();
    EXPECT_FALSE(drawStretched(bad, 8, 8).has_value());
    // A default Image with no size and no pixels.
    EXPECT_FALSE(drawStretched(Image{}, 8, 8).has_value());
}

}  // namespace
}  // namespace platform
