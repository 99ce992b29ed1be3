#pragma once
// Small random SigLIP 2 checkpoints for tests and benchmarks: the Hugging Face folder layout
// (config.json, model.safetensors, tokenizer.json with a small vocabulary of its own,
// tokenizer_config.json, special_tokens_map.json, LICENSE), and the model folder made from it.

#include <cstdint>
#include <filesystem>
#include <span>

#include "Platform/Model/SafeTensors.hpp"

namespace platform::testing {

struct TinyOptions {
    int imageSize = 32;
    int patchSize = 8;
    int width = 32;  // both towers; the text head projects to it as well
    int layers = 2;
    int heads = 4;
    int mlp = 64;
    std::uint32_t seed = 1;
    float scale = 0.2f;  // weights are uniform in [-scale, scale] / sqrt(fan-in) * sqrt(3)
    safetensors::DType checkpointType = safetensors::DType::F32;
    safetensors::DType packageType = safetensors::DType::F32;

    // The base model's sizes (224 pixels, patch 16, 768 wide, 12 layers, 12 heads, MLP 3072).
    static TinyOptions base();
};

// Number of ids of the tokenizer written by writeTinyCheckpoint.
int tinyVocabularySize();

// Writes the Hugging Face layout into `folder` (created when missing).
void writeTinyCheckpoint(const std::filesystem::path& folder, const TinyOptions& options = {});

// Writes a model folder ("goruntu.mlpackage", "metin.mlpackage", "tokenizer.json",
// "tokenizer_config.json", "special_tokens_map.json", "MODEL_LISANSI.txt") into `folder`.
void writeTinyModelFolder(const std::filesystem::path& folder, const TinyOptions& options = {});

// The cosine of two model outputs of the same length, summed in double.
double cosine(std::span<const float> a, std::span<const float> b);

}  // namespace platform::testing
