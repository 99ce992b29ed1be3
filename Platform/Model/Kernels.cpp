// Kernels of the towers. Products go to oneDNN's sgemm, which has its own AVX-512 and AVX2
// kernels and runs on as many threads as the caller's OpenMP setting allows. The element-wise
// loops use a branch-free exp (Cephes polynomial, within 2 ulp of expf) so that the compiler
// vectorises them; each hot loop is cloned for AVX-512, AVX2 and the baseline.

#include "Kernels.hpp"

#include <dnnl.h>

#include <cmath>
#include <cstdint>
#include <cstring>

#include "Platform/Model/Model.hpp"

#define SAKVEL_CLONES __attribute__((target_clones("avx512f", "avx2", "default")))

namespace platform::kernels {

namespace {

// exp(x) for x in float range, vectorisable: range reduction by ln 2 with a rounding trick,
// a degree-6 polynomial and a scale by 2^n built from its bits.
inline float expFast(float x) {
    x = x < -87.0f ? -87.0f : (x > 88.0f ? 88.0f : x);
    const float kShift = 12582912.0f;  // 1.5 * 2^23: adding it rounds to an integer
    float n = x * 1.44269504088896341f + kShift;
    n = n - kShift;
    float r = x - n * 0.693359375f;
    r = r - n * -2.12194440e-4f;
    float p = 1.9875691500e-4f;
    p = p * r + 1.3981999507e-3f;
    p = p * r + 8.3334519073e-3f;
    p = p * r + 4.1665795894e-2f;
    p = p * r + 1.6666665459e-1f;
    p = p * r + 5.0000001201e-1f;
    const float y = p * r * r + r + 1.0f;
    const std::int32_t e = (static_cast<std::int32_t>(n) + 127) << 23;
    float scale;
    std::memcpy(&scale, &e, 4);
    return y * scale;
}

void check(dnnl_status_t s) {
    if (s != dnnl_success) throw ModelError("matrix product failed (oneDNN status " + std::to_string(s) + ")");
}

}  // namespace

void gemmNT(int M, int N, int K, const float* A, int lda, const float* B, int ldb, float* C,
            int ldc, float alpha, float beta) {
    check(dnnl_sgemm('N', 'T', M, N, K, alpha, A, lda, B, ldb, beta, C, ldc));
}

void gemmNN(int M, int N, int K, const float* A, int lda, const float* B, int ldb, float* C,
            int ldc, float beta) {
    check(dnnl_sgemm('N', 'N', M, N, K, 1.0f, A, lda, B, ldb, beta, C, ldc));
}

void linear(int rows, int in, int out, const float* x, int ldx, const float* W, const float* b,
            float* y, int ldy) {
    gemmNT(rows, out, in, x, ldx, W, in, y, ldy);
    if (b) addBias(y, rows, out, ldy, b);
}

SAKVEL_CLONES void addBias(float* x, int rows, int cols, int ld, const float* bias) {
    for (int r = 0; r < rows; ++r) {
        float* row = x + static_cast<std::size_t>(r) * ld;
        for (int c = 0; c < cols; ++c) row[c] += bias[c];
    }
}

SAKVEL_CLONES void add(float* y, const float* x, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) y[i] += x[i];
}

SAKVEL_CLONES void layerNorm(const float* x, float* y, int rows, int cols, const float* g,
                             const float* b, float eps) {
    for (int r = 0; r < rows; ++r) {
        const float* xr = x + static_cast<std::size_t>(r) * cols;
        float* yr = y + static_cast<std::size_t>(r) * cols;
        double sum = 0;
        for (int c = 0; c < cols; ++c) sum += static_cast<double>(xr[c]);
        const float mean = static_cast<float>(sum / cols);
        double sq = 0;
        for (int c = 0; c < cols; ++c) {
            const double d = static_cast<double>(xr[c] - mean);
            sq += d * d;
        }
        const float inv = static_cast<float>(1.0 / std::sqrt(sq / cols + static_cast<double>(eps)));
        for (int c = 0; c < cols; ++c) yr[c] = (xr[c] - mean) * inv * g[c] + b[c];
    }
}

SAKVEL_CLONES void geluTanh(float* x, std::size_t n) {
    // 0.5 x (1 + tanh(u)) = x / (1 + exp(-2u)).
    for (std::size_t i = 0; i < n; ++i) {
        const float v = x[i];
        const float u = 0.7978845608028654f * (v + 0.044715f * v * v * v);
        x[i] = v / (1.0f + expFast(-2.0f * u));
    }
}

SAKVEL_CLONES void softmaxRows(float* x, int rows, int cols, int ld) {
    for (int r = 0; r < rows; ++r) {
        float* row = x + static_cast<std::size_t>(r) * ld;
        float m = row[0];
        for (int c = 1; c < cols; ++c) m = row[c] > m ? row[c] : m;
        for (int c = 0; c < cols; ++c) row[c] = expFast(row[c] - m);
        float sum = 0;
        for (int c = 0; c < cols; ++c) sum += row[c];
        const float inv = 1.0f / sum;
        for (int c = 0; c < cols; ++c) row[c] *= inv;
    }
}

}  // namespace platform::kernels
