// The image encoder: the compile cache (created when missing, reused unchanged, nothing
// half-written), name and input side, unit vectors from files and tensors from several threads
// at once, and the missing-output case.

#include "SakvelCore/GoruntuModeli.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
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

void editManifest(const fs::path& paket, const std::string& from, const std::string& to) {
    const fs::path p = paket / "manifest.json";
    std::string m(static_cast<std::size_t>(fs::file_size(p)), '\0');
    std::ifstream(p, std::ios::binary).read(m.data(), static_cast<std::streamsize>(m.size()));
    const auto at = m.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    std::ofstream(p, std::ios::binary | std::ios::trunc) << m.replace(at, from.size(), to);
}

platform::MultiArray solidTensor(int n, float value) {
    platform::MultiArray a({1, 3, n, n}, platform::ElementType::Float16);
    for (auto& h : a.values<std::uint16_t>()) h = platform::halfBits(value);
    return a;
}

float norm(const std::vector<float>& v) {
    double s = 0;
    for (float x : v) s += static_cast<double>(x) * static_cast<double>(x);
    return static_cast<float>(std::sqrt(s));
}

class GoruntuModeliTest : public ::testing::Test {
protected:
    void SetUp() override { platform::testing::writeTinyModelFolder(klasor()); }
    fs::path klasor() const { return dir_ / "base"; }
    fs::path paket() const { return klasor() / "goruntu.mlpackage"; }
    TempFolder dir_;
};

TEST_F(GoruntuModeliTest, CompilesIntoANewCacheOnceAndReusesIt) {
    const fs::path onbellek = dir_ / "yeni" / "ara" / "derlenmis";
    const GoruntuModeli ilk(paket(), onbellek);
    EXPECT_EQ(ilk.ad(), "base");
    EXPECT_EQ(ilk.boyut(), 32);
    ASSERT_TRUE(fs::is_directory(onbellek / "goruntu.mlmodelc"));
    int girdiler = 0;
    for (const auto& e : fs::directory_iterator(onbellek)) ++girdiler, (void)e;
    EXPECT_EQ(girdiler, 1) << "only the compiled model lies in the cache";
    const auto beklenen = ilk.vektor(solidTensor(32, 0.25f));

    // The second construction uses the compiled model as it is: the package is gone and a
    // file added to the compiled model stays.
    std::ofstream(onbellek / "goruntu.mlmodelc" / "isaret") << "x";
    fs::remove_all(paket());
    const GoruntuModeli ikinci(paket(), onbellek);
    EXPECT_EQ(ikinci.vektor(solidTensor(32, 0.25f)), beklenen);
    EXPECT_TRUE(fs::exists(onbellek / "goruntu.mlmodelc" / "isaret"));

    // Without package and compiled model the runtime's error comes through and no cache
    // folder is made.
    EXPECT_THROW(GoruntuModeli(paket(), dir_ / "bos"), platform::ModelError);
    EXPECT_FALSE(fs::exists(dir_ / "bos"));

    // Compiling left no temporary folder behind, after success or failure.
    for (const auto& e : fs::recursive_directory_iterator(dir_.path()))
        EXPECT_EQ(e.path().filename().string().find(".sakvel-derleme"), std::string::npos)
            << e.path();
}

TEST_F(GoruntuModeliTest, ConstructionsRacingToCompileShareOneCompiledModel) {
    const fs::path onbellek = dir_ / "derlenmis";
    std::vector<std::vector<float>> sonuclar(4);
    std::vector<std::thread> yapanlar;
    for (int i = 0; i < 4; ++i)
        yapanlar.emplace_back([&, i] {
            const GoruntuModeli m(paket(), onbellek);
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

TEST_F(GoruntuModeliTest, SideComesFromThePixelInput) {
    const fs::path buyuk = dir_ / "so400m";
    platform::testing::TinyOptions o;
    o.imageSize = 512;
    o.patchSize = 128;
    platform::testing::writeTinyModelFolder(buyuk, o);
    EXPECT_EQ(GoruntuModeli(buyuk / "goruntu.mlpackage", dir_ / "c1").boyut(), 512);
    EXPECT_EQ(GoruntuModeli(buyuk / "goruntu.mlpackage", dir_ / "c1").ad(), "so400m");

    editManifest(paket(), "\"pixel_values\"", "\"image\"");
    EXPECT_EQ(GoruntuModeli(paket(), dir_ / "c2").boyut(), 384);
}

TEST_F(GoruntuModeliTest, MissingVektorOutputMeansUnreadable) {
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
    const Case cases[] = {
        {{3, 4}, {0.6f, 0.8f}, platform::ElementType::Float32},
        {{3, 4}, {0.6f, 0.8f}, platform::ElementType::Float16},
        {{0, 0}, {0, 0}, platform::ElementType::Float32},
        {{nan, 1}, {nan, 1}, platform::ElementType::Float32},
        {{-2, 0, 0, 0}, {-1, 0, 0, 0}, platform::ElementType::Float32},
    };
    for (const auto& c : cases) {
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
    platform::fixtures::writeJpeg(platform::fixtures::solid(64, 48, {220, 30, 30}), kirmizi);
    platform::fixtures::writeJpeg(platform::fixtures::solid(48, 64, {30, 30, 220}), mavi);
    std::ofstream(dir_ / "metin.jpg") << "not an image";
    const GoruntuModeli m(paket(), dir_ / "c");

    const auto v = m.vektor(kirmizi);
    EXPECT_EQ(v.size(), 32u);
    EXPECT_NEAR(norm(v), 1.0f, 1e-5f);
    EXPECT_EQ(v, m.vektor(Goruntu::girdi(Goruntu::ac(kirmizi), 32)));
    EXPECT_NE(v, m.vektor(mavi));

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
    for (int i = 0; i < 6; ++i)
        beklenen.push_back(m.vektor(solidTensor(32, -0.9f + 0.3f * static_cast<float>(i))));
    std::vector<int> farkli(6, 0);
    std::vector<std::thread> isciler;
    for (int w = 0; w < 6; ++w)
        isciler.emplace_back([&, w] {
            for (int r = 0; r < 6; ++r) {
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
