// Image sources: every supported format decodes to upright sRGB 8-bit, stored
// thumbnails are found and used, the full image is decoded with shrink-on-load, and
// several threads can decode at once.

#include "Platform/Image/ImageSource.hpp"
#include "Platform/Image/UprightPicture.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <thread>

#include "Platform/Image/testing/Fixtures.hpp"

namespace platform {
namespace {

using namespace fixtures;
using vips::VImage;

// Both options cap the longer side at 1024 and apply the orientation. kIfAbsent takes a stored
// thumbnail when one exists and otherwise decodes the image. kAlways decodes the full image even
// when a stored thumbnail exists.
constexpr ThumbnailOptions kIfAbsent{
    .createFromImageIfAbsent = true, .withTransform = true, .maxPixelSize = 1024};
constexpr ThumbnailOptions kAlways{
    .createFromImageAlways = true, .withTransform = true, .maxPixelSize = 1024};

// Gives nothing when the file cannot be opened as a source. When `stored` is given, it reports
// whether a stored thumbnail was used rather than the full image.
std::optional<Image> thumbnail(const std::string& path, const ThumbnailOptions& options,
                               bool* stored = nullptr) {
    auto source = ImageSource::createWithFile(path);
    if (!source) return std::nullopt;
    return source->createThumbnail(options, stored);
}

// Each test gets a fresh temporary folder, and the image library is started before every test.
class ImageSourceTest : public ::testing::Test {
protected:
    void SetUp() override { initVips(); }
    TempDir dir;
};

// ---- formats ---------------------------------------------------------------

struct FormatCase {
    const char* name;
    ImageSource::Kind kind;
    std::function<bool(const std::string& path, Rgb colour)> write;
    // A negative tolerance means mid grey (128) is expected whatever colour is passed; its
    // absolute value is the tolerance used.
    int tolerance;
    // The channel count the decoded image must have.
    int channels;
};

TEST_F(ImageSourceTest, EveryFormatDecodesToSrgb8BitAtItsOwnSize) {
    const Rgb colour{200, 120, 40};
    const std::vector<FormatCase> cases = {
        {"photo.jpg", ImageSource::Kind::Jpeg,
         [](const std::string& p, Rgb c) { return writeJpeg(solid(320, 240, c), p), true; }, 3, 3},
        {"rgba.png", ImageSource::Kind::Png,
         [](const std::string& p, Rgb c) {
             // Joining a constant 255 band adds a fully opaque alpha channel, so 4 channels are
             // expected back.
             solid(320, 240, c).bandjoin_const({255}).pngsave(p.c_str());
             return true;
         },
         0, 4},
        {"sixteen.png", ImageSource::Kind::Png,
         [](const std::string& p, Rgb c) {
             (solid(320, 240, c).cast(VIPS_FORMAT_USHORT) * 257)
                 .cast(VIPS_FORMAT_USHORT)
                 .copy(VImage::option()->set("interpretation", VIPS_INTERPRETATION_RGB16))
                 .pngsave(p.c_str());
             // Multiplying by 257 maps 0..255 onto 0..65535 (255 * 257 = 65535), and the product
             // is cast back to 16 bits before saving.
             return true;
         },
         1, 3},
        {"grey.png", ImageSource::Kind::Png,
         [](const std::string& p, Rgb) {
             // Ignores the colour passed in: one band of 128 tagged as black-and-white, which must
             // decode to 3 equal channels.
             solid(320, 240, {128, 128, 128})
                 .extract_band(0)
                 .copy(VImage::option()->set("interpretation", VIPS_INTERPRETATION_B_W))
                 .pngsave(p.c_str());
             return true;
         },
         -128, 3},
        {"eight.tif", ImageSource::Kind::Tiff,
         [](const std::string& p, Rgb c) { return solid(320, 240, c).tiffsave(p.c_str()), true; },
         0, 3},
        {"sixteen.tif", ImageSource::Kind::Tiff,
         [](const std::string& p, Rgb c) {
             (solid(320, 240, c).cast(VIPS_FORMAT_USHORT) * 257)
                 .cast(VIPS_FORMAT_USHORT)
                 .copy(VImage::option()->set("interpretation", VIPS_INTERPRETATION_RGB16))
                 .tiffsave(p.c_str());
             return true;
         },
         1, 3},
        {"cmyk.tif", ImageSource::Kind::Tiff,
         [](const std::string& p, Rgb c) {
             // Converted to CMYK through the library's default profile, which stays embedded in
             // the file.
             solid(320, 240, c).colourspace(VIPS_INTERPRETATION_CMYK).tiffsave(p.c_str());
             return true;
         },
         16, 3},  // the colour is just outside the CMYK gamut
        {"cmyk-without-profile.tif", ImageSource::Kind::Tiff,
         [](const std::string& p, Rgb c) {
             // copy() gives an image whose metadata can be changed, so removing the ICC profile
             // leaves a CMYK file the decoder must convert without one.
             VImage cmyk = solid(320, 240, c).colourspace(VIPS_INTERPRETATION_CMYK).copy();
             cmyk.remove(VIPS_META_ICC_NAME);
             cmyk.tiffsave(p.c_str());
             return true;
         },
         16, 3},
        {"cmyk.jpg", ImageSource::Kind::Jpeg,
         [](const std::string& p, Rgb c) {
             solid(320, 240, c).colourspace(VIPS_INTERPRETATION_CMYK).jpegsave(p.c_str());
             return true;
         },
         16, 3},
        {"photo.webp", ImageSource::Kind::WebP,
         [](const std::string& p, Rgb c) {
             // Lossless WebP, hence a tolerance of 0.
             solid(320, 240, c).webpsave(p.c_str(), VImage::option()->set("lossless", true));
             return true;
         },
         0, 3},
        {"photo.gif", ImageSource::Kind::Gif,
         [](const std::string& p, Rgb c) { return solid(320, 240, c).gifsave(p.c_str()), true; }, 4,
         4},
        {"photo.heic", ImageSource::Kind::Heif,
         [](const std::string& p, Rgb c) { return writeHeif(p, solid(320, 240, c), std::nullopt); },
         6, 3},
        {"photo.dng", ImageSource::Kind::Raw,
         [](const std::string& p, Rgb c) {
             // The DNG carries the 320 x 240 picture as its preview, and kIfAbsent makes the
             // decoder return that preview.
             writeBytes(p, makeDng(withPreview(solid(320, 240, c))));
             return true;
         },
         3, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.file(c.name);
        // A fixture that cannot be made, such as HEIF without an HEVC encoder, marks the test
        // failed but lets the remaining formats run.
        if (!c.write(path, colour)) {
            ADD_FAILURE() << "fixture could not be written";
            continue;
        }
        auto source = ImageSource::createWithFile(path);
        ASSERT_NE(source, nullptr);
        EXPECT_EQ(source->kind(), c.kind);
        auto image = source->createThumbnail(kIfAbsent);
        ASSERT_TRUE(image.has_value());
        EXPECT_EQ(image->width, 320);
        EXPECT_EQ(image->height, 240);
        EXPECT_EQ(image->channels, c.channels);
        // The sign of the tolerance picks grey or the case's colour.
        const Rgb expected = c.tolerance < 0 ? Rgb{128, 128, 128} : colour;
        EXPECT_TRUE(near(centreColour(*image), expected, std::abs(c.tolerance)))
            << centreColour(*image)[0] << "," << centreColour(*image)[1] << ","
            << centreColour(*image)[2];
    }
}

TEST_F(ImageSourceTest, EmbeddedColourProfileIsHonoured) {
    // The same colour stored in Display P3 numbers with the P3 profile embedded.
    const Rgb colour{220, 40, 40};
    const std::string path = dir.file("p3.jpg");
    // Converts to Display P3 numbers and embeds the P3 profile, with 8-bit output for JPEG.
    VImage p3 = solid(64, 64, colour).icc_transform("p3", VImage::option()->set("depth", 8));
    writeJpeg(p3, path, 95);
    const Rgb storedNumbers = {static_cast<int>(p3.getpoint(32, 32)[0]),
                               static_cast<int>(p3.getpoint(32, 32)[1]),
                               static_cast<int>(p3.getpoint(32, 32)[2])};
    // Guards the test itself: if the stored numbers were already close to the sRGB colour, the
    // check below would pass even with the profile ignored.
    ASSERT_FALSE(near(storedNumbers, colour, 10));  // the fixture really differs
    auto image = thumbnail(path, kIfAbsent);
    ASSERT_TRUE(image.has_value());
    EXPECT_TRUE(near(centreColour(*image), colour, 4));
}

// ---- size: shrink-on-load, never enlarged ------------------------------------

TEST_F(ImageSourceTest, FullImageFitsWithinMaxPixelSizeAndIsNeverEnlarged) {
    struct Case {
        int width, height, expectedWidth, expectedHeight;
    };
    // Longer side scaled to 1024, never enlarged. 4000 x 3000 gives 1024 x 768. 1025 x 100 gives
    // 100 * 1024 / 1025 = 99.9, rounded to 100. 5000 x 100 gives 20.48, so 20. 300 x 200 stays as
    // it is.
    for (const Case& c :
         {Case{4000, 3000, 1024, 768}, Case{3000, 4000, 768, 1024}, Case{2048, 1536, 1024, 768},
          Case{1025, 100, 1024, 100}, Case{1024, 1024, 1024, 1024}, Case{300, 200, 300, 200},
          Case{5000, 100, 1024, 20}}) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        const std::string path = dir.file("size.jpg");
        writeJpeg(solid(c.width, c.height, {90, 160, 30}), path);
        auto image = thumbnail(path, kAlways);
        ASSERT_TRUE(image.has_value());
        EXPECT_EQ(image->width, c.expectedWidth);
        EXPECT_EQ(image->height, c.expectedHeight);
        EXPECT_TRUE(near(centreColour(*image), {90, 160, 30}, 3));
    }
}

TEST_F(ImageSourceTest, ShrinkOnLoadMatchesAFullDecodeAndResize) {
    // A detailed picture: smooth waves plus fine photo-like grain, 3000 x 2000.
    VImage detail =
        (VImage::sines(3000, 2000, VImage::option()->set("hfreq", 7.0)->set("vfreq", 5.0)) * 90 +
         128 + VImage::gaussnoise(3000, 2000, VImage::option()->set("sigma", 30.0)).gaussblur(1.2))
            .cast(VIPS_FORMAT_UCHAR);
    // Three different bands (as is, turned 180 degrees, mirrored) so the channels carry unrelated
    // detail.
    VImage picture =
        detail.bandjoin({detail.rot(VIPS_ANGLE_D180), detail.flip(VIPS_DIRECTION_HORIZONTAL)})
            .copy(VImage::option()->set("interpretation", VIPS_INTERPRETATION_sRGB));
    const std::string path = dir.file("detail.jpg");
    writeJpeg(picture, path, 92);

    auto image = thumbnail(path, kAlways);
    ASSERT_TRUE(image.has_value());
    ASSERT_EQ(image->width, 1024);
    // 2000 * 1024 / 3000 = 682.67, rounded to 683.
    ASSERT_EQ(image->height, 683);
    // The reference decodes at full size and then resizes with Lanczos3, the path shrink-on-load
    // must match.
    VImage reference =
        VImage::new_from_file(path.c_str())
            .resize(1024.0 / 3000, VImage::option()->set("kernel", VIPS_KERNEL_LANCZOS3));
    ASSERT_EQ(reference.width(), 1024);
    ASSERT_EQ(reference.height(), 683);
    VImage got = VImage::new_from_memory(image->pixels.data(), image->pixels.size(), 1024, 683, 3,
                                         VIPS_FORMAT_UCHAR);
    // The mean absolute difference over all pixels and channels must stay below one level.
    EXPECT_LT((got - reference).abs().avg(), 1.0);
}

// ---- orientation --------------------------------------------------------------

void expectUprightQuadrants(const Image& image, int width, int height) {
    // Samples the middle quarter of each quadrant, a qw x qh box centred on it. For 160 x 96, qw =
    // 40 and qh = 24, so top-left covers x 20 to 59 and y 12 to 35. A tolerance of 30 allows for
    // JPEG bleeding between colours.
    ASSERT_EQ(image.width, width);
    ASSERT_EQ(image.height, height);
    const int qw = width / 4, qh = height / 4;
    EXPECT_TRUE(near(meanColour(image, qw / 2, qh / 2, qw, qh), {255, 0, 0}, 30)) << "top left";
    EXPECT_TRUE(near(meanColour(image, width - qw - qw / 2, qh / 2, qw, qh), {0, 255, 0}, 30))
        << "top right";
    EXPECT_TRUE(near(meanColour(image, qw / 2, height - qh - qh / 2, qw, qh), {0, 0, 255}, 30))
        << "bottom left";
    EXPECT_TRUE(near(meanColour(image, width - qw - qw / 2, height - qh - qh / 2, qw, qh),
                     {255, 255, 255}, 30))
        << "bottom right";
}

TEST_F(ImageSourceTest, EveryExifOrientationGivesAnUprightImage) {
    if (!haveExiftool()) GTEST_SKIP() << "exiftool is not installed";
    const VImage upright = quadrants(160, 96);
    for (int orientation = 1; orientation <= 8; ++orientation) {
        SCOPED_TRACE("orientation " + std::to_string(orientation));
        const std::string path = dir.file("o" + std::to_string(orientation) + ".jpg");
        // The pixels are stored turned the way the camera would store them, so only applying
        // orientation `orientation` restores the upright quadrants.
        writeJpeg(storedForOrientation(upright, orientation), path, 95);
        ASSERT_TRUE(setOrientation(path, orientation));
        auto image = thumbnail(path, kIfAbsent);
        ASSERT_TRUE(image.has_value());
        expectUprightQuadrants(*image, 160, 96);

        // The same picture as a TIFF with its Orientation tag.
        const std::string tiff = dir.file("o" + std::to_string(orientation) + ".tif");
        VImage stored = storedForOrientation(upright, orientation).copy();
        // For TIFF the orientation goes in through the library's metadata, which tiffsave writes
        // as the Orientation tag.
        stored.set(VIPS_META_ORIENTATION, orientation);
        stored.tiffsave(tiff.c_str());
        auto fromTiff = thumbnail(tiff, kIfAbsent);
        ASSERT_TRUE(fromTiff.has_value());
        expectUprightQuadrants(*fromTiff, 160, 96);
    }
}

TEST_F(ImageSourceTest, RawOrientationAppliesToPreviewAndToDevelopedImage) {
    // Orientation 6: the camera was turned clockwise; the preview is stored sideways.
    const VImage upright = quadrants(96, 160);
    // Orientation 6: the 96 x 160 upright picture is stored sideways as a 160 x 96 preview.
    DngSpec spec = withPreview(storedForOrientation(upright, 6), 95);
    spec.orientation = 6;
    const std::string path = dir.file("turned.dng");
    writeBytes(path, makeDng(spec));

    bool stored = false;
    auto preview = thumbnail(path, kIfAbsent, &stored);
    ASSERT_TRUE(preview.has_value());
    EXPECT_TRUE(stored);
    expectUprightQuadrants(*preview, 96, 160);

    // The full image is developed from the sensor data at half its size, 128 x 86, then turned by
    // orientation 6 to 86 x 128.
    auto developed = thumbnail(path, kAlways, &stored);
    ASSERT_TRUE(developed.has_value());
    EXPECT_FALSE(stored);
    EXPECT_EQ(developed->width, spec.rawHeight / 2);
    EXPECT_EQ(developed->height, spec.rawWidth / 2);
}

// ---- stored thumbnails --------------------------------------------------------

TEST_F(ImageSourceTest, ExifThumbnailIsUsedUnlessTheFullImageIsAskedFor) {
    if (!haveExiftool()) GTEST_SKIP() << "exiftool is not installed";
    const std::string main = dir.file("main.jpg"), small = dir.file("small.jpg");
    writeJpeg(solid(2000, 1500, {0, 0, 255}), main);
    writeJpeg(solid(160, 120, {255, 0, 0}), small);
    ASSERT_TRUE(embedThumbnail(main, small));
    // The orientation belongs to the main image but must also be applied to the EXIF thumbnail,
    // turning 160 x 120 into 120 x 160.
    ASSERT_TRUE(setOrientation(main, 6));

    bool stored = false;
    auto thumb = thumbnail(main, kIfAbsent, &stored);
    ASSERT_TRUE(thumb.has_value());
    EXPECT_TRUE(stored);
    EXPECT_EQ(thumb->width, 120);  // the main image's orientation applies
    EXPECT_EQ(thumb->height, 160);
    EXPECT_TRUE(near(centreColour(*thumb), {255, 0, 0}, 4));

    auto full = thumbnail(main, kAlways, &stored);
    ASSERT_TRUE(full.has_value());
    EXPECT_FALSE(stored);
    // 2000 x 1500 turned to 1500 x 2000, then fitted to 1024: 768 x 1024.
    EXPECT_EQ(full->width, 768);
    EXPECT_EQ(full->height, 1024);
    EXPECT_TRUE(near(centreColour(*full), {0, 0, 255}, 4));

    // Neither stored thumbnail nor permission to make one: nothing.
    ThumbnailOptions storedOnly{.withTransform = true, .maxPixelSize = 1024};
    // With neither create flag set, this succeeds only because a stored thumbnail exists.
    EXPECT_TRUE(thumbnail(main, storedOnly).has_value());
    // Rewriting the main file drops the embedded thumbnail and the orientation, so nothing may
    // come back.
    writeJpeg(solid(200, 100, {0, 0, 255}), main);
    EXPECT_FALSE(thumbnail(main, storedOnly).has_value());
}

TEST_F(ImageSourceTest, LargeStoredPreviewsAreScaledToMaxPixelSize) {
    if (!haveExiftool()) GTEST_SKIP() << "exiftool is not installed";
    const std::string main = dir.file("main.jpg"), preview = dir.file("preview.jpg");
    writeJpeg(solid(3000, 2000, {0, 0, 255}), main);
    writeJpeg(solid(1620, 1080, {255, 0, 0}), preview, 40);
    ASSERT_TRUE(embedThumbnail(main, preview));
    bool stored = false;
    auto image = thumbnail(main, kIfAbsent, &stored);
    ASSERT_TRUE(image.has_value());
    EXPECT_TRUE(stored);
    // A stored preview bigger than the limit is scaled like a full image: 1080 * 1024 / 1620 =
    // 682.67, so 683.
    EXPECT_EQ(image->width, 1024);
    EXPECT_EQ(image->height, 683);
    EXPECT_TRUE(near(centreColour(*image), {255, 0, 0}, 4));
}

TEST_F(ImageSourceTest, HeifThumbnailItemAndReducedTiffPageAreStoredThumbnails) {
    const std::string heic = dir.file("photo.heic");
    ASSERT_TRUE(writeHeif(heic, solid(1200, 800, {0, 0, 255}), solid(800, 534, {255, 0, 0})));
    bool stored = false;
    auto thumb = thumbnail(heic, kIfAbsent, &stored);
    ASSERT_TRUE(thumb.has_value());
    EXPECT_TRUE(stored);
    // The check asks only that the thumbnail be narrower than 800, not an exact size.
    EXPECT_LT(thumb->width, 800);
    EXPECT_TRUE(near(centreColour(*thumb), {255, 0, 0}, 8));
    auto full = thumbnail(heic, kAlways, &stored);
    ASSERT_TRUE(full.has_value());
    EXPECT_FALSE(stored);
    EXPECT_EQ(full->width, 1024);
    EXPECT_TRUE(near(centreColour(*full), {0, 0, 255}, 8));

    const std::string tiff = dir.file("pyramid.tif");
    // A pyramid TIFF stores reduced pages, and one of them counts as a stored thumbnail. The
    // result still fits in 1024: 1024 x 683.
    solid(2400, 1600, {30, 200, 90}).tiffsave(tiff.c_str(), VImage::option()->set("pyramid", true));
    auto page = thumbnail(tiff, kIfAbsent, &stored);
    ASSERT_TRUE(page.has_value());
    EXPECT_TRUE(stored);
    EXPECT_EQ(page->width, 1024);
    EXPECT_EQ(page->height, 683);
}

TEST_F(ImageSourceTest, RawPreviewIsUsedAndRawWithoutPreviewIsDeveloped) {
    const std::string a = dir.file("preview.dng");
    writeBytes(a, makeDng(withPreview(solid(1620, 1080, {255, 0, 0}))));
    bool stored = false;
    auto preview = thumbnail(a, kIfAbsent, &stored);
    ASSERT_TRUE(preview.has_value());
    EXPECT_TRUE(stored);
    EXPECT_EQ(preview->width, 1024);
    EXPECT_EQ(preview->height, 683);
    EXPECT_TRUE(near(centreColour(*preview), {255, 0, 0}, 4));

    const std::string b = dir.file("bare.dng");
    // A default spec has no preview, so kIfAbsent has to develop the sensor data.
    writeBytes(b, makeDng(DngSpec{}));
    auto source = ImageSource::createWithFile(b);
    ASSERT_NE(source, nullptr);
    EXPECT_EQ(source->kind(), ImageSource::Kind::Raw);
    auto developed = source->createThumbnail(kIfAbsent, &stored);
    ASSERT_TRUE(developed.has_value());
    EXPECT_FALSE(stored);
    EXPECT_EQ(developed->width, DngSpec{}.rawWidth / 2);
    EXPECT_EQ(developed->height, DngSpec{}.rawHeight / 2);
    // Equal sensor values in every channel with an identity colour matrix: grey.
    const Rgb c = centreColour(*developed);
    // Green serves as the reference channel: red and blue must lie within 12 of it.
    EXPECT_TRUE(near(c, {c[1], c[1], c[1]}, 12)) << c[0] << "," << c[1] << "," << c[2];
}

// ---- files that once crashed or fooled the decoders ------------------------------

TEST_F(ImageSourceTest, StripsNarrowerThanTheShrinkFactorDecode) {
    // The JPEG shrink-on-load factor may not exceed the shorter side: 1 x 2047 would be
    // shrunk by 2, 3 x 4096 by 4 (the decoder aborts the process on a side of 0 pixels).
    struct Case {
        // Cases go down to 1 pixel wide with a tall side that triggers shrink-on-load, and also
        // the same shapes lying down.
        int width, height;
    };
    for (const Case& c : {Case{1, 2047}, Case{2, 2048}, Case{3, 4096}, Case{7, 8192}, Case{4, 4096},
                          Case{8, 8192}, Case{2047, 1}, Case{8192, 7}}) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        const std::string path = dir.file("strip.jpg");
        writeJpeg(solid(c.width, c.height, {90, 160, 30}), path);
        auto image = thumbnail(path, kAlways);
        ASSERT_TRUE(image.has_value());
        const bool tall = c.height > c.width;
        EXPECT_EQ(tall ? image->height : image->width, 1024);
        const int shorter = tall ? image->width : image->height;
        // The unrounded shorter side. For 3 x 4096 it is 3 * 1024 / 4096 = 0.75, so the result
        // must still be at least 1 pixel and within 1 of 0.75.
        const double expected = std::min(c.width, c.height) * 1024.0 / std::max(c.width, c.height);
        EXPECT_GE(shorter, 1);
        EXPECT_LE(std::abs(shorter - expected), 1.0);
        EXPECT_TRUE(near(meanColour(*image, 0, 0, image->width, image->height), {90, 160, 30}, 4));
    }
}

TEST_F(ImageSourceTest, BigTiffInEitherByteOrderDecodes) {
    const std::string little = dir.file("little.tif"), big = dir.file("big.tif");
    // The little-endian BigTIFF is written by the library; the big-endian one comes from the
    // byte-level fixture.
    solid(300, 200, {10, 200, 30}).tiffsave(little.c_str(), VImage::option()->set("bigtiff", true));
    writeBytes(big, bigEndianBigTiff(300, 200, {10, 200, 30}));
    for (const std::string& path : {little, big}) {
        SCOPED_TRACE(path);
        auto source = ImageSource::createWithFile(path);
        ASSERT_NE(source, nullptr);
        EXPECT_EQ(source->kind(), ImageSource::Kind::Tiff);
        auto image = source->createThumbnail(kIfAbsent);
        ASSERT_TRUE(image.has_value());
        EXPECT_EQ(image->width, 300);
        EXPECT_EQ(image->height, 200);
        // Uncompressed 8-bit RGB, so the colour must come back exactly.
        EXPECT_EQ(centreColour(*image), (Rgb{10, 200, 30}));
    }
}

TEST_F(ImageSourceTest, SixteenBitGreyTiffWithAMakerIsATiffNotARaw) {
    // LibRaw would take it for colour-filter data and develop it at half size, nearly
    // white; it is a plain grey picture.
    const std::string path = dir.file("thermal.tif");
    // 100 * 257 = 25700 in 16 bits, which is 100 in 8 bits, the grey expected below.
    writeBytes(path, greyTiff16(640, 512, 100 * 257, "FLIR"));
    auto source = ImageSource::createWithFile(path);
    ASSERT_NE(source, nullptr);
    EXPECT_EQ(source->kind(), ImageSource::Kind::Tiff);
    auto image = source->createThumbnail(kIfAbsent);
    ASSERT_TRUE(image.has_value());
    EXPECT_EQ(image->width, 640);
    EXPECT_EQ(image->height, 512);
    EXPECT_EQ(centreColour(*image), (Rgb{100, 100, 100}));
}

TEST_F(ImageSourceTest, RawWithItsSensorDataCutOffGivesNothing) {
    // Packed 12-bit data cut short is read on as zeros without a word from LibRaw: a
    // black picture unless the file's own length is checked.
    for (int bits : {16, 12})
        for (double kept : {0.0, 0.5, 0.999}) {
            SCOPED_TRACE(std::to_string(bits) + " bits, kept " + std::to_string(kept));
            DngSpec spec;
            spec.bits = bits;
            // Packed 12-bit values must stay below 4096.
            spec.rawLevel = bits == 12 ? 1200 : 20000;
            // Size of the sensor data alone. For 256 x 172 that is 88064 bytes at 16 bits and
            // 66048 at 12 bits.
            const std::size_t rawBytes =
                static_cast<std::size_t>(spec.rawWidth) * spec.rawHeight * bits / 8;
            // Bytes cut from the end. At 16 bits, kept 0.5 removes 44032 bytes, kept 0.999 removes
            // 89 bytes, and kept 0 removes all of them.
            spec.sensorBytesMissing = rawBytes - static_cast<std::size_t>(rawBytes * kept);
            const std::string path = dir.file("cut.dng");
            writeBytes(path, makeDng(spec));
            auto source = ImageSource::createWithFile(path);
            ASSERT_NE(source, nullptr);
            EXPECT_EQ(source->kind(), ImageSource::Kind::Raw);
            EXPECT_FALSE(source->createThumbnail(kIfAbsent).has_value());
            // There is no preview to fall back on, so both options must give nothing.
            EXPECT_FALSE(source->createThumbnail(kAlways).has_value());
        }
    // The same files whole are developed.
    for (int bits : {16, 12}) {
        DngSpec spec;
        spec.bits = bits;
        spec.rawLevel = bits == 12 ? 1200 : 20000;
        spec.sensorBytesMissing = 0;
        const std::string path = dir.file("whole.dng");
        writeBytes(path, makeDng(spec));
        EXPECT_TRUE(thumbnail(path, kAlways).has_value()) << bits;
    }
}

TEST_F(ImageSourceTest, RawWhoseStripOrTileTableMissesPiecesOrPointsPastTheEndGivesNothing) {
    // LibRaw reads a one-entry tile table as one tile covering the whole sensor and
    // gives a picture black but for its first rows, without a word; a one-entry strip
    // table it reads on past the first strip, whatever lies there.
    struct Case {
        const char* name;
        DngSpec spec;
        bool decodes;
    };
    auto tiled = [](std::optional<std::size_t> entries, std::optional<std::size_t> pastEnd) {
        DngSpec spec;
        // 256 / 32 = 8 tile columns and 172 / 32 rounded up = 6 tile rows: 48 tiles.
        spec.tileSide = 32;  // 8 x 6 tiles over 256 x 172, the last row padded
        spec.losslessJpeg = true;
        spec.tableEntries = entries;
        spec.entryPastEnd = pastEnd;
        return spec;
    };
    auto striped = [](std::optional<std::size_t> entries, std::optional<std::size_t> pastEnd) {
        DngSpec spec;
        // 172 / 16 rounded up = 11 strips; the last holds 172 - 160 = 12 rows.
        spec.rowsPerStrip = 16;  // 11 strips, the last of 12 rows
        spec.tableEntries = entries;
        spec.entryPastEnd = pastEnd;
        return spec;
    };
    DngSpec twelveBits = striped(10, std::nullopt);
    twelveBits.bits = 12;
    twelveBits.rawLevel = 1200;
    const std::vector<Case> cases = {
        {"tiles, whole table", tiled(std::nullopt, std::nullopt), true},
        {"tiles, one entry of 48", tiled(1, std::nullopt), false},
        {"tiles, 47 entries of 48", tiled(47, std::nullopt), false},
        {"tiles, the last past the end", tiled(std::nullopt, 47), false},
        {"strips, whole table", striped(std::nullopt, std::nullopt), true},
        {"strips, one entry of 11", striped(1, std::nullopt), false},
        {"12-bit strips, 10 entries of 11", twelveBits, false},
        {"strips, the fourth past the end", striped(std::nullopt, 3), false},
    };
    ASSERT_EQ(sensorPieces(tiled(std::nullopt, std::nullopt)), 48u);
    ASSERT_EQ(sensorPieces(striped(std::nullopt, std::nullopt)), 11u);
    // The plain one-strip DNG supplies the reference mean level that every decodable case must
    // reproduce.
    writeBytes(dir.file("plain.dng"), makeDng(DngSpec{}));
    const std::optional<Image> plain = thumbnail(dir.file("plain.dng"), kAlways);
    ASSERT_TRUE(plain.has_value());
    const Rgb level = meanColour(*plain, 0, 0, plain->width, plain->height);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.file("tables.dng");
        writeBytes(path, makeDng(c.spec));
        auto source = ImageSource::createWithFile(path);
        ASSERT_NE(source, nullptr);
        EXPECT_EQ(source->kind(), ImageSource::Kind::Raw);
        const std::optional<Image> image = source->createThumbnail(kAlways);
        // Each case must decode exactly when `decodes` says so.
        ASSERT_EQ(image.has_value(), c.decodes);
        if (!image) continue;
        EXPECT_EQ(image->width, c.spec.rawWidth / 2);
        EXPECT_EQ(image->height, c.spec.rawHeight / 2);
        // Every piece is read where it is: the same picture as the one strip gives.
        EXPECT_TRUE(near(meanColour(*image, 0, 0, image->width, image->height), level, 1));
    }
    // With a preview too small to use, as the second attempt finds it: nothing either.
    DngSpec stub = withPreview(solid(160, 106, {0, 0, 0}));
    stub.tileSide = 32;
    stub.losslessJpeg = true;
    stub.tableEntries = 1;
    const std::string path = dir.file("stub.dng");
    writeBytes(path, makeDng(stub));
    // The stub preview's shorter side (106) is under minStoredShorterSide (499), so it is not
    // taken; the broken tile table then leaves nothing at all.
    EXPECT_FALSE(uprightPicture({.path = path, .maxPixelSize = 1024, .minStoredShorterSide = 499})
                     .has_value());
}

