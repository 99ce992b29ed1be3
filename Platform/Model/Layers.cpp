// Encoder layer helpers shared by the image and the text tower:
//   x += proj(attention(qkv(norm1(x))));  x += fc2(gelu(fc1(norm2(x))))
// Products run on the caller's threads through the GEMM engine; attention runs its heads in
// parallel, each with its own score matrix.

#include "Layers.hpp"

#include <omp.h>

#include <algorithm>
#include <cmath>

#include "Platform/Model/Kernels.hpp"

namespace platform::layers {

std::size_t bufferFloats(const Dims& d) {
    const std::size_t n = d.tokens, w = d.width;
    const std::size_t par = static_cast<std::size_t>(std::min(d.heads, std::max(d.threads, 1)));
    return 16 * 6 + n * w * 4 + n * 3 * w + n * d.mlp + par * n * n;
}

float* carve(const Dims& d, float* m, Buffers& b) {
    auto take = [&m](std::size_t n) {
        float* p = m;
        m += (n + 15) / 16 * 16;  // keep 64-byte alignment
        return p;
    };
    const std::size_t n = d.tokens, w = d.width;
    const std::size_t par = static_cast<std::size_t>(std::min(d.heads, std::max(d.threads, 1)));
    b.x = take(n * w);
    b.h = take(n * w);
    b.qkv = take(n * 3 * w);
    b.attn = take(n * w);
    b.mid = take(n * d.mlp);
    b.scores = take(par * n * n);
    return m;
}

void norm(const Norm& n, const float* x, float* y, int rows, int width, float eps, int threads) {
    if (threads <= 1 || rows < 2 * threads) {
        kernels::layerNorm(x, y, rows, width, n.g, n.b, eps);
        return;
    }
#pragma omp parallel for num_threads(threads) schedule(static)
    for (int r = 0; r < rows; ++r) {
        const std::size_t o = static_cast<std::size_t>(r) * width;
        kernels::layerNorm(x + o, y + o, 1, width, n.g, n.b, eps);
    }
}

void linear(const Linear& l, const float* x, int rows, float* y, int /*threads*/) {
    kernels::linear(rows, l.in, l.out, x, l.in, l.W, l.b, y, l.out);
}

void attention(const float* q, int ldq, int nq, const float* k, int ldk, const float* v, int ldv,
               int nk, int width, int heads, float* scores, float* out, int ldo, int threads) {
    const int dh = width / heads;
    const float scale = 1.0f / std::sqrt(static_cast<float>(dh));
    const int par = std::min(heads, std::max(threads, 1));
    auto head = [&](int h, float* s) {
        const int c = h * dh;
        kernels::gemmNT(nq, nk, dh, q + c, ldq, k + c, ldk, s, nk, scale);
        kernels::softmaxRows(s, nq, nk, nk);
        kernels::gemmNN(nq, dh, nk, s, nk, v + c, ldv, out + c, ldo);
    };
    if (par <= 1) {
        for (int h = 0; h < heads; ++h) head(h, scores);
        return;
    }
#pragma omp parallel for num_threads(par) schedule(static)
    for (int h = 0; h < heads; ++h)
        head(h, scores + static_cast<std::size_t>(omp_get_thread_num()) * nq * nk);
}

void mlp(const Linear& fc1, const Linear& fc2, const float* x, int rows, float* mid, float* y,
         int threads) {
    linear(fc1, x, rows, mid, threads);
    const std::size_t n = static_cast<std::size_t>(rows) * fc1.out;
    if (threads <= 1 || rows < 2 * threads) {
        kernels::geluTanh(mid, n);
    } else {
#pragma omp parallel for num_threads(threads) schedule(static)
        for (int r = 0; r < rows; ++r)
            kernels::geluTanh(mid + static_cast<std::size_t>(r) * fc1.out, fc1.out);
    }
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

}  // namespace platform::layers
