// Both towers against an independent forward pass written with torch's own modules, on the
// same random checkpoint: float32 weights must agree to 1e-4 of the output's scale, and so
// must bfloat16 and float16 checkpoints (the reference widens the same stored values). The image
// tower runs its float32 products here; the bfloat16 ones are compared with these in ModelTest.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>

#include "Platform/Model/Checkpoint.hpp"
#include "Platform/Model/Model.hpp"
#include "Platform/Model/testing/TinyModel.hpp"
#include "Platform/testing/TempFolder.hpp"

namespace platform {
namespace {

namespace fs = std::filesystem;

const char* const kPython = "/usr/bin/python3";

bool torchAvailable() {
    static const bool ok =
        std::system((std::string(kPython) + " -c 'import torch' >/dev/null 2>&1").c_str()) == 0;
    return ok;
}

std::vector<float> reference(const fs::path& checkpoint, const std::string& tower,
                             const void* input, std::size_t bytes, const fs::path& work) {
    {
        std::ofstream(work / "in.bin", std::ios::binary)
            .write(static_cast<const char*>(input), static_cast<std::streamsize>(bytes));
    }
    const std::string cmd = std::string(kPython) +
                            " " SAKVEL_SOURCE_DIR "/Platform/Model/tests/siglip_reference.py '" +
                            checkpoint.string() + "' " + tower + " '" + (work / "in.bin").string() +
                            "' '" + (work / "out.bin").string() + "'";
    EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
    std::ifstream in(work / "out.bin", std::ios::binary);
    std::vector<float> out(static_cast<std::size_t>(fs::file_size(work / "out.bin")) / 4);
    in.read(reinterpret_cast<char*>(out.data()), static_cast<std::streamsize>(out.size() * 4));
    return out;
}

void expectClose(const std::vector<float>& ours, const std::vector<float>& ref,
                 const std::string& what) {
    ASSERT_EQ(ours.size(), ref.size()) << what;
    float scale = 0, worst = 0;
    for (std::size_t i = 0; i < ref.size(); ++i) {
        scale = std::max(scale, std::abs(ref[i]));
        worst = std::max(worst, std::abs(ours[i] - ref[i]));
    }
    ASSERT_GT(scale, 0.0f) << what;
    EXPECT_LE(worst / scale, 1e-4f)
        << what << ": worst difference " << worst << " at scale " << scale;
}

TEST(Reference, BothTowersAgreeWithTorch) {
    if (!torchAvailable())
        GTEST_SKIP() << "python3-torch is not installed: " << kPython << " cannot import torch";
    struct Case {
        safetensors::DType type;
        int imageSize, patch, width, heads, mlp;
    };
    // Sizes that are not powers of two and a head width of 12 catch stride and layout faults;
    // an image of 30 with patch 14 leaves 2 rows and columns out of its 2 x 2 patches, as the
    // best model's 384 with patch 14 does (27 x 27 patches, 6 left out).
    const Case cases[] = {{safetensors::DType::F32, 48, 16, 48, 4, 96},
                          {safetensors::DType::F32, 30, 14, 48, 4, 96},
                          {safetensors::DType::BF16, 36, 6, 40, 5, 72},
                          {safetensors::DType::F16, 32, 8, 32, 2, 64}};
    for (const auto& c : cases) {
        testing::TempFolder dir;
        testing::TinyOptions o;
        o.imageSize = c.imageSize;
        o.patchSize = c.patch;
        o.width = c.width;
        o.heads = c.heads;
        o.mlp = c.mlp;
        o.scale = 0.5f;
        o.checkpointType = o.packageType = c.type;
        testing::writeTinyCheckpoint(dir / "hf", o);
        checkpoint::writePackages(dir / "hf", dir / "model", c.type);
        Model::compile(dir / "model" / "goruntu.mlpackage", dir / "g.mlmodelc");
        Model::compile(dir / "model" / "metin.mlpackage", dir / "m.mlmodelc");
        const auto vision = Model::load(dir / "g.mlmodelc", Precision::float32);
        const auto text = Model::load(dir / "m.mlmodelc");
        const std::string what =
            std::string(safetensors::dtypeName(c.type)) + " " + std::to_string(c.imageSize);

        MultiArray px({1, 3, c.imageSize, c.imageSize}, ElementType::Float32);
        auto pv = px.values<float>();
        for (std::size_t i = 0; i < pv.size(); ++i)
            pv[i] = std::sin(0.37f * static_cast<float>(i)) * 0.9f;
        Features fv;
        fv.emplace("pixel_values", px);
        const Features rv = vision->predict(fv);
        const auto ov = rv.at("vektor").values<float>();
        expectClose({ov.begin(), ov.end()},
                    reference(dir / "hf", "vision", pv.data(), pv.size_bytes(), dir.path()),
                    "vision " + what);

        MultiArray ids({1, 64}, ElementType::Int32);
        auto iv = ids.values<std::int32_t>();
        for (std::size_t i = 0; i < 40; ++i)
            iv[i] = static_cast<std::int32_t>((i * 37 + 5) % testing::tinyVocabularySize());
        Features ft;
        ft.emplace("input_ids", ids);
        const Features rt = text->predict(ft, 3);
        const auto ot = rt.at("vektor").values<float>();
        expectClose({ot.begin(), ot.end()},
                    reference(dir / "hf", "text", iv.data(), iv.size_bytes(), dir.path()),
                    "text " + what);
    }
}

}  // namespace
}  // namespace platform
