#pragma once
// Hugging Face SigLIP 2 checkpoint folders (config.json, model.safetensors, tokenizer files, a
// licence) and the model folder made from them: "goruntu.mlpackage", "metin.mlpackage", the
// three tokenizer files and "MODEL_LISANSI.txt".

#include <filesystem>
#include <string>
#include <utility>

#include "Platform/Model/Manifest.hpp"
#include "Platform/Model/SafeTensors.hpp"

namespace platform::checkpoint {

inline constexpr int kTextLength = 64;

// SigLIP's default sizes (the base model: 224 pixels, patch 16, 768 wide, 12 layers, 12 heads,
// MLP 3072, vocabulary 32000, 64 positions) for a tower, `tower` "vision" or "text".
Architecture defaultArchitecture(const std::string& tower);

// The two towers' architectures from config.json, with the library's defaults for absent keys.
// Throws ModelError.
std::pair<Architecture, Architecture> readConfig(const std::filesystem::path& folder);

// The manifests of the two packages for those architectures.
Manifest visionManifest(const Architecture& a);
Manifest textManifest(const Architecture& a);

// Writes <out>/goruntu.mlpackage and <out>/metin.mlpackage from the checkpoint folder: each a
// manifest and the tower's own tensors (checkpoint names) stored as `dtype`. Checks that every
// tensor a tower needs is present with its shape. Throws ModelError.
void writePackages(const std::filesystem::path& checkpoint, const std::filesystem::path& out,
                   safetensors::DType dtype);

// The whole model folder: the packages, tokenizer.json, tokenizer_config.json,
// special_tokens_map.json and the licence (LICENSE, LICENSE.txt, LICENSE.md, LICENCE or
// licence.txt of the checkpoint) as MODEL_LISANSI.txt when there is one.
void writeModelFolder(const std::filesystem::path& checkpoint, const std::filesystem::path& out,
                      safetensors::DType dtype);

}  // namespace platform::checkpoint
