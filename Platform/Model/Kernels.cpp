// Kernels of the towers. Products go to oneDNN's sgemm, which has its own AVX-512 and AVX2
// kernels and runs on as many threads as the caller's OpenMP setting allows. The element-wise
// loops use a branch-free exp (Cephes polynomial, within 2 ulp of expf) so that the compiler
// vectorises them; each hot loop is built for AVX-512, AVX2 and the baseline, and the variant
// the processor supports is picked on first use (not through ifunc resolvers, which run before
// sanitizer runtimes are ready).

#include "Kernels.hpp"

#include <dnnl.h>

#include <cmath>
#include <cstdint>
#include <cstring>

#include "Platform/Model/Model.hpp"

#define SAKVEL_INLINE [[gnu::always_inline]] inline

namespace platform::kernels {

namespace {

// exp(x) for x in float range, vectorisable: range reduction by ln 2 with a rounding trick,
// a degree-6 polynomial and a scale by 2^n built from its bits.
SAKVEL_INLINE float expFast(float x) {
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
    if (s != dnnl_success)
        throw ModelError("matrix product failed (oneDNN status " + std::to_string(s) + ")");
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

void linear(int rows, int in, int out, const float* x, int ldx, const float* W, int ldw,
            const float* b, float* y, int ldy) {
    gemmNN(rows, out, in, x, ldx, W, ldw, y, ldy);
    if (b) addBias(y, rows, out, ldy, b);
}

namespace {

SAKVEL_INLINE void addBiasBody(float* x, int rows, int cols, int ld, const float* bias) {
    for (int r = 0; r < rows; ++r) {
        float* row = x + static_cast<std::size_t>(r) * ld;
        for (int c = 0; c < cols; ++c) row[c] += bias[c];
    }
}

SAKVEL_INLINE void addBody(float* y, const float* x, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) y[i] += x[i];
}

SAKVEL_INLINE void layerNormBody(const float* x, float* y, int rows, int cols, const float* g,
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

SAKVEL_INLINE void geluTanhBody(float* x, std::size_t n) {
    // 0.5 x (1 + tanh(u)) = x / (1 + exp(-2u)).
    for (std::size_t i = 0; i < n; ++i) {
        const float v = x[i];
        const float u = 0.7978845608028654f * (v + 0.044715f * v * v * v);
        x[i] = v / (1.0f + expFast(-2.0f * u));
    }
}

SAKVEL_INLINE void softmaxRowsBody(float* x, int rows, int cols, int ld) {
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

// One function per kernel and instruction set, and the table of the ones this processor runs.
#define SAKVEL_VARIANTS(name, params, args)                       \
    __attribute__((target("avx512f"))) void name##Avx512 params { \
        name##Body args;                                          \
    }                                                             \
    __attribute__((target("avx2"))) void name##Avx2 params {      \
        name##Body args;                                          \
    }                                                             \
    void name##Base params {                                      \
        name##Body args;                                          \
    }

SAKVEL_VARIANTS(addBias, (float* x, int rows, int cols, int ld, const float* bias),
                (x, rows, cols, ld, bias))
SAKVEL_VARIANTS(add, (float* y, const float* x, std::size_t n), (y, x, n))
SAKVEL_VARIANTS(layerNorm,
                (const float* x, float* y, int rows, int cols, const float* g, const float* b,
                 float eps),
                (x, y, rows, cols, g, b, eps))
SAKVEL_VARIANTS(geluTanh, (float* x, std::size_t n), (x, n))
SAKVEL_VARIANTS(softmaxRows, (float* x, int rows, int cols, int ld), (x, rows, cols, ld))

struct Table {
    decltype(&addBiasBase) addBias;
    decltype(&addBase) add;
    decltype(&layerNormBase) layerNorm;
    decltype(&geluTanhBase) geluTanh;
    decltype(&softmaxRowsBase) softmaxRows;
};

const Table& table() {
    static const Table t = [] {
        __builtin_cpu_init();
        if (__builtin_cpu_supports("avx512f"))
            return Table{addBiasAvx512, addAvx512, layerNormAvx512, geluTanhAvx512,
                         softmaxRowsAvx512};
        if (__builtin_cpu_supports("avx2"))
            return Table{addBiasAvx2, addAvx2, layerNormAvx2, geluTanhAvx2, softmaxRowsAvx2};
        return Table{addBiasBase, addBase, layerNormBase, geluTanhBase, softmaxRowsBase};
    }();
    return t;
}

}  // namespace

void addBias(float* x, int rows, int cols, int ld, const float* bias) {
    table().addBias(x, rows, cols, ld, bias);
}
void add(float* y, const float* x, std::size_t n) {
    table().add(y, x, n);
}
void layerNorm(const float* x, float* y, int rows, int cols, const float* g, const float* b,
               float eps) {
    table().layerNorm(x, y, rows, cols, g, b, eps);
}
void geluTanh(float* x, std::size_t n) {
    table().geluTanh(x, n);
}
void softmaxRows(float* x, int rows, int cols, int ld) {
    table().softmaxRows(x, rows, cols, ld);
}

}  // namespace platform::kernels
