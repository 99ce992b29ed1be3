#pragma once
// The layers both towers are built from: layer norm, linear layers, multi-head attention, the
// MLP and the pre-norm encoder layer. Weights point into the memory-mapped compiled model.
//
// Every step is split into pieces that depend only on the shapes, never on the number of
// threads: products into fixed column blocks of the weight, attention into heads, the MLP into
// fixed blocks of its hidden layer whose shares of the second product are added in block order.
// The pieces run on the compute pool (`threads` = the most threads one step may use), so a
// prediction gives the same bits on one thread, with helpers and on a busy machine.
//
// A linear layer whose weight is given in bfloat16 (Wb) multiplies in bfloat16 with float32
// sums: its input is rounded to bfloat16 first (into a buffer the caller gives), its bias and
// everything around it stay float32.

#include <cstddef>
#include <cstdint>

namespace platform::layers {

struct Norm {
    const float* g = nullptr;
    const float* b = nullptr;
};

struct Linear {
    const float* W = nullptr;  // [in, out], row stride ld (out when 0)
    const float* b = nullptr;  // [out]
    int in = 0;
    int out = 0;
    int ld = 0;
    const std::uint16_t* Wb = nullptr;  // the weight in bfloat16, same layout; used when set
    int stride() const { return ld ? ld : out; }
};

struct EncoderLayer {
    Norm norm1;
    Linear qkv;  // q, k and v projections side by side: [width, 3 * width]
    Linear proj;
    Norm norm2;
    Linear fc1;
    Linear fc2;
};

// Sizes of one run of the encoder and the most threads it may use.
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
    float* x;                // [tokens, width]
    float* h;                // [tokens, width]
    float* qkv;              // [tokens, 3 * width]
    float* attn;             // [tokens, width]
    float* mid;              // [tokens, mlp]
    float* scores;           // [heads, tokens, tokens]
    float* partial;          // [mlpShares(mlp), tokens, width]: the MLP blocks' shares of fc2
    std::uint16_t* half;     // [tokens, width]: a product's input in bfloat16
    std::uint16_t* midHalf;  // [tokens, mlp]: the MLP's hidden layer in bfloat16
};

std::size_t bufferFloats(const Dims& d);
// Carves the buffers out of `memory` (bufferFloats(d) floats); returns the first float after.
float* carve(const Dims& d, float* memory, Buffers& b);

// Number of hidden blocks (and so of partial products) of an MLP with `hidden` units.
int mlpShares(int hidden);

// y = norm(x) for `rows` rows; y may equal x.
void norm(const Norm& n, const float* x, float* y, int rows, int width, float eps, int threads);
// y = x W + b for `rows` rows (row strides in and out). With l.Wb, `half` receives x in
// bfloat16 (rows * l.in values).
void linear(const Linear& l, const float* x, int rows, float* y, int threads, std::uint16_t* half);

// Multi-head scaled dot-product attention of `nq` query rows over `nk` key/value rows;
// q, k, v and out have `width` columns split into `heads` heads, row strides as given.
// `scores` holds heads * nq * nk floats.
void attention(const float* q, int ldq, int nq, const float* k, int ldk, const float* v, int ldv,
               int nk, int width, int heads, float* scores, float* out, int ldo, int threads);

// The MLP's shares of fc2's output, without fc2's bias: in float32, for each hidden block j,
// partial[j] = gelu(x fc1_j) fc2_j ([rows, fc2.out] at `stride` floats apart; mid holds
// rows * fc1.out floats). With bfloat16 weights, `half` (rows * fc1.in) receives x and
// `midHalf` (rows * fc1.out) the hidden layer, and there is one share, partial[0]. Returns the
// number of shares.
int mlp(const Linear& fc1, const Linear& fc2, const float* x, int rows, float* mid, float* partial,
        std::size_t stride, int threads, std::uint16_t* half, std::uint16_t* midHalf);

// For rows [r0, r1) of x (`width` wide): y = bias (or 0) + partial[0] + ... + partial[parts-1]
// in that order, x += y; then h = norm(x) when `next` is given (h holds y otherwise).
void residual(float* x, float* h, const float* partial, std::size_t stride, int parts,
              const float* bias, int r0, int r1, int width, const Norm* next, float eps);

// `count` pre-norm encoder layers on b.x in place:
//   x += proj(attention(qkv(norm1(x))));  x += fc2(gelu(fc1(norm2(x))))
// each norm fused with the residual sum before it.
void encoderLayers(const EncoderLayer* layers, int count, const Dims& d, const Buffers& b);
// The same layer computed for the last row of b.x only (its keys and values still come from
// every row): for a last layer whose other rows nobody reads.
void encoderLayerLastRow(const EncoderLayer& w, const Dims& d, const Buffers& b);

}  // namespace platform::layers
