#pragma once
// The layers both towers are built from: layer norm, multi-head attention, the MLP and the
// pre-norm encoder layer. Weights point into the memory-mapped compiled model.

#include <cstddef>

namespace platform::layers {

struct Norm {
    const float* g = nullptr;
    const float* b = nullptr;
};

struct Linear {
    const float* W = nullptr;  // [in, out]
    const float* b = nullptr;  // [out]
    int in = 0;
    int out = 0;
};

struct EncoderLayer {
    Norm norm1;
    Linear qkv;  // q, k and v projections side by side: [width, 3 * width]
    Linear proj;
    Norm norm2;
    Linear fc1;
    Linear fc2;
};

// Sizes of one run of the encoder and the threads it may use.
struct Dims {
    int tokens = 0;
    int width = 0;
    int heads = 0;
    int mlp = 0;
    float eps = 1e-6f;
    int threads = 1;
};

// Working memory of the encoder: x is the residual stream [tokens, width].
struct Buffers {
    float* x;        // [tokens, width]
    float* h;        // [tokens, width]
    float* qkv;      // [tokens, 3 * width]
    float* attn;     // [tokens, width]
    float* mid;      // [tokens, mlp]
    float* scores;   // [heads, tokens, tokens] with several threads, else [tokens, tokens]
    float* partial;  // with several threads: [max(heads, threads), tokens, width] partial products
};

std::size_t bufferFloats(const Dims& d);
// Carves the buffers out of `memory` (bufferFloats(d) floats); returns the first float after.
float* carve(const Dims& d, float* memory, Buffers& b);

void norm(const Norm& n, const float* x, float* y, int rows, int width, float eps, int threads);
void linear(const Linear& l, const float* x, int rows, float* y, int threads);

// Multi-head scaled dot-product attention of `nq` query rows over `nk` key/value rows;
// q, k, v and out have `width` columns split into `heads` heads, row strides as given.
// `scores` holds min(heads, threads) * nq * nk floats.
void attention(const float* q, int ldq, int nq, const float* k, int ldk, const float* v, int ldv,
               int nk, int width, int heads, float* scores, float* out, int ldo, int threads);

// y = fc2(gelu(fc1(x))) for `rows` rows; mid holds rows * fc1.out floats.
void mlp(const Linear& fc1, const Linear& fc2, const float* x, int rows, float* mid, float* y,
         int threads);

// One pre-norm encoder layer on b.x in place.
void encoderLayer(const EncoderLayer& w, const Dims& d, const Buffers& b);
// `count` encoder layers on b.x in place, spread over d.threads threads in six parallel loops
// per layer: qkv (column blocks); attention (per head); output projection (column blocks); sum
// with the residual and the second norm (row blocks); per block of the MLP's hidden layer fc1,
// GELU and that block's share of fc2 (so fc2 needs no block to repack the whole hidden layer);
// sum of the shares with the residual and the next layer's first norm (row blocks).
void encoderLayersParallel(const EncoderLayer* layers, int count, const Dims& d, const Buffers& b);
// The same layer computed for the last row of b.x only (its keys and values still come from
// every row): for a last layer whose other rows nobody reads.
void encoderLayerLastRow(const EncoderLayer& w, const Dims& d, const Buffers& b);

}  // namespace platform::layers
