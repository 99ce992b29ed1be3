#pragma once
// The two towers' forward passes over weights held by name, and what they share (Towers.cpp).

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "Platform/Model/Layers.hpp"
#include "Platform/Model/Manifest.hpp"

namespace platform::towers {

// Looks a compiled tensor up by name; never null (the compiled model was checked at load).
using Lookup = std::function<const float*(const std::string&)>;
// Looks a linear weight up in bfloat16; null where the product runs in float32.
using HalfLookup = std::function<const std::uint16_t*(const std::string&)>;

struct Vision {
    Architecture arch;
    layers::Linear patch;   // the patch convolution as one product: [3 * patch * patch, width]
    const float* position;  // [patches, width]
    std::vector<layers::EncoderLayer> encoder;
    layers::Norm post;
    const float* probe;       // [width]
    layers::Linear query;     // the q columns of the head's [width, 3 * width] in-projection
    layers::Linear keyValue;  // its k and v columns
    layers::Linear outProj;
    layers::Norm headNorm;
    layers::Linear fc1, fc2;

    // With `half`, the large products (patch embedding, q/k/v, attention output, both MLP
    // layers, the pooling head) run in bfloat16 where it gives a weight.
    Vision(const Architecture& a, const Lookup& w, const HalfLookup& half = {});
    std::size_t scratchFloats(int threads) const;
    double flops() const;
    // pixels: [1, 3, n, n] as float16 bits (half = true) or floats; out: [width].
    void forward(const void* pixels, bool half, float* scratch, int threads, float* out) const;
};

struct Text {
    Architecture arch;
    int length;             // tokens per input
    const float* token;     // [vocab, width]
    const float* position;  // [maxPositions, width]
    std::vector<layers::EncoderLayer> encoder;
    layers::Norm final;
    layers::Linear head;

    Text(const Architecture& a, int inputLength, const Lookup& w);
    std::size_t scratchFloats(int threads) const;
    double flops() const;
    // ids: `length` token ids, each checked against the vocabulary; out: [projection].
    void forward(const std::int32_t* ids, float* scratch, int threads, float* out) const;
};

// The encoder layers of a tower by the checkpoint's naming ("<prefix>encoder.layers.<i>.").
std::vector<layers::EncoderLayer> encoderLayers(const Architecture& a, const std::string& prefix,
                                                const Lookup& w, const HalfLookup& half = {});
double encoderFlops(const Architecture& a, int tokens);
// The encoder's sizes for `tokens` rows on at most `threads` threads.
layers::Dims dims(const Architecture& a, int tokens, int threads);

}  // namespace platform::towers
