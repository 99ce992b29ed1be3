// The encoder layer and its steps, written once for one thread and for many: every step is a
// loop over fixed pieces on the compute pool, and each piece runs the GEMM engine
// single-threaded.

#include "Layers.hpp"

#include <algorithm>
#include <cmath>

#include "Platform/Model/Kernels.hpp"
#include "Platform/Parallel.hpp"

namespace platform::layers {

namespace {

// Pieces per step. Every column block of a product repacks the whole input, so a piece is kept
// at least kMinColumns wide: narrow blocks cost more work than the parallelism they bring.
constexpr int kPieces = 8;
constexpr int kMinColumns = 256;

// Splits [0, n) into at most `parts` blocks, each a multiple of `align` long (except the last)
// and at least `least` long.
struct Blocks {
    int size, count;
    Blocks(int n, int parts, int align, int least = 1) {
        size = (n + parts - 1) / parts;
        size = std::max({align, least, (size + align - 1) / align * align});
        count = std::max(1, (n + size - 1) / size);
    }
};

Blocks columns(int n) {
    return Blocks(n, kPieces, 16, kMinColumns);
}

Blocks rowBlocks(int n) {
    return Blocks(n, kPieces, 1);
}

}  // namespace

int mlpShares(int hidden) {
    return columns(hidden).count;
}

std::size_t bufferFloats(const Dims& d) {
    const std::size_t n = d.tokens, w = d.width, heads = d.heads;
    const std::size_t shares = static_cast<std::size_t>(mlpShares(d.mlp));
    return 16 * 9 + n * w * 3 + n * 3 * w + n * d.mlp + heads * n * n + shares * n * w +
           (n * w + 1) / 2 + (n * d.mlp + 1) / 2;
}

float* carve(const Dims& d, float* m, Buffers& b) {
    auto take = [&m](std::size_t n) {
        float* p = m;
        m += (n + 15) / 16 * 16;  // keep 64-byte alignment
        return p;
    };
    const std::size_t n = d.tokens, w = d.width, heads = d.heads;
    b.x = take(n * w);
    b.h = take(n * w);
    b.qkv = take(n * 3 * w);
    b.attn = take(n * w);
    b.mid = take(n * d.mlp);
    b.scores = take(heads * n * n);
    b.partial = take(static_cast<std::size_t>(mlpShares(d.mlp)) * n * w);
    b.half = reinterpret_cast<std::uint16_t*>(take((n * w + 1) / 2));
    b.midHalf = reinterpret_cast<std::uint16_t*>(take((n * d.mlp + 1) / 2));
    return m;
}

void norm(const Norm& n, const float* x, float* y, int rows, int width, float eps, int threads) {
    // Rows are independent: any split gives the same bits.
    const Blocks blocks = rowBlocks(rows);
    parallel::forEach(threads, blocks.count, [&](int i) {
        const int r0 = i * blocks.size, r1 = std::min(rows, r0 + blocks.size);
        const std::size_t o = static_cast<std::size_t>(r0) * width;
        kernels::layerNorm(x + o, y + o, r1 - r0, width, n.g, n.b, eps);
    });
}

namespace {

// x in bfloat16: rows are independent, so any split gives the same bits.
void rowsToBfloat16(const float* x, int ldx, std::uint16_t* y, int rows, int cols, int threads) {
    const Blocks blocks = rowBlocks(rows);
    parallel::forEach(threads, blocks.count, [&](int i) {
        const int r0 = i * blocks.size, r1 = std::min(rows, r0 + blocks.size);
        kernels::toBfloat16(x + static_cast<std::size_t>(r0) * ldx, ldx,
                            y + static_cast<std::size_t>(r0) * cols, cols, r1 - r0, cols);
    });
}

// Columns [c0, c1) of y = x W + b, y with row stride ldy; xHalf is x in bfloat16 when l.Wb.
void linearColumns(const Linear& l, const float* x, const std::uint16_t* xHalf, int rows, int c0,
                   int c1, float* y, int ldy) {
    if (l.Wb) {
        kernels::gemmBf16(rows, c1 - c0, l.in, xHalf, l.in, l.Wb + c0, l.stride(),
                          l.b ? l.b + c0 : nullptr, y + c0, ldy);
    } else {
        kernels::linear(rows, l.in, c1 - c0, x, l.in, l.W + c0, l.stride(),
                        l.b ? l.b + c0 : nullptr, y + c0, ldy);
    }
}

}  // namespace

void linear(const Linear& l, const float* x, int rows, float* y, int threads, std::uint16_t* half) {
    if (l.Wb) rowsToBfloat16(x, l.in, half, rows, l.in, threads);
    const Blocks blocks = columns(l.out);
    parallel::forEach(threads, blocks.count, [&](int i) {
        const int c0 = i * blocks.size, c1 = std::min(l.out, c0 + blocks.size);
        linearColumns(l, x, half, rows, c0, c1, y, l.out);
    });
}

void attention(const float* q, int ldq, int nq, const float* k, int ldk, const float* v, int ldv,
               int nk, int width, int heads, float* scores, float* out, int ldo, int threads) {
    const int dh = width / heads;
    const float scale = 1.0f / std::sqrt(static_cast<float>(dh));
    parallel::forEach(threads, heads, [&](int h) {
        const int c = h * dh;
        float* s = scores + static_cast<std::size_t>(h) * nq * nk;
        kernels::gemmNT(nq, nk, dh, q + c, ldq, k + c, ldk, s, nk, scale);
        kernels::softmaxRows(s, nq, nk, nk);
        kernels::gemmNN(nq, dh, nk, s, nk, v + c, ldv, out + c, ldo);
    });
}

int mlp(const Linear& fc1, const Linear& fc2, const float* x, int rows, float* mid, float* partial,
        std::size_t stride, int threads, std::uint16_t* half, std::uint16_t* midHalf) {
    // fc1, the activation and that block's share of fc2 in one pass per hidden block, so fc2
    // needs no block to repack the whole hidden layer.
    const int F = fc1.out, D = fc2.out;
    const Blocks hidden = columns(F);
    if (fc1.Wb) rowsToBfloat16(x, fc1.in, half, rows, fc1.in, threads);
    if (fc1.Wb && fc2.Wb && fc1.b) {
        // In bfloat16 the first product adds its bias, applies the activation and rounds the
        // hidden layer to bfloat16 itself (`mid` is not used); the second reads its input in
        // place, so it splits by columns into one share, with no partial sums to add.
        parallel::forEach(threads, hidden.count, [&](int j) {
            const int c0 = j * hidden.size, c1 = std::min(F, c0 + hidden.size);
            kernels::gemmBf16Gelu(rows, c1 - c0, fc1.in, half, fc1.in, fc1.Wb + c0, fc1.stride(),
                                  fc1.b + c0, midHalf + c0, F);
        });
        const Blocks out = columns(D);
        parallel::forEach(threads, out.count, [&](int i) {
            const int c0 = i * out.size, c1 = std::min(D, c0 + out.size);
            kernels::gemmBf16(rows, c1 - c0, F, midHalf, F, fc2.Wb + c0, fc2.stride(), nullptr,
                              partial + c0, D);
        });
        return 1;
    }
    parallel::forEach(threads, hidden.count, [&](int j) {
        const int c0 = j * hidden.size, c1 = std::min(F, c0 + hidden.size);
        linearColumns(fc1, x, half, rows, c0, c1, mid, F);
        for (int r = 0; r < rows; ++r)
            kernels::geluTanh(mid + static_cast<std::size_t>(r) * F + c0,
                              static_cast<std::size_t>(c1 - c0));
        const std::size_t w = static_cast<std::size_t>(c0) * fc2.stride();
        if (fc2.Wb) {
            kernels::toBfloat16(mid + c0, F, midHalf + c0, F, rows, c1 - c0);
            kernels::gemmBf16(rows, D, c1 - c0, midHalf + c0, F, fc2.Wb + w, fc2.stride(), nullptr,
                              partial + j * stride, D);
        } else {
            kernels::gemmNN(rows, D, c1 - c0, mid + c0, F, fc2.W + w, fc2.stride(),
                            partial + j * stride, D);
        }
    });
    return hidden.count;
}

void residual(float* x, float* h, const float* partial, std::size_t stride, int parts,
              const float* bias, int r0, int r1, int D, const Norm* next, float eps) {
    for (int r = r0; r < r1; ++r) {
        const std::size_t o = static_cast<std::size_t>(r) * D;
        float* y = h + o;
        if (bias)
            std::copy(bias, bias + D, y);
        else
            std::fill(y, y + D, 0.0f);
        for (int p = 0; p < parts; ++p) kernels::add(y, partial + p * stride + o, D);
        kernels::add(x + o, y, D);
    }
    if (next) {
        const std::size_t o = static_cast<std::size_t>(r0) * D;
        kernels::layerNorm(x + o, h + o, r1 - r0, D, next->g, next->b, eps);
    }
}

void encoderLayers(const EncoderLayer* layers, int count, const Dims& d, const Buffers& b) {
    if (count <= 0) return;
    const int n = d.tokens, D = d.width, T = d.threads;
    const std::size_t nD = static_cast<std::size_t>(n) * D;
    const Blocks rows = rowBlocks(n);
    auto sum = [&](const float* bias, int parts, const Norm* next) {
        parallel::forEach(T, rows.count, [&](int i) {
            const int r0 = i * rows.size, r1 = std::min(n, r0 + rows.size);
            residual(b.x, b.h, b.partial, nD, parts, bias, r0, r1, D, next, d.eps);
        });
    };
    norm(layers[0].norm1, b.x, b.h, n, D, d.eps, T);
    for (int l = 0; l < count; ++l) {
        const EncoderLayer& w = layers[l];
        linear(w.qkv, b.h, n, b.qkv, T, b.half);
        attention(b.qkv, 3 * D, n, b.qkv + D, 3 * D, b.qkv + 2 * D, 3 * D, n, D, d.heads, b.scores,
                  b.attn, D, T);
        linear(w.proj, b.attn, n, b.partial, T, b.half);
        sum(nullptr, 1, &w.norm2);
        const int parts = mlp(w.fc1, w.fc2, b.h, n, b.mid, b.partial, nD, T, b.half, b.midHalf);
        sum(w.fc2.b, parts, l + 1 < count ? &layers[l + 1].norm1 : nullptr);
    }
}

void encoderLayerLastRow(const EncoderLayer& w, const Dims& d, const Buffers& b) {
    const int n = d.tokens, D = d.width, T = d.threads;
    float* last = b.x + static_cast<std::size_t>(n - 1) * D;
    norm(w.norm1, b.x, b.h, n, D, d.eps, T);
    linear(w.qkv, b.h, n, b.qkv, T, b.half);
    attention(b.qkv + static_cast<std::size_t>(n - 1) * 3 * D, 3 * D, 1, b.qkv + D, 3 * D,
              b.qkv + 2 * D, 3 * D, n, D, d.heads, b.scores, b.attn, D, T);
    linear(w.proj, b.attn, 1, b.partial, T, b.half);
    residual(last, b.h, b.partial, static_cast<std::size_t>(D), 1, nullptr, 0, 1, D, &w.norm2,
             d.eps);
    const int parts = mlp(w.fc1, w.fc2, b.h, 1, b.mid, b.partial, static_cast<std::size_t>(D), T,
                          b.half, b.midHalf);
    residual(last, b.h, b.partial, static_cast<std::size_t>(D), parts, w.fc2.b, 0, 1, D, nullptr,
             d.eps);
}

}  // namespace platform::layers
