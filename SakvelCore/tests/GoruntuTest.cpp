// Image loading: the missing-file rules, the stored-preview and full-image attempts,
// every bad input ending in the right error, and the encoder input tensor.

#include "SakvelCore/Goruntu.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <future>
#include <random>

#include "Platform/Float16.hpp"
#include "Platform/Image/ImageWorkers.hpp"
#include "Platform/Image/testing/Fixtures.hpp"
#include "Platform/Image/testing/Workers.hpp"
#include "Platform/testing/TimeLimits.hpp"

namespace sakvel {
namespace {

using namespace platform::fixtures;
using vips::VImage;
namespace fs = std::filesystem;

// The error `ac` throws for a path, or nothing when it returns an image.
std::optional<GoruntuHatasi> hataOf(const std::string& yol) {
    // Only GoruntuHatasi is caught. Any other exception escapes to gtest and fails the test, so a
    // case that expects an error cannot pass on some other kind of throw.
    try {
        Goruntu::ac(yol);
        // The returned image is discarded; reaching this line means ac succeeded, which callers
        // see as nullopt.
        return std::nullopt;
    } catch (const GoruntuHatasi& hata) {
        // The error is returned by value so that callers can compare it with == and print its
        // description.
        return hata;
    }
}

// SetUp runs before each test body, after the TempDir member has been constructed. Every test
// therefore starts with vips initialised, the default test workers, and its own scratch directory.
class GoruntuTest : public ::testing::Test {
protected:
    void SetUp() override {
        initVips();
        // Uses the default worker settings; tests that need a different time limit or heap call
        // useTestWorkers again themselves.
        useTestWorkers();
    }
    TempDir dir;
};

TEST(GoruntuHatasi, CasesCarryTheirExactTexts) {
    EXPECT_EQ(GoruntuHatasi::diskYok("Kart").description(), "Disk bağlı değil: Kart");
    // A disk name with spaces and Turkish letters must appear in the text exactly as given.
    EXPECT_EQ(GoruntuHatasi::diskYok("Fotoğraf Arşivi").description(),
              "Disk bağlı değil: Fotoğraf Arşivi");
    EXPECT_EQ(GoruntuHatasi::dosyaYok().description(), "Dosya bulunamadı");
    EXPECT_EQ(GoruntuHatasi::okunamadi().description(),
              "Dosya okunamadı ya da biçim desteklenmiyor");
    EXPECT_EQ(GoruntuHatasi::diskYok("Kart").disk(), "Kart");
    EXPECT_EQ(GoruntuHatasi::diskYok("Kart").tur(), GoruntuHatasi::Tur::diskYok);
    // what() must carry the same text as description().
    EXPECT_STREQ(GoruntuHatasi::okunamadi().what(), "Dosya okunamadı ya da biçim desteklenmiyor");
}

// ---- missing files --------------------------------------------------------------

TEST(GoruntuEksik, MissingFilesOnAbsentVolumesWaitForTheirDisk) {
    // Every diskYok case assumes nothing called Kart is mounted, so the test is skipped rather
    // than failed on a machine where it is.
    if (fs::exists("/Volumes/Kart")) GTEST_SKIP() << "/Volumes/Kart exists on this machine";
    struct Case {
        std::string yol;
        GoruntuHatasi beklenen;
    };
    // A path whose first component after /Volumes names an absent folder gives diskYok with that
    // name. Repeated slashes are ignored, so "/Volumes//Kart//DCIM/a.jpg" still yields "Kart". Any
    // other path gives dosyaYok: a bare "/Volumes/", another root, "/VolumesKart" with no
    // separator, a relative path, or an empty string.
    const std::vector<Case> cases = {
        {"/Volumes/Kart/a.jpg", GoruntuHatasi::diskYok("Kart")},
        {"/Volumes//Kart//DCIM/a.jpg", GoruntuHatasi::diskYok("Kart")},
        {"/Volumes/Kart", GoruntuHatasi::diskYok("Kart")},
        {"/Volumes/Fotoğraf Arşivi/2024/ç.jpg", GoruntuHatasi::diskYok("Fotoğraf Arşivi")},
        {"/Volumes/", GoruntuHatasi::dosyaYok()},
        {"/Users/x/a.jpg", GoruntuHatasi::dosyaYok()},
        {"/VolumesKart/a.jpg", GoruntuHatasi::dosyaYok()},
        {"Volumes/Kart/a.jpg", GoruntuHatasi::dosyaYok()},
        {"", GoruntuHatasi::dosyaYok()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.yol);
        auto hata = hataOf(c.yol);
        ASSERT_TRUE(hata.has_value());
        EXPECT_EQ(*hata, c.beklenen);
        // The description is compared as well, so the disk name's text is also checked directly.
        EXPECT_EQ(hata->description(), c.beklenen.description());
    }
}

// When the folder under /Volumes exists, a missing file inside it is dosyaYok rather than diskYok.
TEST(GoruntuEksik, MissingFileOnAMountedVolumeIsMissing) {
    // Needs a folder under /Volumes; made for the test when we may.
    std::error_code ec;
    // Recorded so that cleanup removes /Volumes only if this test created it.
    const bool volumesVardi = fs::exists("/Volumes");
    // The pid suffix keeps two concurrent runs from sharing the folder.
    const std::string disk = "SakvelTest-" + std::to_string(::getpid());
    // create_directories also returns false when the folder already exists, so a leftover folder
    // skips the test as well.
    if (!fs::create_directories("/Volumes/" + disk, ec) || ec)
        GTEST_SKIP() << "cannot create a folder under /Volumes";
    auto hata = hataOf("/Volumes/" + disk + "/a.jpg");
    // Cleanup happens before the assertions, so a failing ASSERT does not leave the folder behind.
    fs::remove("/Volumes/" + disk, ec);
    if (!volumesVardi) fs::remove("/Volumes", ec);
    ASSERT_TRUE(hata.has_value());
    EXPECT_EQ(*hata, GoruntuHatasi::dosyaYok());
}

// ---- bad input --------------------------------------------------------------------

// Runs `f` with the file permissions of an ordinary user when we are root (root reads
// every file whatever its mode).
template <class F>
auto asOrdinaryUser(F f) {
    // Only root switches identity; for any other user f runs unchanged.
    const bool root = ::geteuid() == 0;
    // Switches the effective uid to an unprivileged one before f runs. If that fails, f never
    // runs.
    if (root && ::seteuid(65534) != 0) throw std::runtime_error("seteuid failed");
    // Restore's destructor puts root back both when f returns and when it throws. If root cannot
    // be regained the process aborts, because later tests would otherwise run with the wrong
    // privileges.
    struct Restore {
        bool root;
        ~Restore() {
            if (root && ::seteuid(0) != 0) std::abort();
        }
    } restore{root};
    // f's result is computed before restore is destroyed, so all of f runs as the ordinary user.
    return f();
}

// This is the bitwise reflected CRC-32 that PNG chunk trailers require, processed one bit per
// inner step. 0u - (crc & 1u) is all ones when the low bit is set and zero otherwise, so the
// polynomial is XORed in only in the first case, without a branch.
std::uint32_t crc32(const std::uint8_t* data, std::size_t size) {
    std::uint32_t crc = 0xFFFFFFFFu;
    for (std::size_t i = 0; i < size; ++i) {
        crc ^= data[i];
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    // The final inversion matches the all-ones starting value.
    return ~crc;
}

// An interlaced PNG that declares 60,000 x 60,000 RGB pixels (10.8 GB decoded), with a
// little valid compressed data.
std::vector<std::uint8_t> hugePng() {
    std::vector<std::uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    // Each chunk is laid out as a 4-byte big-endian length of the data alone, then the 4-byte
    // type, the data, and a CRC over type plus data.
    auto chunk = [&](const char* type, std::vector<std::uint8_t> data) {
        const auto n = static_cast<std::uint32_t>(data.size());
        // Counting i down from 3 emits the most significant byte first, which gives big-endian
        // order.
        for (int i = 3; i >= 0; --i) png.push_back(static_cast<std::uint8_t>(n >> (8 * i)));
        std::vector<std::uint8_t> body(type, type + 4);
        body.insert(body.end(), data.begin(), data.end());
        png.insert(png.end(), body.begin(), body.end());
        // The CRC covers the type and data bytes held in body, not the length field.
        const std::uint32_t crc = crc32(body.data(), body.size());
        for (int i = 3; i >= 0; --i) png.push_back(static_cast<std::uint8_t>(crc >> (8 * i)));
    };
    // 60000 × 60000 × 3 bytes is 10.8e9 bytes, the decoded size named above.
    const std::uint32_t side = 60000;
    std::vector<std::uint8_t> ihdr;
    // Writes width and then height, both the same value, each as four big-endian bytes.
    for (int r = 0; r < 2; ++r)
        for (int i = 3; i >= 0; --i) ihdr.push_back(static_cast<std::uint8_t>(side >> (8 * i)));
    // These are the IHDR fields after the dimensions: bit depth 8, colour type 2 (RGB),
    // compression 0, filter 0 and interlace 1.
    ihdr.insert(ihdr.end(), {8, 2, 0, 0, 1});  // interlaced: a loader would hold it whole
    chunk("IHDR", ihdr);
    // zlib stream of stored (uncompressed) empty block: only the start of the image.
    chunk("IDAT", {0x78, 0x01, 0x01, 0x00, 0x00, 0xFF, 0xFF});
    // IEND carries no data, only its type and CRC.
    chunk("IEND", {});
    return png;
}

std::vector<std::uint8_t> noisyJpeg(int width, int height) {
    // Gaussian noise compresses poorly, so the JPEG holds a lot of scan data and cutting it short
    // removes real image content.
    VImage noise = VImage::gaussnoise(width, height, VImage::option()->set("sigma", 40.0));
    // The three bands are the noise, the noise rotated and the noise flipped, so the channels
    // differ. The result is cast to 8 bits and tagged sRGB before encoding.
    return jpegBytes(
        noise.bandjoin({noise.rot(VIPS_ANGLE_D180), noise.flip(VIPS_DIRECTION_VERTICAL)})
            .cast(VIPS_FORMAT_UCHAR)
            .copy(VImage::option()->set("interpretation", VIPS_INTERPRETATION_sRGB)));
}

// Each case writes its file only when the loop reaches it, inside this test's directory. Every
// case expects okunamadi except the dangling link, which expects dosyaYok.
TEST_F(GoruntuTest, BadInputsEndInTheRightErrorWithoutACrash) {
    struct Case {
        const char* name;
        std::function<std::string()> make;  // returns the path to open
        GoruntuHatasi beklenen;
    };
    const std::vector<Case> cases = {
        {"zero-byte file",
         [&] {
             // A file that exists but is empty is unreadable, not missing.
             writeBytes(dir.file("empty.jpg"), {});
             return dir.file("empty.jpg");
         },
         GoruntuHatasi::okunamadi()},
        {"text file named .jpg",
         [&] {
             const std::string text = "Bu bir fotoğraf değil.\nThis is not a photo.\n";
             writeBytes(dir.file("text.jpg"), {text.begin(), text.end()});
             return dir.file("text.jpg");
         },
         GoruntuHatasi::okunamadi()},
        {"truncated JPEG",
         [&] {
             auto bytes = noisyJpeg(1200, 900);
             // Keeps the first 60%; for example, a 500,000-byte file keeps 300,000 bytes.
             bytes.resize(bytes.size() * 6 / 10);
             writeBytes(dir.file("truncated.jpg"), bytes);
             return dir.file("truncated.jpg");
         },
         GoruntuHatasi::okunamadi()},
        {"JPEG cut after its header",
         [&] {
             auto bytes = noisyJpeg(640, 480);
             // Keeps only the first 700 bytes of the encoded JPEG.
             bytes.resize(700);
             writeBytes(dir.file("header-only.jpg"), bytes);
             return dir.file("header-only.jpg");
         },
         GoruntuHatasi::okunamadi()},
        {"a directory",
         [&] {
             // Something exists at this path, so the expected result is okunamadi rather than
             // dosyaYok.
             fs::create_directory(dir.path() / "folder.jpg");
             return dir.file("folder.jpg");
         },
         GoruntuHatasi::okunamadi()},
        {"PNG declaring 60000 x 60000 pixels",
         [&] {
             writeBytes(dir.file("huge.png"), hugePng());
             return dir.file("huge.png");
         },
         GoruntuHatasi::okunamadi()},
        {"raw file cut in the middle",
         [&] {
             // A valid DNG with a usable preview, cut to half its length, so both the preview and
             // the sensor data may be incomplete.
             auto bytes = makeDng(withPreview(solid(1620, 1080, {255, 0, 0})));
             bytes.resize(bytes.size() / 2);
             writeBytes(dir.file("cut.dng"), bytes);
             return dir.file("cut.dng");
         },
         GoruntuHatasi::okunamadi()},
        {"raw file whose sensor data lies past its end",
         [&] {
             DngSpec spec;
             // The sensor-data offset points far beyond the end of the small generated file.
             spec.rawOffset = 0x7FFFFF00u;
             writeBytes(dir.file("pointer.dng"), makeDng(spec));
             return dir.file("pointer.dng");
         },
         GoruntuHatasi::okunamadi()},
        {"raw file whose tile table holds one of its 48 tiles, with a stub preview",
         [&] {
             // The tiny black preview is expected to be too small to use. The tiled lossless
             // sensor data is then needed, but with tableEntries = 1 its tile table has only one
             // entry.
             DngSpec spec = withPreview(solid(160, 106, {0, 0, 0}));
             spec.tileSide = 32;
             spec.losslessJpeg = true;
             spec.tableEntries = 1;
             writeBytes(dir.file("tiles.dng"), makeDng(spec));
             return dir.file("tiles.dng");
         },
         GoruntuHatasi::okunamadi()},
        {"raw header followed by noise",
         [&] {
             std::string bytes = "FUJIFILMCCD-RAW 0201FF383501";
             // The fixed seed makes the noise identical on every run.
             std::mt19937 random(7);
             for (int i = 0; i < 20000; ++i) bytes.push_back(static_cast<char>(random()));
             writeBytes(dir.file("noise.raf"), {bytes.begin(), bytes.end()});
             return dir.file("noise.raf");
         },
         GoruntuHatasi::okunamadi()},
        {"dangling link",
         [&] {
             // The link itself exists but its target does not, and it must be reported like a
             // missing file.
             fs::create_symlink(dir.path() / "nowhere.jpg", dir.path() / "link.jpg");
             return dir.file("link.jpg");
         },
         GoruntuHatasi::dosyaYok()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // make() runs here, so each file is created just before it is opened.
        auto hata = hataOf(c.make());
        ASSERT_TRUE(hata.has_value());
        // On a mismatch the actual error text is printed.
        EXPECT_EQ(*hata, c.beklenen) << hata->description();
    }
}

TEST_F(GoruntuTest, FileWithoutReadPermissionIsUnreadable) {
    const std::string yol = dir.file("locked.jpg");
    writeJpeg(solid(64, 48, {1, 2, 3}), yol);
    // Mode 0 removes every permission. Root would still read the file, which is why the call below
    // runs as an ordinary user.
    ASSERT_EQ(::chmod(yol.c_str(), 0), 0);
    // The whole of ac runs under the switched uid.
    auto hata = asOrdinaryUser([&] { return hataOf(yol); });
    ASSERT_TRUE(hata.has_value());
    // The file exists, so the expected error is okunamadi rather than dosyaYok.
    EXPECT_EQ(*hata, GoruntuHatasi::okunamadi());
}

TEST_F(GoruntuTest, NamedPipeIsUnreadableWithoutWaitingForAWriter) {
    // A photo list may name anything; a pipe nobody writes to must not hold a scan
    // worker forever.
    const std::string yol = dir.file("pipe.jpg");
    // A FIFO with no writer; a blocking open for reading would wait indefinitely.
    ASSERT_EQ(::mkfifo(yol.c_str(), 0600), 0);
    // Runs on its own thread so that a blocked open shows up as a timeout instead of hanging the
    // test.
    auto sonuc = std::async(std::launch::async, [&] { return hataOf(yol); });
    if (sonuc.wait_for(platform::testing::kStateLimit) != std::future_status::ready) {
        ADD_FAILURE() << "ac waited for a writer";
        // Release the reader so that the test can end.
        while (sonuc.wait_for(std::chrono::milliseconds(10)) != std::future_status::ready) {
            const int fd = ::open(yol.c_str(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0) ::close(fd);
        }
    }
    // get() is reached only after the future is ready, either in time or after the release loop.
    auto hata = sonuc.get();
    ASSERT_TRUE(hata.has_value());
    EXPECT_EQ(*hata, GoruntuHatasi::okunamadi());
}

TEST_F(GoruntuTest, PathWithTurkishLettersAndSpacesDecodes) {
    // Both the folder name and the file name contain spaces and Turkish letters, and the extension
    // is upper case.
    fs::create_directory(dir.path() / "Düğün Çekimi İstanbul");
    const std::string yol =
        (dir.path() / "Düğün Çekimi İstanbul" / "gelin ve damat ışık ö.JPG").string();
    writeJpeg(solid(300, 200, {10, 200, 30}), yol);
    platform::Image goruntu = Goruntu::ac(yol);
    EXPECT_EQ(goruntu.width, 300);
    EXPECT_EQ(goruntu.height, 200);
    // A tolerance of 3 allows for JPEG loss in a solid colour.
    EXPECT_TRUE(near(centreColour(goruntu), {10, 200, 30}, 3));
}

// ---- files that end or hang a decoder ----------------------------------------------

TEST_F(GoruntuTest, NoFileEndsOrHangsTheProcessAndTheNextPhotoDecodes) {
    // Sets the workers' time limit to kWorkerCutOff, so the hanging file is cut off quickly.
    useTestWorkers(platform::testing::kWorkerCutOff);
    const std::string sonraki = dir.file("sonraki.jpg");
    writeJpeg(solid(300, 200, {10, 200, 30}), sonraki);
    // writeFaultFile writes files that make a worker abort or hang.
    writeFaultFile(dir.file("abort.jpg"), WorkerFault::abort);
    writeFaultFile(dir.file("hang.jpg"), WorkerFault::hang);
    // Strips narrower than the decoder's shrink factor once aborted the process.
    writeJpeg(solid(1, 2047, {90, 160, 30}), dir.file("strip-1x2047.jpg"));
    writeJpeg(solid(3, 4096, {90, 160, 30}), dir.file("strip-3x4096.jpg"));
    struct Case {
        const char* name;
        std::optional<std::pair<int, int>> boyut;  // none: okunamadi
    };
    for (const Case& c : {Case{"abort.jpg", std::nullopt}, Case{"hang.jpg", std::nullopt},
                          Case{"strip-1x2047.jpg", std::pair{1, 1024}},
                          Case{"strip-3x4096.jpg", std::pair{1, 1024}}}) {
        SCOPED_TRACE(c.name);
        if (c.boyut) {
            platform::Image goruntu = Goruntu::ac(dir.file(c.name));
            EXPECT_EQ(goruntu.width, c.boyut->first);
            EXPECT_EQ(goruntu.height, c.boyut->second);
        } else {
            EXPECT_EQ(hataOf(dir.file(c.name)), GoruntuHatasi::okunamadi());
        }
        // After every case, including abort and hang, an ordinary photo must still decode, so a
        // failed worker never blocks the next photo.
        EXPECT_EQ(Goruntu::ac(sonraki).width, 300);
    }
}

TEST_F(GoruntuTest, RawWithItsSensorDataCutOffIsUnreadableEveryTimeWhateverTheHeap) {
    DngSpec spec;
    // The generated DNG lacks the last 3000 bytes of its sensor data.
    spec.sensorBytesMissing = 3000;
    const std::string yol = dir.file("cut.dng");
    writeBytes(yol, makeDng(spec));
    const char* onceki = std::getenv("MALLOC_PERTURB_");
    // The value is copied into a string because setenv and unsetenv may invalidate the pointer
    // getenv returned.
    const std::optional<std::string> eski =
        onceki ? std::optional<std::string>(onceki) : std::nullopt;
    // The workers' own fixed heap, then the heap as MALLOC_PERTURB_ makes it (unset, and
    // two fill bytes).
    struct Yigin {
        bool sabit;
        const char* perturb;
    };
    // Four heap setups, each opened 20 times. Every attempt must give okunamadi, because the
    // outcome might otherwise depend on leftover heap contents.
    for (const Yigin y :
         {Yigin{true, nullptr}, Yigin{false, nullptr}, Yigin{false, "165"}, Yigin{false, "7"}}) {
        SCOPED_TRACE(std::string(y.sabit ? "fixed" : "environment") + " " +
                     (y.perturb ? y.perturb : "-"));
        if (y.perturb)
            ::setenv("MALLOC_PERTURB_", y.perturb, 1);
        else
            ::unsetenv("MALLOC_PERTURB_");
        // Workers are set up again after the variable changes, with a 60-second limit, and y.sabit
        // chooses the workers' fixed heap.
        useTestWorkers(std::chrono::seconds(60), y.sabit);
        for (int i = 0; i < 20; ++i) EXPECT_EQ(hataOf(yol), GoruntuHatasi::okunamadi()) << i;
    }
    // Restores the caller's MALLOC_PERTURB_ and then the default workers, so later tests see the
    // original setup.
    if (eski)
        ::setenv("MALLOC_PERTURB_", eski->c_str(), 1);
    else
        ::unsetenv("MALLOC_PERTURB_");
    useTestWorkers();
}

TEST_F(GoruntuTest, BigTiffAndSixteenBitGreyTiffDecodeAsTiffs) {
    // The three files are a BigTIFF saved by vips, a big-endian BigTIFF, and a 16-bit grey TIFF.
    solid(300, 200, {10, 200, 30})
        .tiffsave(dir.file("big.tif").c_str(), VImage::option()->set("bigtiff", true));
    writeBytes(dir.file("big-mm.tif"), bigEndianBigTiff(300, 200, {10, 200, 30}));
    // The 16-bit grey value 100 × 257 = 25700 maps to 25700 / 257 = 100 in 8 bits, hence the
    // expected {100, 100, 100}.
    writeBytes(dir.file("grey.tif"), greyTiff16(640, 512, 100 * 257, "FLIR"));
    struct Case {
        const char* name;
        int width, height;
        Rgb colour;
    };
    for (const Case& c :
         {Case{"big.tif", 300, 200, {10, 200, 30}}, Case{"big-mm.tif", 300, 200, {10, 200, 30}},
          Case{"grey.tif", 640, 512, {100, 100, 100}}}) {
        SCOPED_TRACE(c.name);
        platform::Image goruntu = Goruntu::ac(dir.file(c.name));
        EXPECT_EQ(goruntu.width, c.width);
        EXPECT_EQ(goruntu.height, c.height);
        // TIFF is lossless, so the colour must match exactly.
        EXPECT_EQ(centreColour(goruntu), c.colour);
    }
}

// ---- the two attempts -------------------------------------------------------------

TEST_F(GoruntuTest, SmallStoredThumbnailFallsBackToTheFullImage) {
    // exiftool is needed to embed the thumbnail.
    if (!haveExiftool()) GTEST_SKIP() << "exiftool is not installed";
    const std::string yol = dir.file("main.jpg"), kucuk = dir.file("thumb.jpg");
    // A 4000 × 3000 image is scaled so its long side is 1024, giving 1024 × 768.
    writeJpeg(solid(4000, 3000, {0, 0, 255}), yol);
    writeJpeg(solid(160, 120, {255, 0, 0}), kucuk);
    ASSERT_TRUE(embedThumbnail(yol, kucuk));
    platform::Image goruntu = Goruntu::ac(yol);
    EXPECT_EQ(goruntu.width, 1024);
    EXPECT_EQ(goruntu.height, 768);
    // The main image is blue and the thumbnail red, so the centre colour shows which one was used.
    EXPECT_TRUE(near(centreColour(goruntu), {0, 0, 255}, 3));  // not the thumbnail
}

TEST_F(GoruntuTest, LargeStoredPreviewOfARawFileIsUsed) {
    // The 1620 × 1080 preview is scaled to long side 1024, with the height 1080 × 1024 / 1620 =
    // 682.67 rounding to 683.
    DngSpec spec = withPreview(solid(1620, 1080, {255, 0, 0}));
    const std::string yol = dir.file("photo.dng");
    writeBytes(yol, makeDng(spec));
    platform::Image goruntu = Goruntu::ac(yol);
    EXPECT_EQ(goruntu.width, 1024);
    EXPECT_EQ(goruntu.height, 683);
    EXPECT_TRUE(near(centreColour(goruntu), {255, 0, 0}, 3));  // the preview, not the sensor data

    // A preview too small to use: the sensor data is developed instead.
    spec = withPreview(solid(160, 120, {255, 0, 0}));
    writeBytes(yol, makeDng(spec));
    goruntu = Goruntu::ac(yol);
    // With a 160 × 120 preview the result has half the sensor's dimensions, which shows that the
    // sensor data was developed.
    EXPECT_EQ(goruntu.width, spec.rawWidth / 2);
    EXPECT_EQ(goruntu.height, spec.rawHeight / 2);
    // Being far from red even at a tolerance of 60 shows that the preview was not used.
    EXPECT_FALSE(near(centreColour(goruntu), {255, 0, 0}, 60));
}

TEST_F(GoruntuTest, SmallImageIsReturnedAsIsAndUpright) {
    const std::string yol = dir.file("small.png");
    solid(300, 200, {40, 50, 60}).pngsave(yol.c_str());
    platform::Image goruntu = Goruntu::ac(yol);
    // A 300 × 200 image is smaller than 1024, so it keeps its size.
    EXPECT_EQ(goruntu.width, 300);
    EXPECT_EQ(goruntu.height, 200);
    EXPECT_EQ(centreColour(goruntu), (Rgb{40, 50, 60}));

    // The orientation part needs exiftool; without it the test ends here and still passes.
    if (!haveExiftool()) return;
    const std::string dondurulmus = dir.file("turned.jpg");
    // Pixels are stored the way a file tagged orientation 8 holds them, at quality 95. Once ac
    // applies the tag, the quadrants must come back upright at 300 × 200.
    writeJpeg(storedForOrientation(quadrants(300, 200), 8), dondurulmus, 95);
    ASSERT_TRUE(setOrientation(dondurulmus, 8));
    goruntu = Goruntu::ac(dondurulmus);
    EXPECT_EQ(goruntu.width, 300);
    EXPECT_EQ(goruntu.height, 200);
    // Each check averages a 50 × 50 box inside one quadrant, away from its edges.
    EXPECT_TRUE(near(meanColour(goruntu, 20, 20, 50, 50), {255, 0, 0}, 20));        // top left
    EXPECT_TRUE(near(meanColour(goruntu, 230, 130, 50, 50), {255, 255, 255}, 20));  // bottom right
}

// ---- the encoder input ------------------------------------------------------------

std::vector<std::uint16_t> plane(const platform::MultiArray& tensor, int index) {
    // For shape {1, 3, n, n} the values are three consecutive planes, so plane p is the p-th
    // third.
    auto all = tensor.values<std::uint16_t>();
    const std::size_t size = all.size() / 3;
    // The index is cast to ptrdiff_t for iterator arithmetic; for n = 384 a plane holds 147456
    // values.
    return {all.begin() + static_cast<std::ptrdiff_t>(index * size),
            all.begin() + static_cast<std::ptrdiff_t>((index + 1) * size)};
}

TEST(GoruntuGirdi, ConstantImagesGiveExactHalfValues) {
    const std::uint16_t bir = platform::halfBits(1.0f), eksiBir = platform::halfBits(-1.0f);
    // Each channel value v maps to v / 127.5 - 1, so 255 gives 1, 0 gives -1, and 128 gives about
    // 0.0039.
    const std::uint16_t gri = platform::halfBits(128.0f / 127.5f - 1.0f);
    ASSERT_EQ(gri, 0x1C04);  // 0.0039215... as half: 2^-8 * (1 + 4/1024)
    struct Case {
        std::vector<std::uint8_t> pixel;
        std::array<std::uint16_t, 3> beklenen;
    };
    for (const auto& c :
         {Case{{255, 255, 255}, {bir, bir, bir}}, Case{{0, 0, 0}, {eksiBir, eksiBir, eksiBir}},
          Case{{128, 128, 128}, {gri, gri, gri}}, Case{{255, 0, 128}, {bir, eksiBir, gri}},
          Case{{255, 255, 255, 0}, {eksiBir, eksiBir, eksiBir}}}) {
        // Both sizes must produce an n × n square from the 300 × 200 input.
        for (int n : {224, 384}) {
            SCOPED_TRACE(n);
            platform::MultiArray tensor = Goruntu::girdi(filled(300, 200, c.pixel), n);
            ASSERT_EQ(tensor.shape(), (std::vector<std::int64_t>{1, 3, n, n}));
            ASSERT_EQ(tensor.type(), platform::ElementType::Float16);
            for (int p = 0; p < 3; ++p)
                for (std::uint16_t v : plane(tensor, p))
                    ASSERT_EQ(v, c.beklenen[p]) << "plane " << p;
        }
    }
}

// With n = 100, the 400 rows become 100, so four source rows map to each output row. Green rows
// 0–39 become rows 0–9, red rows 40–199 become rows 10–49, and blue rows 200–399 become rows
// 50–99, hence the checks at rows 3, 30 and 75.
TEST(GoruntuGirdi, PortraitIsSqueezedIntoTheSquareRowsFromTheTop) {
    // 200 x 400: top half red, bottom half blue. Squeezed, every row keeps its colour
    // and both halves fill half the square; a centre crop would also do that, so a
    // thin green band at the very top must survive too.
    platform::Image portrait = filled(200, 400, {255, 0, 0});
    for (int y = 200; y < 400; ++y)
        for (int x = 0; x < 200; ++x) {
            std::uint8_t* p = portrait.pixels.data() + (static_cast<std::size_t>(y) * 200 + x) * 3;
            // Clears red and sets blue, leaving green at 0, which turns the bottom half blue.
            p[0] = 0, p[2] = 255;
        }
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 200; ++x) {
            std::uint8_t* p = portrait.pixels.data() + (static_cast<std::size_t>(y) * 200 + x) * 3;
            // Clears red and sets green, leaving blue at 0, which makes rows 0–39 green.
            p[0] = 0, p[1] = 255;
        }
    const int n = 100;
    platform::MultiArray tensor = Goruntu::girdi(portrait, n);
    // Reads plane p at column x and row y, in row-major order with rows n values wide.
    auto value = [&](int p, int x, int y) {
        return platform::halfValue(plane(tensor, p)[static_cast<std::size_t>(y * n + x)]);
    };
    for (int x : {0, 50, 99}) {
        EXPECT_FLOAT_EQ(value(1, x, 3), 1.0f) << "green band at the top";
        EXPECT_FLOAT_EQ(value(0, x, 30), 1.0f) << "red below it";
        EXPECT_FLOAT_EQ(value(2, x, 30), -1.0f);
        EXPECT_FLOAT_EQ(value(2, x, 75), 1.0f) << "blue in the bottom half";
        EXPECT_FLOAT_EQ(value(0, x, 75), -1.0f);
    }
}

TEST(GoruntuGirdi, ImpossibleBitmapIsUnreadable) {
    const platform::Image good = filled(30, 20, {1, 2, 3});
    platform::Image broken = good;
    // 10 bytes is far fewer than the 30 × 20 × 3 = 1800 bytes the image declares.
    broken.pixels.resize(10);
    // n = 0, a negative n, a short pixel buffer and a default-constructed Image must each throw
    // okunamadi.
    for (auto [image, n] : {std::pair{good, 0}, std::pair{good, -1}, std::pair{broken, 224},
                            std::pair{platform::Image{}, 224}}) {
        try {
            Goruntu::girdi(image, n);
            // Reached only if girdi returned instead of throwing.
            ADD_FAILURE() << "n=" << n;
        } catch (const GoruntuHatasi& hata) {
            EXPECT_EQ(hata, GoruntuHatasi::okunamadi());
        }
    }
}

}  // namespace
}  // namespace sakvel
