// Encoder layer helpers shared by the image and the text tower:
//   x += proj(attention(qkv(norm1(x))));  x += fc2(gelu(fc1(norm2(x))))
// With several threads, products are split into column blocks of the weight, attention into
// heads (each with its own score matrix) and the element-wise steps into row blocks; every
// block runs the GEMM engine single-threaded.

#include "Layers.hpp"

#include <algorithm>
#include <cmath>

#include "Platform/Model/Kernels.hpp"
#include "Platform/Parallel.hpp"

namespace platform::layers {

namespace {

// Splits [0, n) into about `parts` blocks, each a multiple of `align` long (except the last).
struct Blocks {
    int size, count;
    Blocks(int n, int parts, int align) {
        size = (n + parts - 1) / parts;
        size = std::max(align, (size + align - 1) / align * align);
        count = (n + size - 1) / size;
    }
};

int scoreBuffers(int heads, int threads) {
    return threads > 1 ? heads : 1;
}

}  // namespace

std::size_t partialBuffers(const Dims& d) {
    return d.threads > 1 ? static_cast<std::size_t>(std::max(d.heads, d.threads)) : 0;
}

std::size_t bufferFloats(const Dims& d) {
    const std::size_t n = d.tokens, w = d.width;
    const std::size_t par = static_cast<std::size_t>(scoreBuffers(d.heads, d.threads));
    return 16 * 7 + n * w * 4 + n * 3 * w + n * d.mlp + par * n * n + partialBuffers(d) * n * w;
}

float* carve(const Dims& d, float* m, Buffers& b) {
    auto take = [&m](std::size_t n) {
        float* p = m;
        m += (n + 15) / 16 * 16;  // keep 64-byte alignment
        return p;
    };
    const std::size_t n = d.tokens, w = d.width;
    const std::size_t par = static_cast<std::size_t>(scoreBuffers(d.heads, d.threads));
    b.x = take(n * w);
    b.h = take(n * w);
    b.qkv = take(n * 3 * w);
    b.attn = take(n * w);
    b.mid = take(n * d.mlp);
    b.scores = take(par * n * n);
    b.partial = take(partialBuffers(d) * n * w);
    return m;
}

void norm(const Norm& n, const float* x, float* y, int rows, int width, float eps, int threads) {
    if (threads <= 1 || rows < 2 * threads) {
        kernels::layerNorm(x, y, rows, width, n.g, n.b, eps);
        return;
    }
    const Blocks blocks(rows, threads, 1);
    parallel::forEach(threads, blocks.count, [&](int i) {
        const int r0 = i * blocks.size, r1 = std::min(rows, r0 + blocks.size);
        const std::size_t o = static_cast<std::size_t>(r0) * width;
        kernels::layerNorm(x + o, y + o, r1 - r0, width, n.g, n.b, eps);
    });
}

void linear(const Linear& l, const float* x, int rows, float* y, int threads) {
    if (threads <= 1) {
        kernels::linear(rows, l.in, l.out, x, l.in, l.W, l.out, l.b, y, l.out);
        return;
    }
    // One column block per thread: every block repacks the whole input, so more blocks cost more
    // work (measured: 2 blocks per thread did ~10 % more work in total than 1).
    const Blocks blocks(l.out, threads, 16);
    parallel::forEach(threads, blocks.count, [&](int i) {
        const int c0 = i * blocks.size, c1 = std::min(l.out, c0 + blocks.size);
        kernels::linear(rows, l.in, c1 - c0, x, l.in, l.W + c0, l.out, l.b ? l.b + c0 : nullptr,
                        y + c0, l.out);
    });
}

void attention(const float* q, int ldq, int nq, const float* k, int ldk, const float* v, int ldv,
               int nk, int width, int heads, float* scores, float* out, int ldo, int threads) {
    const int dh = width / heads;
    const float scale = 1.0f / std::sqrt(static_cast<float>(dh));
    auto head = [&](int h, float* s) {
        const int c = h * dh;
        kernels::gemmNT(nq, nk, dh, q + c, ldq, k + c, ldk, s, nk, scale);
        kernels::softmaxRows(s, nq, nk, nk);
        kernels::gemmNN(nq, dh, nk, s, nk, v + c, ldv, out + c, ldo);
    };
    if (threads <= 1) {
        for (int h = 0; h < heads; ++h) head(h, scores);
        return;
    }
    parallel::forEach(threads, heads,
                      [&](int h) { head(h, scores + static_cast<std::size_t>(h) * nq * nk); });
}

void mlp(const Linear& fc1, const Linear& fc2, const float* x, int rows, float* mid, float* y,
         int threads) {
    if (threads <= 1) {
        linear(fc1, x, rows, mid, 1);
        kernels::geluTanh(mid, static_cast<std::size_t>(rows) * fc1.out);
        linear(fc2, mid, rows, y, 1);
        return;
    }
    // fc1 and the activation in one pass over column blocks of the hidden layer.
    const Blocks blocks(fc1.out, threads, 16);
    parallel::forEach(threads, blocks.count, [&](int i) {
        const int c0 = i * blocks.size, c1 = std::min(fc1.out, c0 + blocks.size);
        kernels::linear(rows, fc1.in, c1 - c0, x, fc1.in, fc1.W + c0, fc1.out, fc1.b + c0, mid + c0,
                        fc1.out);
        for (int r = 0; r < rows; ++r)
            kernels::geluTanh(mid + static_cast<std::size_t>(r) * fc1.out + c0,
                              static_cast<std::size_t>(c1 - c0));
    });
    linear(fc2, mid, rows, y, threads);
}

void encoderLayer(const EncoderLayer& w, const Dims& d, const Buffers& b) {
    const int n = d.tokens, D = d.width;
    norm(w.norm1, b.x, b.h, n, D, d.eps, d.threads);
    linear(w.qkv, b.h, n, b.qkv, d.threads);
    attention(b.qkv, 3 * D, n, b.qkv + D, 3 * D, b.qkv + 2 * D, 3 * D, n, D, d.heads, b.scores,
              b.attn, D, d.threads);
    linear(w.proj, b.attn, n, b.h, d.threads);
    kernels::add(b.x, b.h, static_cast<std::size_t>(n) * D);
    norm(w.norm2, b.x, b.h, n, D, d.eps, d.threads);
    mlp(w.fc1, w.fc2, b.h, n, b.mid, b.h, d.threads);
    kernels::add(b.x, b.h, static_cast<std::size_t>(n) * D);
}

void encoderLayersParallel(const EncoderLayer* layers, int count, const Dims& d, const Buffers& b) {
    const int n = d.tokens, D = d.width, H = d.heads, dh = D / H, F = d.mlp, T = d.threads;
    const std::size_t nD = static_cast<std::size_t>(n) * D;
    const float scale = 1.0f / std::sqrt(static_cast<float>(dh));
    const Blocks rows(n, T, 1);
    const Blocks hidden(F, T, 16);
    // x += bias (when given) + the sum of `parts` partial products, row block i; then
    // h = norm(x) there (when given).
    auto sumAndNorm = [&](int i, const float* bias, int parts, const Norm* norm) {
        const int r0 = i * rows.size, r1 = std::min(n, r0 + rows.size);
        for (int r = r0; r < r1; ++r) {
            float* x = b.x + static_cast<std::size_t>(r) * D;
            float* y = b.h + static_cast<std::size_t>(r) * D;
            if (bias)
                std::copy(bias, bias + D, y);
            else
                std::fill(y, y + D, 0.0f);
            for (int p = 0; p < parts; ++p)
                kernels::add(y, b.partial + p * nD + static_cast<std::size_t>(r) * D, D);
            kernels::add(x, y, D);
        }
        if (norm) {
            const std::size_t o = static_cast<std::size_t>(r0) * D;
            kernels::layerNorm(b.x + o, b.h + o, r1 - r0, D, norm->g, norm->b, d.eps);
        }
    };
    parallel::forEach(T, rows.count, [&](int i) {
        const int r0 = i * rows.size, r1 = std::min(n, r0 + rows.size);
        const std::size_t o = static_cast<std::size_t>(r0) * D;
        kernels::layerNorm(b.x + o, b.h + o, r1 - r0, D, layers[0].norm1.g, layers[0].norm1.b,
                           d.eps);
    });
    for (int l = 0; l < count; ++l) {
        const EncoderLayer& w = layers[l];
        linear(w.qkv, b.h, n, b.qkv, T);
        parallel::forEach(T, H, [&](int h) {
            const int c = h * dh;
            float* s = b.scores + static_cast<std::size_t>(h) * n * n;
            kernels::gemmNT(n, n, dh, b.qkv + c, 3 * D, b.qkv + D + c, 3 * D, s, n, scale);
            kernels::softmaxRows(s, n, n, n);
            kernels::gemmNN(n, dh, n, s, n, b.qkv + 2 * D + c, 3 * D, b.attn + c, D);
        });
        linear(w.proj, b.attn, n, b.partial, T);
        parallel::forEach(T, rows.count, [&](int i) { sumAndNorm(i, nullptr, 1, &w.norm2); });
        parallel::forEach(T, hidden.count, [&](int j) {
            const int c0 = j * hidden.size, c1 = std::min(F, c0 + hidden.size);
            kernels::linear(n, D, c1 - c0, b.h, D, w.fc1.W + c0, F, w.fc1.b + c0, b.mid + c0, F);
            for (int r = 0; r < n; ++r)
                kernels::geluTanh(b.mid + static_cast<std::size_t>(r) * F + c0,
                                  static_cast<std::size_t>(c1 - c0));
            kernels::gemmNN(n, D, c1 - c0, b.mid + c0, F,
                            w.fc2.W + static_cast<std::size_t>(c0) * D, D, b.partial + j * nD, D);
        });
        const Norm* next = l + 1 < count ? &layers[l + 1].norm1 : nullptr;
        parallel::forEach(T, rows.count,
                          [&](int i) { sumAndNorm(i, w.fc2.b, hidden.count, next); });
    }
}

void encoderLayerLastRow(const EncoderLayer& w, const Dims& d, const Buffers& b) {
    const int n = d.tokens, D = d.width;
    const std::size_t last = static_cast<std::size_t>(n - 1) * D;
    norm(w.norm1, b.x, b.h, n, D, d.eps, d.threads);
    linear(w.qkv, b.h, n, b.qkv, d.threads);
    attention(b.qkv + static_cast<std::size_t>(n - 1) * 3 * D, 3 * D, 1, b.qkv + D, 3 * D,
              b.qkv + 2 * D, 3 * D, n, D, d.heads, b.scores, b.attn, D, d.threads);
    linear(w.proj, b.attn, 1, b.h, d.threads);
    kernels::add(b.x + last, b.h, static_cast<std::size_t>(D));
    norm(w.norm2, b.x + last, b.h, 1, D, d.eps, 1);
    mlp(w.fc1, w.fc2, b.h, 1, b.mid, b.h, d.threads);
    kernels::add(b.x + last, b.h, static_cast<std::size_t>(D));
}

}  // namespace platform::layers
