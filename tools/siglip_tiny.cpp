// sakvel-siglip-tiny: writes a random SigLIP 2 checkpoint in the Hugging Face layout
// (config.json, model.safetensors, tokenizer files, LICENSE) for tests and benchmarks.
//
//   sakvel-siglip-tiny <folder> [--base] [--image-size N] [--patch N] [--width N] [--layers N]
//                      [--heads N] [--mlp N] [--seed N] [--dtype float32|float16|bfloat16]

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

#include "Platform/Model/testing/TinyModel.hpp"

namespace {

int usage() {
    std::fprintf(
        stderr,
        "usage: sakvel-siglip-tiny <folder> [--base] [--image-size N] [--patch N] [--width N]\n"
        "       [--layers N] [--heads N] [--mlp N] [--seed N] [--dtype "
        "float32|float16|bfloat16]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return usage();
    platform::testing::TinyOptions o;
    for (int i = 2; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--base") {
            o = platform::testing::TinyOptions::base();
            continue;
        }
        if (i + 1 >= argc) return usage();
        const std::string v = argv[++i];
        const int n = std::atoi(v.c_str());
        if (a == "--image-size")
            o.imageSize = n;
        else if (a == "--patch")
            o.patchSize = n;
        else if (a == "--width")
            o.width = n;
        else if (a == "--layers")
            o.layers = n;
        else if (a == "--heads")
            o.heads = n;
        else if (a == "--mlp")
            o.mlp = n;
        else if (a == "--seed")
            o.seed = static_cast<std::uint32_t>(n);
        else if (a == "--dtype" && v == "float32")
            o.checkpointType = platform::safetensors::DType::F32;
        else if (a == "--dtype" && v == "float16")
            o.checkpointType = platform::safetensors::DType::F16;
        else if (a == "--dtype" && v == "bfloat16")
            o.checkpointType = platform::safetensors::DType::BF16;
        else
            return usage();
    }
    try {
        platform::testing::writeTinyCheckpoint(argv[1], o);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "sakvel-siglip-tiny: %s\n", e.what());
        return 1;
    }
    return 0;
}
