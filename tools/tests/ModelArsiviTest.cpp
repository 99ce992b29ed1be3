// The model archive: from a Hugging Face checkpoint to a zip whose top level holds the model
// folder's parts, which unpack into a folder both encoders load.

#include "tools/ModelArsivi.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "Platform/Model/Checkpoint.hpp"
#include "Platform/testing/TempFolder.hpp"
#include "Platform/Model/testing/TinyModel.hpp"
#include "SakvelCore/GoruntuModeli.hpp"
#include "SakvelCore/MetinModeli.hpp"

namespace sakvel::araclar {
namespace {

namespace fs = std::filesystem;

TEST(ModelArsivi, CheckpointBecomesAnArchiveOfTheModelFolder) {
    platform::testing::TempFolder dir;
    platform::testing::writeTinyCheckpoint(dir / "hf");
    platform::checkpoint::writeModelFolder(dir / "hf", dir / "base",
                                           platform::safetensors::DType::F16);
    // The size arsivYaz reports must equal the size of the file on disk.
    const auto boyut = arsivYaz(dir / "base", dir / "sakvel-base-1.zip");
    EXPECT_EQ(boyut, fs::file_size(dir / "sakvel-base-1.zip"));

    const auto adlar = arsivIcerigi(dir / "sakvel-base-1.zip");
    // Gathers the first path component of each entry in first-seen order. A name without '/' makes
    // find return npos, so substr keeps the whole name. The comparison below therefore checks both
    // which top-level parts there are and their order.
    std::vector<std::string> ust;
    for (const auto& a : adlar) {
        const std::string ilk = a.substr(0, a.find('/'));
        if (std::find(ust.begin(), ust.end(), ilk) == ust.end()) ust.push_back(ilk);
    }
    // MODEL_LISANSI.txt comes last because arsivYaz appends it after the fixed parts.
    EXPECT_EQ(ust, (std::vector<std::string>{"goruntu.mlpackage", "metin.mlpackage",
                                             "tokenizer.json", "tokenizer_config.json",
                                             "special_tokens_map.json", "MODEL_LISANSI.txt"}));
    EXPECT_NE(std::find(adlar.begin(), adlar.end(), "goruntu.mlpackage/weights.safetensors"),
              adlar.end());

    // Weights are stored as float16: about half of the float32 checkpoint.
    const auto agirlik = fs::file_size(dir / "base" / "goruntu.mlpackage" / "weights.safetensors") +
                         fs::file_size(dir / "base" / "metin.mlpackage" / "weights.safetensors");
    // float16 takes 2 bytes per weight against 4, so about half, plus headers. Multiplying before
    // dividing keeps the integer bound from truncating.
    EXPECT_LT(agirlik, fs::file_size(dir / "hf" / "model.safetensors") * 6 / 10);

    // The unpacked folder must load in both encoders, with compiled models going to "derlenmis".
    arsivAc(dir / "sakvel-base-1.zip", dir / "acilan");
    const GoruntuModeli g(dir / "acilan" / "goruntu.mlpackage", dir / "acilan" / "derlenmis");
    const MetinModeli m(dir / "acilan", dir / "acilan" / "derlenmis");
    EXPECT_EQ(g.ad(), "acilan");
    EXPECT_EQ(m.vektor("a cat").size(), 32u);

    // A folder missing a part gives no archive.
    fs::remove(dir / "base" / "tokenizer_config.json");
    EXPECT_THROW(arsivYaz(dir / "base", dir / "eksik.zip"), std::runtime_error);
    EXPECT_FALSE(fs::exists(dir / "eksik.zip"));
}

// Each checkpoint fault must raise platform::ModelError naming it. Missing the throw is reported
// by ADD_FAILURE, and any other exception type fails the test.
TEST(ModelArsivi, CheckpointFaultsAreNamed) {
    platform::testing::TempFolder dir;
    platform::testing::writeTinyCheckpoint(dir / "hf");
    fs::remove(dir / "hf" / "tokenizer.json");
    try {
        platform::checkpoint::writeModelFolder(dir / "hf", dir / "out",
                                               platform::safetensors::DType::F16);
        ADD_FAILURE() << "no error";
    } catch (const platform::ModelError& e) {
        EXPECT_NE(std::string(e.what()).find("tokenizer.json"), std::string::npos) << e.what();
    }
    // A config whose vision hidden_size of 48 the tiny checkpoint's weights do not match must be
    // refused as a shape error.
    std::ofstream(dir / "hf" / "config.json")
        << R"({"vision_config": {"hidden_size": 48, "num_attention_heads": 4}})";
    try {
        platform::checkpoint::writeModelFolder(dir / "hf", dir / "out",
                                               platform::safetensors::DType::F16);
        ADD_FAILURE() << "no error";
    } catch (const platform::ModelError& e) {
        EXPECT_NE(std::string(e.what()).find("does not have the shape"), std::string::npos)
            << e.what();
    }
}

}  // namespace
}  // namespace sakvel::araclar
