// The image encoder: the compile cache (created when missing, reused unchanged, compiled again
// when its format is older, nothing half-written), name and input side, unit vectors from files
// and tensors from several threads at once, the missing-output case, and the bfloat16 image
// tower's vectors and near-duplicate decisions against the float32 tower's.

#include "SakvelCore/GoruntuModeli.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <thread>

#include "Platform/Float16.hpp"
#include "Platform/Image/testing/Fixtures.hpp"
#include "Platform/Image/testing/Workers.hpp"
#include "Platform/Model/testing/TinyModel.hpp"
#include "Platform/testing/TempFolder.hpp"
#include "SakvelCore/Goruntu.hpp"
#include "SakvelCore/GoruntuHatasi.hpp"

namespace sakvel {
namespace {

namespace fs = std::filesystem;
using platform::testing::TempFolder;

// Reads the whole manifest into a string sized by the file, replaces only the first occurrence of
// `from` with `to`, and writes it back truncated. If `from` is absent, the ASSERT fails the test
// and returns from this helper before anything is written.
void editManifest(const fs::path& paket, const std::string& from, const std::string& to) {
    const fs::path p = paket / "manifest.json";
    std::string m(static_cast<std::size_t>(fs::file_size(p)), '\0');
    std::ifstream(p, std::ios::binary).read(m.data(), static_cast<std::streamsize>(m.size()));
    const auto at = m.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    std::ofstream(p, std::ios::binary | std::ios::trunc) << m.replace(at, from.size(), to);
}

// Builds a 1×3×n×n Float16 tensor with every element set to the binary16 bits of `value`. For
// example, n = 32 gives 3 × 32 × 32 = 3072 equal elements, the side the fixture's tiny model
// reports as boyut().
platform::MultiArray solidTensor(int n, float value) {
    platform::MultiArray a({1, 3, n, n}, platform::ElementType::Float16);
    for (auto& h : a.values<std::uint16_t>()) h = platform::halfBits(value);
    return a;
}

// Euclidean length, with the squares summed in double so that float rounding does not eat into the
// 1e-5 tolerance the unit-length checks use.
float norm(const std::vector<float>& v) {
    double s = 0;
    for (float x : v) s += static_cast<double>(x) * static_cast<double>(x);
    return static_cast<float>(std::sqrt(s));
}

// Each test gets a fresh temporary folder with a tiny model written under "base". The tests show
// the encoder's ad() is that folder's name ("base" here, "so400m" below).
class GoruntuModeliTest : public ::testing::Test {
protected:
    void SetUp() override { platform::testing::writeTinyModelFolder(klasor()); }
    fs::path klasor() const { return dir_ / "base"; }
    fs::path paket() const { return klasor() / "goruntu.mlpackage"; }
    TempFolder dir_;
};

TEST_F(GoruntuModeliTest, CompilesIntoANewCacheOnceAndReusesIt) {
    // The cache path is three levels deep and does not exist yet, so the constructor must create
    // every missing folder.
    const fs::path onbellek = dir_ / "yeni" / "ara" / "derlenmis";
    const GoruntuModeli ilk(paket(), onbellek);
    EXPECT_EQ(ilk.ad(), "base");
    EXPECT_EQ(ilk.boyut(), 32);
    ASSERT_TRUE(fs::is_directory(onbellek / "goruntu.mlmodelc"));
    int girdiler = 0;
    // The comma expression counts entries; `(void)e` only marks the loop variable as used.
    for (const auto& e : fs::directory_iterator(onbellek)) ++girdiler, (void)e;
    EXPECT_EQ(girdiler, 1) << "only the compiled model lies in the cache";
    const auto beklenen = ilk.vektor(solidTensor(32, 0.25f));

    // The second construction uses the compiled model as it is: the package is gone and a
    // file added to the compiled model stays.
    std::ofstream(onbellek / "goruntu.mlmodelc" / "isaret") << "x";
    // With the package gone, the second construction can only succeed by reusing the compiled
    // model.
    fs::remove_all(paket());
    const GoruntuModeli ikinci(paket(), onbellek);
    EXPECT_EQ(ikinci.vektor(solidTensor(32, 0.25f)), beklenen);
    EXPECT_TRUE(fs::exists(onbellek / "goruntu.mlmodelc" / "isaret"));

    // Without package and compiled model the runtime's error comes through and no cache
    // folder is made.
    EXPECT_THROW(GoruntuModeli(paket(), dir_ / "bos"), platform::ModelError);
    // A failed compile must not leave an empty cache folder behind.
    EXPECT_FALSE(fs::exists(dir_ / "bos"));

    // Compiling left no temporary folder behind, after success or failure.
    for (const auto& e : fs::recursive_directory_iterator(dir_.path()))
        EXPECT_EQ(e.path().filename().string().find(".sakvel-derleme"), std::string::npos)
            << e.path();
}

// Four threads construct on the same empty cache at once. Each must get the same vector, and the
// cache must end with exactly one entry and no temporary folder.
TEST_F(GoruntuModeliTest, ConstructionsRacingToCompileShareOneCompiledModel) {
    const fs::path onbellek = dir_ / "derlenmis";
    std::vector<std::vector<float>> sonuclar(4);
    std::vector<std::thread> yapanlar;
    for (int i = 0; i < 4; ++i)
        yapanlar.emplace_back([&, i] {
            const GoruntuModeli m(paket(), onbellek);
            // Each thread writes only its own slot, so the results need no lock.
            sonuclar[static_cast<std::size_t>(i)] = m.vektor(solidTensor(32, 0.5f));
        });
    for (auto& t : yapanlar) t.join();
    for (const auto& v : sonuclar) EXPECT_EQ(v, sonuclar[0]);
    int girdiler = 0;
    for (const auto& e : fs::directory_iterator(onbellek)) ++girdiler, (void)e;
    EXPECT_EQ(girdiler, 1);
    for (const auto& e : fs::directory_iterator(dir_.path()))
        EXPECT_EQ(e.path().filename().string().find(".sakvel-derleme"), std::string::npos)
            << e.path();
}

TEST_F(GoruntuModeliTest, AModelCompiledInAnOlderFormatIsCompiledAgain) {
    const fs::path onbellek = dir_ / "derlenmis";
    const fs::path bin = onbellek / "goruntu.mlmodelc" / "model.bin";
    const auto beklenen = GoruntuModeli(paket(), onbellek).vektor(solidTensor(32, 0.25f));
    // The same file as an older runtime's: its format version says 2.
    {
        // Opened for both reading and writing, so the byte is overwritten in place and the file
        // keeps its size.
        std::fstream f(bin, std::ios::binary | std::ios::in | std::ios::out);
        f.seekp(8);
        f.put('\x02');
    }
    // The marker file shows afterwards whether the compiled folder was reused or replaced.
    std::ofstream(onbellek / "goruntu.mlmodelc" / "isaret") << "x";
    // A precondition: unless the edit is detected as outdated, the rest of the test would pass
    // without any recompiling.
    ASSERT_TRUE(platform::Model::needsRecompiling(onbellek / "goruntu.mlmodelc"));

    const GoruntuModeli yeni(paket(), onbellek);
    EXPECT_EQ(yeni.vektor(solidTensor(32, 0.25f)), beklenen);
    EXPECT_FALSE(platform::Model::needsRecompiling(onbellek / "goruntu.mlmodelc"));
    // The marker being gone shows the whole compiled folder was replaced rather than patched.
    EXPECT_FALSE(fs::exists(onbellek / "goruntu.mlmodelc" / "isaret")) << "the old one is gone";
    int girdiler = 0;
    for (const auto& e : fs::directory_iterator(onbellek)) ++girdiler, (void)e;
    EXPECT_EQ(girdiler, 1) << "nothing but the compiled model is left in the cache";
}

// On a processor with bfloat16 products the encoder runs its image tower in bfloat16: every
// photo's vector stays within cosine 0.999 of the float32 tower's, and the similar-group
// decisions at 0.97 and 0.985 (scores of the stored binary16 vectors) on near-duplicates (the
// same photo re-encoded, resized, slightly cropped) and on different photos are the same.
TEST_F(GoruntuModeliTest, BfloatVectorsOfPhotosAndNearDuplicatesDecideLikeFloat32) {
    if (!platform::Model::bfloat16Available())
        GTEST_SKIP() << "this processor has no bfloat16 products";
    platform::fixtures::initVips();
    platform::fixtures::useTestWorkers();
    // A larger tiny model than the fixture's, written to its own folder so the fixture's package
    // stays as it is.
    platform::testing::TinyOptions o;
    o.imageSize = 64;
    o.patchSize = 8;
    o.width = 128;
    o.heads = 4;
    o.mlp = 384;
    o.scale = 2.0f;  // vectors of near-duplicates spread over both thresholds
    platform::testing::writeTinyModelFolder(dir_ / "genis", o);
    const GoruntuModeli m(dir_ / "genis" / "goruntu.mlpackage", dir_ / "c");
    // Unless the encoder really chose bfloat16, the comparison below would set float32 against
    // float32.
    ASSERT_EQ(m.model()->precision(), platform::Precision::bfloat16);
    // Loads the very compiled folder the encoder made, forced to float32, so precision is the only
    // difference between the two towers.
    const auto f32 =
        platform::Model::load(dir_ / "c" / "goruntu.mlmodelc", platform::Precision::float32);

    // Photo-like pictures: smooth light, a few discs and stripes, grain. The image reads its
    // pixels from `pikseller`, which outlives it.
    std::vector<std::vector<std::uint8_t>> pikseller;
    // Makes a deterministic picture from the seed. The grain is the top 5 bits of a linear
    // congruential state (0 to 31). The disc centre moves 0.1 per seed and the stripe frequency
    // grows 30% per seed, so seeds 0, 1 and 2 differ. For seed 0 at the top-left pixel, neither
    // disc (distance about 0.67) nor stripe (sin 0) applies, giving 40, 60, 200 plus grain,
    // clamped to 0–255.
    auto sahne = [&pikseller](int w, int h, std::uint32_t tohum) {
        std::vector<std::uint8_t>& p = pikseller.emplace_back(static_cast<std::size_t>(w) * h * 3);
        std::uint32_t x = tohum;
        for (int y = 0; y < h; ++y)
            for (int c = 0; c < w; ++c) {
                x = x * 1664525u + 1013904223u;
                const float gx = static_cast<float>(c) / static_cast<float>(w),
                            gy = static_cast<float>(y) / static_cast<float>(h);
                const float t = static_cast<float>(tohum);
                const float disk = std::hypot(gx - 0.3f - 0.1f * t, gy - 0.6f) < 0.2f ? 90.0f : 0;
                const float serit =
                    std::sin(40.0f * gx * (1 + 0.3f * t) + 9 * gy) > 0.6f ? 60.f : 0;
                const float gren = static_cast<float>(x >> 27);
                const float v[3] = {40 + 150 * gx + disk + gren, 60 + 120 * gy + serit + gren,
                                    200 - 120 * gx * gy + disk - serit + gren};
                for (int k = 0; k < 3; ++k)
                    p[(static_cast<std::size_t>(y) * w + c) * 3 + k] =
                        static_cast<std::uint8_t>(std::clamp(v[k], 0.0f, 255.0f));
            }
        return vips::VImage::new_from_memory(p.data(), p.size(), w, h, 3, VIPS_FORMAT_UCHAR);
    };
    struct Cift {
        std::string a, b;
    };
    pikseller.reserve(4);
    std::vector<std::string> asillar;
    std::vector<Cift> ciftler;
    // Photos 0–2 are scenes and photo 3 is the quadrants fixture. Each original gets three
    // near-duplicates paired with it, and is paired with every earlier original. That makes 4 × 3
    // = 12 near-duplicate pairs and 6 different-photo pairs.
    for (std::uint32_t i = 0; i < 4; ++i) {
        const vips::VImage foto =
            i == 3 ? platform::fixtures::quadrants(600, 400) : sahne(600, 400, i);
        const std::string ad = (dir_ / ("foto" + std::to_string(i))).string();
        platform::fixtures::writeJpeg(foto, ad + ".jpg", 92);
        platform::fixtures::writeJpeg(vips::VImage::new_from_file((ad + ".jpg").c_str()),
                                      ad + "-yeniden.jpg", 60);
        platform::fixtures::writeJpeg(foto.resize(0.45), ad + "-kucuk.jpg", 85);
        // Trims 18 pixels from the left and right and 12 from the top and bottom: 600 − 36 = 564
        // and 400 − 24 = 376.
        platform::fixtures::writeJpeg(foto.crop(18, 12, 564, 376), ad + "-kirpik.jpg", 92);
        for (const char* e : {"-yeniden", "-kucuk", "-kirpik"})
            ciftler.push_back({ad + ".jpg", ad + e + ".jpg"});
        for (const auto& onceki : asillar) ciftler.push_back({onceki, ad + ".jpg"});
        asillar.push_back(ad + ".jpg");
    }
    // Each file is encoded once. `.first` is the float32 tower's prediction and `.second` the
    // encoder's bfloat16 vector, both from the same input prepared at the encoder's side.
    std::map<std::string, std::pair<std::vector<float>, std::vector<float>>> vektorler;
    for (const auto& c : ciftler)
        for (const auto& dosya : {c.a, c.b})
            if (!vektorler.count(dosya)) {
                const auto girdi = Goruntu::girdi(Goruntu::ac(dosya), m.boyut());
                vektorler[dosya] = {GoruntuModeli::tahmin(*f32, "pixel_values", girdi, 1),
                                    m.vektor(dosya)};
            }
    auto puan = [](const std::vector<float>& a, const std::vector<float>& b) {
        float s = 0;  // as the search index scores stored vectors: binary16 values, float sums
        for (std::size_t i = 0; i < a.size(); ++i)
            s += platform::halfValue(platform::halfBits(a[i])) *
                 platform::halfValue(platform::halfBits(b[i]));
        return s;
    };
    for (const auto& [dosya, v] : vektorler) {
        // The dot product of the two towers' vectors, read as their cosine and summed in double.
        double ab = 0;
        for (std::size_t i = 0; i < v.first.size(); ++i)
            ab += static_cast<double>(v.first[i]) * static_cast<double>(v.second[i]);
        EXPECT_GE(ab, 0.999) << dosya;
    }
    // Bands by the float32 score: at least 0.985, from 0.97 up to 0.985, and below 0.97.
    int ustte = 0, arada = 0, altta = 0;  // pairs the float32 tower puts in each band
    for (const auto& c : ciftler) {
        const auto& [fa, ba] = vektorler[c.a];
        const auto& [fb, bb] = vektorler[c.b];
        // Both scores go through `puan`, so both sides see the same binary16 rounding.
        const float f = puan(fa, fb), b = puan(ba, bb);
        for (const float esik : {0.97f, 0.985f})
            EXPECT_EQ(f >= esik, b >= esik)
                << c.a << " / " << c.b << " at " << esik << ": float32 " << f << ", bfloat16 " << b;
        (f >= 0.985f ? ustte : f >= 0.97f ? arada : altta)++;
    }
    // The pairs fall on every side of both thresholds, so each decision is put to the test.
    EXPECT_GT(ustte, 0);
    EXPECT_GT(arada, 0);
    EXPECT_GT(altta, 0);
}

// The side comes from the pixel_values input: 512 for a model written with imageSize 512. Once the
// input is renamed, the fixture's model (side 32 above) reports 384 instead.
TEST_F(GoruntuModeliTest, SideComesFromThePixelInput) {
    const fs::path buyuk = dir_ / "so400m";
    platform::testing::TinyOptions o;
    o.imageSize = 512;
    o.patchSize = 128;
    platform::testing::writeTinyModelFolder(buyuk, o);
    EXPECT_EQ(GoruntuModeli(buyuk / "goruntu.mlpackage", dir_ / "c1").boyut(), 512);
    // The folder name "so400m" becomes ad(). This second construction finds c1 already compiled.
    EXPECT_EQ(GoruntuModeli(buyuk / "goruntu.mlpackage", dir_ / "c1").ad(), "so400m");

    editManifest(paket(), "\"pixel_values\"", "\"image\"");
    EXPECT_EQ(GoruntuModeli(paket(), dir_ / "c2").boyut(), 384);
}

TEST_F(GoruntuModeliTest, MissingVektorOutputMeansUnreadable) {
    // Renaming the output leaves no "vektor" output, which must surface as an unreadable-image
    // error rather than a runtime error.
    editManifest(paket(), "\"vektor\"", "\"pooler_output\"");
    const GoruntuModeli m(paket(), dir_ / "c");
    try {
        m.vektor(solidTensor(32, 0.0f));
        ADD_FAILURE() << "no error";
    } catch (const GoruntuHatasi& e) {
        EXPECT_EQ(e.tur(), GoruntuHatasi::Tur::okunamadi);
    }
}

TEST(GoruntuModeliBirimVektor, ScalesToUnitLengthOrLeavesUnchanged) {
    struct Case {
        std::vector<float> girdi, beklenen;
        platform::ElementType tur;
    };
    const float nan = std::nanf("");
    // A 3-4 vector has length 5 and becomes 0.6, 0.8 whether stored as float32 or float16. The
    // zero vector and a vector holding NaN come back unchanged. −2 has length 2 and becomes −1,
    // keeping its sign.
    const Case cases[] = {
        {{3, 4}, {0.6f, 0.8f}, platform::ElementType::Float32},
        {{3, 4}, {0.6f, 0.8f}, platform::ElementType::Float16},
        {{0, 0}, {0, 0}, platform::ElementType::Float32},
        {{nan, 1}, {nan, 1}, platform::ElementType::Float32},
        {{-2, 0, 0, 0}, {-1, 0, 0, 0}, platform::ElementType::Float32},
    };
    for (const auto& c : cases) {
        // Float16 elements are set through a uint16 view holding binary16 bits; float32 elements
        // are set directly.
        platform::MultiArray a({1, static_cast<std::int64_t>(c.girdi.size())}, c.tur);
        for (std::size_t i = 0; i < c.girdi.size(); ++i) {
            if (c.tur == platform::ElementType::Float16)
                a.values<std::uint16_t>()[i] = platform::halfBits(c.girdi[i]);
            else
                a.values<float>()[i] = c.girdi[i];
        }
        const auto v = GoruntuModeli::birimVektor(a);
        ASSERT_EQ(v.size(), c.beklenen.size());
        for (std::size_t i = 0; i < v.size(); ++i) {
            // NaN never equals itself, so it is checked with isnan.
            if (std::isnan(c.beklenen[i]))
                EXPECT_TRUE(std::isnan(v[i]));
            else
                EXPECT_FLOAT_EQ(v[i], c.beklenen[i]);
        }
    }
}

TEST_F(GoruntuModeliTest, PhotoFilesBecomeUnitVectors) {
    platform::fixtures::initVips();
    platform::fixtures::useTestWorkers();
    const std::string kirmizi = (dir_ / "kirmizi.jpg").string();
    const std::string mavi = (dir_ / "mavi.jpg").string();
    // The two solid images differ in both colour and orientation (64×48 against 48×64).
    platform::fixtures::writeJpeg(platform::fixtures::solid(64, 48, {220, 30, 30}), kirmizi);
    platform::fixtures::writeJpeg(platform::fixtures::solid(48, 64, {30, 30, 220}), mavi);
    std::ofstream(dir_ / "metin.jpg") << "not an image";
    const GoruntuModeli m(paket(), dir_ / "c");

    const auto v = m.vektor(kirmizi);
    EXPECT_EQ(v.size(), 32u);
    EXPECT_NEAR(norm(v), 1.0f, 1e-5f);
    // The path overload must give the same vector as opening the file and preparing its input at
    // side 32 by hand.
    EXPECT_EQ(v, m.vektor(Goruntu::girdi(Goruntu::ac(kirmizi), 32)));
    EXPECT_NE(v, m.vektor(mavi));

    // A missing file and a text file named .jpg both throw GoruntuHatasi, and the text file's kind
    // is okunamadi.
    EXPECT_THROW(m.vektor((dir_ / "yok.jpg").string()), GoruntuHatasi);
    try {
        m.vektor((dir_ / "metin.jpg").string());
        ADD_FAILURE() << "no error";
    } catch (const GoruntuHatasi& e) {
        EXPECT_EQ(e.tur(), GoruntuHatasi::Tur::okunamadi);
    }
}

TEST_F(GoruntuModeliTest, SixThreadsShareOneEncoder) {
    const GoruntuModeli m(paket(), dir_ / "c");
    std::vector<std::vector<float>> beklenen;
    // Reference vectors are computed on one thread first, from the values −0.9, −0.6, −0.3, 0, 0.3
    // and 0.6.
    for (int i = 0; i < 6; ++i)
        beklenen.push_back(m.vektor(solidTensor(32, -0.9f + 0.3f * static_cast<float>(i))));
    std::vector<int> farkli(6, 0);
    std::vector<std::thread> isciler;
    for (int w = 0; w < 6; ++w)
        isciler.emplace_back([&, w] {
            for (int r = 0; r < 6; ++r) {
                // Worker w starts at input w, so at any moment the threads ask for different
                // tensors from the shared encoder.
                const int i = (w + r) % 6;
                if (m.vektor(solidTensor(32, -0.9f + 0.3f * static_cast<float>(i))) != beklenen[i])
                    ++farkli[w];
            }
        });
    for (auto& t : isciler) t.join();
    for (int w = 0; w < 6; ++w) EXPECT_EQ(farkli[w], 0) << "thread " << w;
}

}  // namespace
}  // namespace sakvel
