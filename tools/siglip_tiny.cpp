// sakvel-siglip-tiny: writes a random SigLIP 2 checkpoint in the Hugging Face layout
// (config.json, model.safetensors, tokenizer files, LICENSE) for tests and benchmarks.
//
//   sakvel-siglip-tiny <folder> [--base] [--image-size N] [--patch N] [--width N] [--layers N]
//                      [--heads N] [--mlp N] [--seed N] [--dtype float32|float16|bfloat16]

#include <cstdint>
#include <exception>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "Platform/Model/testing/TinyModel.hpp"
#include "tools/Komut.hpp"

namespace {

namespace fs = std::filesystem;
using sakvel::araclar::Komut;

constexpr char kKullanim[] =
    "usage: sakvel-siglip-tiny <folder> [options]\n"
    "\n"
    "Writes a SigLIP 2 checkpoint with random weights in the Hugging Face layout\n"
    "(config.json, model.safetensors, the tokenizer files, LICENSE) into <folder>,\n"
    "which is made when missing. For tests and benchmarks; it finds nothing in photos.\n"
    "\n"
    "options:\n"
    "  --base            start from the base model's sizes (224 pixels, patch 16, 768 wide,\n"
    "                    12 layers, 12 heads, MLP 3072); the options below change single sizes\n"
    "  --image-size N    image size in pixels (default 32)\n"
    "  --patch N         patch size in pixels (default 8)\n"
    "  --width N         width of both towers (default 32)\n"
    "  --layers N        layers of each tower (default 2)\n"
    "  --heads N         attention heads (default 4)\n"
    "  --mlp N           width of the MLP (default 64)\n"
    "  --seed N          seed of the random weights (default 1)\n"
    "  --dtype TYPE      how the weights are stored: float32 (default), float16 or bfloat16\n"
    "  -h, --help        show this text\n";

}  // namespace

int main(int argc, char** argv) {
    Komut komut("sakvel-siglip-tiny", kKullanim, argc, argv,
                {"--image-size", "--patch", "--width", "--layers", "--heads", "--mlp", "--seed",
                 "--dtype"},
                {"--base"});
    if (auto son = komut.sonuc()) return *son;
    if (komut.konumlular().size() != 1)
        return komut.kullanimHatasi(komut.konumlular().empty()
                                        ? "no folder given: name the folder to write the "
                                          "checkpoint into"
                                        : "one folder expected, got " +
                                              std::to_string(komut.konumlular().size()));

    platform::testing::TinyOptions o;
    // --base replaces all the defaults first. The size options read afterwards then change single
    // fields of that set, so this must come before the loop.
    if (komut.bayrak("--base")) o = platform::testing::TinyOptions::base();
    // Pairs each option with the field it sets, so one loop parses all six with the same range and
    // message.
    struct Boyut {
        const char* secenek;
        int* alan;
    } boyutlar[] = {{"--image-size", &o.imageSize}, {"--patch", &o.patchSize},
                    {"--width", &o.width},           {"--layers", &o.layers},
                    {"--heads", &o.heads},           {"--mlp", &o.mlp}};
    for (const Boyut& b : boyutlar) {
        // n starts at the field's current value, either the default or the --base size. The
        // write-back below keeps that value when tamSayi leaves n as it is.
        std::int64_t n = *b.alan;
        // The range is 1 to 65536 (1 << 16), matching the message "from 1 to 65536, not 'abc'". A
        // refusal exits through kullanimHatasi with komut.hata().
        if (!komut.tamSayi(b.secenek, 1, 1 << 16, n)) return komut.kullanimHatasi(komut.hata());
        *b.alan = static_cast<int>(n);
    }
    std::int64_t tohum = o.seed;
    // 0 to UINT32_MAX fits in std::int64_t, so the cast below keeps every accepted seed exactly.
    if (!komut.tamSayi("--seed", 0, std::numeric_limits<std::uint32_t>::max(), tohum))
        return komut.kullanimHatasi(komut.hata());
    o.seed = static_cast<std::uint32_t>(tohum);
    if (const auto tur = komut.deger("--dtype")) {
        if (*tur == "float32")
            o.checkpointType = platform::safetensors::DType::F32;
        else if (*tur == "float16")
            o.checkpointType = platform::safetensors::DType::F16;
        else if (*tur == "bfloat16")
            o.checkpointType = platform::safetensors::DType::BF16;
        else
            return komut.kullanimHatasi("--dtype takes float32, float16 or bfloat16, not '" +
                                        *tur + "'");
    }

    const fs::path klasor = komut.konumlular()[0];
    std::error_code ec;
    // Only a folder this run creates is removed on failure. A folder that already existed is left
    // as it is.
    const bool vardi = fs::exists(klasor, ec);
    try {
        platform::testing::writeTinyCheckpoint(klasor, o);
    } catch (const std::exception& e) {
        // A folder made here is not left half-written.
        if (!vardi) fs::remove_all(klasor, ec);
        // The error text of writeTinyCheckpoint is passed on unchanged.
        return komut.hataBildir(e.what());
    }
    return 0;
}