// ---- threads -------------------------------------------------------------------

TEST_F(ImageSourceTest, SixThreadsDecodeAtOnceWithTheSameResults) {
    std::vector<std::string> paths;
    for (int i = 0; i < 6; ++i) {
        // Odd indexes are JPEG and even ones PNG, widths 1400 to 1900, plus a DNG with a preview
        // appended below.
        const std::string path = dir.file("t" + std::to_string(i) + (i % 2 ? ".jpg" : ".png"));
        VImage picture = quadrants(1400 + 100 * i, 900);
        if (i % 2) {
            writeJpeg(picture, path);
        } else {
            picture.pngsave(path.c_str());
        }
        paths.push_back(path);
    }
    paths.push_back(dir.file("t.dng"));
    writeBytes(paths.back(), makeDng(withPreview(solid(640, 480, {255, 0, 0}))));

    // Results decoded one at a time first serve as the expected output for the threaded rounds.
    std::vector<std::vector<std::uint8_t>> expected;
    for (const auto& p : paths) {
        auto image = thumbnail(p, kIfAbsent);
        ASSERT_TRUE(image.has_value()) << p;
        expected.push_back(image->pixels);
    }
    // Each thread counts only in its own slot, so the threads write no shared counter.
    std::vector<int> mismatches(6, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < 6; ++t) {
        threads.emplace_back([&, t] {
            for (int round = 0; round < 3; ++round) {
                for (std::size_t k = 0; k < paths.size(); ++k) {
                    // Each thread starts at a different file, so different formats are decoded at
                    // the same moment. Each thread makes 3 rounds over the 7 files, 21 decodes in
                    // all.
                    const std::size_t i = (k + static_cast<std::size_t>(t)) % paths.size();
                    auto image = thumbnail(paths[i], kIfAbsent);
                    if (!image || image->pixels != expected[i]) ++mismatches[t];
                }
            }
        });
    }
    for (auto& t : threads) t.join();
    for (int t = 0; t < 6; ++t) EXPECT_EQ(mismatches[t], 0) << "thread " << t;
}

}  // namespace
}  // namespace platform
