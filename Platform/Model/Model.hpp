#pragma once
// The model runtime: compiles a model package (a folder with manifest.json and the tower's
// weights as safetensors) into a compiled model, loads a compiled model by memory-mapping its one
// weight file, and predicts from named multi-array features.
//
// A loaded Model is immutable and shared by every thread that predicts; all mutable memory of a
// prediction lives in a Scratch, one per thread (or per call). Model::predict without a Scratch
// uses one kept per calling thread.

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "Platform/MultiArray.hpp"

namespace platform {

// Any failure of compiling, loading or predicting; the message names what is wrong.
class ModelError : public std::runtime_error {
public:
    explicit ModelError(const std::string& what, int systemError = 0)
        : std::runtime_error(what), systemError_(systemError) {}
    // The system error number (errno) when the file system refused to write the compiled
    // model (a full or read-only disk); 0 for every other failure.
    int systemError() const noexcept { return systemError_; }

private:
    int systemError_;
};

struct FeatureDescription {
    std::string name;
    std::vector<std::int64_t> shape;
    ElementType type = ElementType::Float32;
};

struct ModelDescription {
    std::string tower;  // "vision" or "text"
    std::vector<FeatureDescription> inputs;
    std::vector<FeatureDescription> outputs;
};

using Features = std::map<std::string, MultiArray>;

// The arithmetic of an image model's large products (patch embedding, q/k/v, attention output,
// both MLP layers, the pooling head). Layer norms, softmax, GELU and residual sums are float32
// in both; text models are float32 throughout.
enum class Precision {
    automatic,  // bfloat16 where Model::bfloat16Available(), unless SAKVEL_FLOAT32=1; else float32
    float32,    // float32 products (what the reference comparisons use)
    bfloat16,   // bfloat16 inputs, float32 sums; refused where the processor has no bfloat16
};

// Reusable memory of one prediction at a time: activations, attention scores, im2col.
// Grows to the largest model it served and keeps its pages, so repeated predictions touch no
// fresh memory. Not thread-safe: one per thread.
class Scratch {
public:
    Scratch() = default;
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;
    ~Scratch();

    // At least `floats` floats, 64-byte aligned; earlier contents are not kept.
    float* reserve(std::size_t floats);
    std::size_t capacity() const noexcept { return capacity_; }

private:
    float* data_ = nullptr;
    std::size_t capacity_ = 0;  // floats
    std::size_t mappedBytes_ = 0;
};

class Model {
public:
    // Compiles the package folder into a new compiled model at `target`, which must not exist.
    // Writes into a temporary name beside `target` and renames it into place, so `target` is
    // either complete or absent. Throws ModelError naming what is wrong with the package.
    static void compile(const std::filesystem::path& package, const std::filesystem::path& target);

    // Compiles into a fresh hidden folder inside `near` (the system's temporary folder when empty)
    // and returns its path; the caller moves it into place and owns it. A folder on the same file
    // system as the final place makes that move a rename.
    static std::filesystem::path compileToTemporary(const std::filesystem::path& package,
                                                    const std::filesystem::path& near = {});

    // Loads a compiled model; its weights are memory-mapped, read-only (a float32 image model
    // gets its large products' weights rejoined into memory of its own). A compiled model of
    // another format version is refused. Throws ModelError.
    static std::shared_ptr<const Model> load(const std::filesystem::path& compiled,
                                             Precision wanted = Precision::automatic);

    // True when `compiled` holds a compiled model of another format version than this runtime
    // writes: its owner compiles the package again. False for a current, damaged or missing one.
    static bool needsRecompiling(const std::filesystem::path& compiled);

    // True when this processor has bfloat16 dot products that the GEMM engine uses.
    static bool bfloat16Available();

    Model(const Model&) = delete;
    Model& operator=(const Model&) = delete;
    ~Model();

    const ModelDescription& description() const noexcept;
    // The precision the large products run in: float32 or bfloat16.
    Precision precision() const noexcept;

    // Runs the model. `inputs` must hold every input of the description with its exact shape
    // (float16 or float32 for images, int32 for token ids). `threads` = the most threads of the
    // compute pool (platform::parallel) this call may use: the calling thread plus idle helpers;
    // 1 = the calling thread only. The result is the same bits for any value and any load.
    // Thread-safe: any number of calls at once, each with its own Scratch. Throws ModelError on
    // a missing or mismatched input.
    Features predict(const Features& inputs, Scratch& scratch, int threads = 1) const;
    // Same, with the calling thread's own Scratch.
    Features predict(const Features& inputs, int threads = 1) const;
    // The same for a model's one input given by name, without copying it into a Features map.
    Features predict(const std::string& name, const MultiArray& input, int threads = 1) const;

    // Floats of Scratch one prediction on `threads` threads needs; floating-point operations
    // (two per multiply-add) of one forward.
    std::size_t scratchFloats(int threads = 1) const noexcept;
    double flops() const noexcept;

    struct Impl;

private:
    explicit Model(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

}  // namespace platform
