#pragma once
// The manifest of a model package (manifest.json): format version, tower kind, architecture
// numbers, the input and output features and the weights file; and the list of weight tensors
// that a tower of that architecture needs, with their shapes.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/Model/Model.hpp"

namespace platform {

struct Architecture {
    std::string tower;  // "vision" or "text"
    int hiddenSize = 0;
    int intermediateSize = 0;
    int layers = 0;
    int heads = 0;
    double layerNormEps = 1e-6;
    std::string activation = "gelu_pytorch_tanh";
    // vision
    int imageSize = 0;
    int patchSize = 0;
    int channels = 3;
    // text
    int vocabSize = 0;
    int maxPositions = 0;
    int projectionSize = 0;

    int patches() const {
        return patchSize ? (imageSize / patchSize) * (imageSize / patchSize) : 0;
    }
};

struct Manifest {
    static constexpr int kFormatVersion = 1;
    static constexpr const char* kFileName = "manifest.json";

    int formatVersion = kFormatVersion;
    Architecture arch;
    FeatureDescription input;
    FeatureDescription output;
    std::string weights = "weights.safetensors";

    // Reads and checks `package`/manifest.json. Throws ModelError naming the fault.
    static Manifest read(const std::filesystem::path& package);
    static Manifest parse(std::string_view json, const std::string& where);
    std::string toJson() const;
    // Throws ModelError when the numbers are inconsistent or unsupported.
    void validate(const std::string& where) const;
};

// One tensor of the compiled form: `sources` (checkpoint names, each of shape `sourceShape`) are
// stacked along the first dimension, and the resulting [rows, columns] matrix is stored
// transposed when `transpose` is set (linear weights: the checkpoint's [out, in] becomes
// [in, out], which the GEMM engine multiplies fastest); `shape` is the stored shape.
struct TensorSpec {
    std::string name;
    std::vector<std::int64_t> shape;
    std::vector<std::string> sources;
    std::vector<std::int64_t> sourceShape;
    bool transpose = false;
};

std::vector<TensorSpec> tensorSpecs(const Architecture& arch);

}  // namespace platform
