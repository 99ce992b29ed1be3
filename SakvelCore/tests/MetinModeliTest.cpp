// The text encoder: exactly 64 ids (cut or filled with zeros), case-blind ids and vectors,
// unit vectors, and a missing package reported before the tokenizer files are read unless
// its compiled form is already in the cache.

#include "SakvelCore/MetinModeli.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

#include "Platform/testing/TempFolder.hpp"
#include "Platform/Model/testing/TinyModel.hpp"

namespace sakvel {
namespace {

namespace fs = std::filesystem;
using platform::testing::TempFolder;

class MetinModeliTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir_ = new TempFolder;
        platform::testing::writeTinyModelFolder(dir_->path() / "base");
        model_ = new MetinModeli(dir_->path() / "base", dir_->path() / "base" / "derlenmis");
    }
    static void TearDownTestSuite() {
        delete model_;
        delete dir_;
    }
    static TempFolder* dir_;
    static MetinModeli* model_;
};
TempFolder* MetinModeliTest::dir_ = nullptr;
MetinModeli* MetinModeliTest::model_ = nullptr;

TEST_F(MetinModeliTest, PartsAreExactly64Ids) {
    // Five tokens ("a", "▁red", "▁cat", "▁on", end of text), then zeros.
    const auto bes = model_->parcalar("a red cat on");
    for (int i = 0; i < 5; ++i) EXPECT_NE(bes[i], 0) << i;
    EXPECT_EQ(bes[4], 1) << "the end-of-text token closes the text";
    for (int i = 5; i < 64; ++i) EXPECT_EQ(bes[i], 0) << i;

    // A long text keeps its first 64 ids; the end-of-text token is cut off.
    std::string uzun = "a photo";
    for (int i = 0; i < 40; ++i) uzun += " of the red car";
    const auto kesik = model_->parcalar(uzun);
    for (int i = 0; i < 64; ++i) EXPECT_GT(kesik[i], 1) << i;
    std::string daha = uzun + " at night";
    EXPECT_EQ(model_->parcalar(daha), kesik);

    EXPECT_EQ(model_->parcalar("")[0], 1);
}

TEST_F(MetinModeliTest, LetterCaseDoesNotMatter) {
    const std::pair<const char*, const char*> ciftler[] = {
        {"A Red CAT on the Beach", "a red cat on the beach"},
        {"İSTANBUL'DA GECE", "i̇stanbul'da gece"},
        {"KIRMIZI ARABA", "kirmizi araba"},  // "I" lower-cases to "i", never to the dotless one
    };
    for (const auto& [a, b] : ciftler) {
        EXPECT_EQ(model_->parcalar(a), model_->parcalar(b)) << a;
        EXPECT_EQ(model_->vektor(a), model_->vektor(b)) << a;
    }
    EXPECT_NE(model_->parcalar("kırmızı"), model_->parcalar("kirmizi"));
}

TEST_F(MetinModeliTest, VectorsAreUnitLengthAndDifferByText) {
    const auto kedi = model_->vektor("a cat on the sea");
    const auto araba = model_->vektor("a red car at night");
    ASSERT_EQ(kedi.size(), 32u);
    double s = 0;
    for (float x : kedi) s += static_cast<double>(x) * static_cast<double>(x);
    EXPECT_NEAR(std::sqrt(s), 1.0, 1e-5);
    EXPECT_NE(kedi, araba);
}

TEST_F(MetinModeliTest, MissingPackageFailsBeforeTheTokenizerUnlessCompiled) {
    TempFolder yer;
    const fs::path klasor = yer / "base";
    fs::create_directories(klasor);
    std::ofstream(klasor / "tokenizer.json") << "{ broken";

    // No package and no compiled model: the model's error, not the tokenizer's.
    EXPECT_THROW(MetinModeli(klasor, yer / "derlenmis"), platform::ModelError);

    // With the compiled model in the cache the missing package goes unnoticed.
    fs::copy(dir_->path() / "base" / "derlenmis", yer / "derlenmis", fs::copy_options::recursive);
    EXPECT_THROW(MetinModeli(klasor, yer / "derlenmis"), platform::TokenizerError);
    for (const char* f : {"tokenizer.json", "tokenizer_config.json", "special_tokens_map.json"})
        fs::copy_file(dir_->path() / "base" / f, klasor / f, fs::copy_options::overwrite_existing);
    const MetinModeli m(klasor, yer / "derlenmis");
    EXPECT_EQ(m.vektor("a cat"), model_->vektor("a cat"));
}

}  // namespace
}  // namespace sakvel
