#pragma once
// The numeric kernels of the towers: matrix products (oneDNN's sgemm, and its matmul on
// bfloat16 data for the image tower's large products), layer norm, the tanh-approximated GELU,
// row softmax, bias and residual adds. Row-major float32 throughout, except the bfloat16
// product's inputs.
// The element-wise kernels are written to vectorise and are built for AVX-512, AVX2 and
// plain x86-64, picked at run time.

#include <cstddef>
#include <cstdint>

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

// True when this processor has bfloat16 dot-product instructions (AVX512_BF16 or AMX) and the
// GEMM engine runs its bfloat16 product on them.
bool bfloat16Products();
// y[r * ldy + c] = x[r * ldx + c] as bfloat16 (the upper half of the float's bits, rounded to
// nearest, ties to even).
void toBfloat16(const float* x, int ldx, std::uint16_t* y, int ldy, int rows, int cols);
// What a bfloat16 product does after its sums: nothing; adds a bias; or adds a bias, applies
// the tanh-approximated GELU and rounds the result to bfloat16 (an MLP's first layer, whose
// output is the next product's input).
enum class Bf16After { nothing, bias, biasGelu };

// C[M,N] = A[M,K] B[K,N] (+ bias[N]) with A and B in bfloat16 (row strides lda, ldb) and C in
// float32: every product exact, sums in float32. One thread; the same bits for the same shapes
// on any thread. Throws ModelError when the GEMM engine cannot make the product.
void gemmBf16(int M, int N, int K, const std::uint16_t* A, int lda, const std::uint16_t* B, int ldb,
              const float* bias, float* C, int ldc);
// C = bfloat16(gelu(A B + bias)), the same way.
void gemmBf16Gelu(int M, int N, int K, const std::uint16_t* A, int lda, const std::uint16_t* B,
                  int ldb, const float* bias, std::uint16_t* C, int ldc);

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
