// sakvel-model-arsivi: turns a Hugging Face SigLIP 2 checkpoint folder into a model folder
// ("goruntu.mlpackage", "metin.mlpackage", the tokenizer files, "MODEL_LISANSI.txt") and, with
// --zip, the model archive holding those parts at its top level.
//
//   sakvel-model-arsivi <checkpoint folder> <model folder> [--zip <archive.zip>]
//                       [--dtype float16|float32|bfloat16]     (weights stored as; default float16)

#include <cstdio>
#include <exception>
#include <string>

#include "Platform/Model/Checkpoint.hpp"
#include "tools/ModelArsivi.hpp"

namespace {

int usage() {
    std::fprintf(
        stderr,
        "usage: sakvel-model-arsivi <checkpoint folder> <model folder> [--zip <archive.zip>]\n"
        "       [--dtype float16|float32|bfloat16]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) return usage();
    std::string zip;
    auto dtype = platform::safetensors::DType::F16;
    for (int i = 3; i < argc; ++i) {
        const std::string a = argv[i];
        if (i + 1 >= argc) return usage();
        const std::string v = argv[++i];
        if (a == "--zip")
            zip = v;
        else if (a == "--dtype" && v == "float16")
            dtype = platform::safetensors::DType::F16;
        else if (a == "--dtype" && v == "float32")
            dtype = platform::safetensors::DType::F32;
        else if (a == "--dtype" && v == "bfloat16")
            dtype = platform::safetensors::DType::BF16;
        else
            return usage();
    }
    try {
        platform::checkpoint::writeModelFolder(argv[1], argv[2], dtype);
        if (!zip.empty()) {
            const auto size = sakvel::araclar::arsivYaz(argv[2], zip);
            std::printf("%s: %ju bytes\n", zip.c_str(), size);
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "sakvel-model-arsivi: %s\n", e.what());
        return 1;
    }
    return 0;
}
