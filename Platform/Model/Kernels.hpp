#pragma once
// The numeric kernels of the towers: matrix products (oneDNN's sgemm), layer norm, the
// tanh-approximated GELU, row softmax, bias and residual adds. Row-major float32 throughout.
// The element-wise kernels are written to vectorise and are built for AVX-512, AVX2 and
// plain x86-64, picked at run time.

#include <cstddef>

namespace platform::kernels {

// C[M,N] = alpha * A[M,K] * B[N,K]^T + beta * C  (B holds one row per output column, as a
// linear layer's weight does). Threads: those of the calling thread's OpenMP setting.
void gemmNT(int M, int N, int K, const float* A, int lda, const float* B, int ldb, float* C,
            int ldc, float alpha = 1.0f, float beta = 0.0f);
// C[M,N] = A[M,K] * B[K,N] + beta * C.
void gemmNN(int M, int N, int K, const float* A, int lda, const float* B, int ldb, float* C,
            int ldc, float beta = 0.0f);

// y = x W + b for `rows` rows: W [in, out] with row stride ldw (the compiled layout: each
// weight stored transposed from the checkpoint's [out, in]), b [out] or null.
void linear(int rows, int in, int out, const float* x, int ldx, const float* W, int ldw,
            const float* b, float* y, int ldy);

void addBias(float* x, int rows, int cols, int ld, const float* bias);
void add(float* y, const float* x, std::size_t n);  // y += x
// y = (x - mean) / sqrt(var + eps) * g + b per row of `cols` values; y may equal x.
void layerNorm(const float* x, float* y, int rows, int cols, const float* g, const float* b,
               float eps);
// x = x * 0.5 * (1 + tanh(sqrt(2/pi) * (x + 0.044715 x^3))), in place.
void geluTanh(float* x, std::size_t n);
// Softmax of each row of `cols` values (row stride ld), in place.
void softmaxRows(float* x, int rows, int cols, int ld);

}  // namespace platform::kernels
