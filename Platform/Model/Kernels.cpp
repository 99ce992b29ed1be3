// Kernels of the towers. Products go to oneDNN's sgemm, which has its own AVX-512 and AVX2
// kernels and runs on as many threads as the caller's OpenMP setting allows; bfloat16 products
// go to oneDNN's matmul primitive, one per shape, made on first use for one thread and kept. The
// element-wise loops use a branch-free exp (Cephes polynomial, within 2 ulp of expf) so that the
// compiler vectorises them; each hot loop is built for AVX-512, AVX2 and the baseline, and the
// variant the processor supports is picked on first use (not through ifunc resolvers, which run
// before sanitizer runtimes are ready).

#include "Kernels.hpp"

#include <cpuid.h>
#include <dnnl.h>
#include <omp.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <dnnl.hpp>
#include <map>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <unordered_map>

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

// Sums and maxima over a row keep this many running values, one per vector lane, combined in a
// fixed order at the end: the compiler vectorises them without reordering any sum itself, so
// every instruction set gives the same bits.
constexpr int kLanes = 16;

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

// ---- bfloat16 products ----

namespace {

dnnl::engine& cpuEngine() {
    static dnnl::engine engine(dnnl::engine::kind::cpu, 0);
    return engine;
}

// One product: M, N, K, lda, ldb, ldc, and what follows it (a Bf16After value).
using Shape = std::array<int, 7>;

struct Bf16Product {
    dnnl::matmul primitive;
    dnnl::memory::desc a, b, bias, c, scratchpad;
    std::string implementation;
};

std::unique_ptr<Bf16Product> makeProduct(const Shape& s) {
    using dt = dnnl::memory::data_type;
    using dims = dnnl::memory::dims;
    const auto after = static_cast<Bf16After>(s[6]);
    auto p = std::make_unique<Bf16Product>();
    p->a = dnnl::memory::desc({s[0], s[2]}, dt::bf16, dims{s[3], 1});
    p->b = dnnl::memory::desc({s[2], s[1]}, dt::bf16, dims{s[4], 1});
    if (after != Bf16After::nothing)
        p->bias = dnnl::memory::desc({1, s[1]}, dt::f32, dims{s[1], 1});
    p->c = dnnl::memory::desc({s[0], s[1]}, after == Bf16After::biasGelu ? dt::bf16 : dt::f32,
                              dims{s[5], 1});
    dnnl::primitive_attr attr;
    // The scratchpad comes from the executing thread, so one primitive serves many threads.
    attr.set_scratchpad_mode(dnnl::scratchpad_mode::user);
    if (after == Bf16After::biasGelu) {
        dnnl::post_ops ops;
        ops.append_eltwise(1.0f, dnnl::algorithm::eltwise_gelu_tanh, 0.0f, 0.0f);
        attr.set_post_ops(ops);
    }
    // Planned for one thread, as every product of a prediction runs.
    const int old = omp_get_max_threads();
    omp_set_num_threads(1);
    try {
        const dnnl::matmul::primitive_desc pd(after == Bf16After::nothing
                                                  ? dnnl::matmul::desc(p->a, p->b, p->c)
                                                  : dnnl::matmul::desc(p->a, p->b, p->bias, p->c),
                                              attr, cpuEngine());
        p->primitive = dnnl::matmul(pd);
        p->scratchpad = pd.scratchpad_desc();
        p->implementation = pd.impl_info_str();
    } catch (const dnnl::error& e) {
        omp_set_num_threads(old);
        throw ModelError(std::string("the bfloat16 product cannot be made (oneDNN: ") + e.what() +
                         ")");
    }
    omp_set_num_threads(old);
    return p;
}

const Bf16Product& product(const Shape& s) {
    static std::shared_mutex mutex;
    static std::map<Shape, std::unique_ptr<Bf16Product>> made;
    {
        const std::shared_lock lock(mutex);
        const auto it = made.find(s);
        if (it != made.end()) return *it->second;
    }
    // One product is made at a time, under the lock: making one fills the engine's own cache,
    // whose guards ThreadSanitizer cannot see (the engine is not built for it), and each shape
    // is made once anyway.
    const std::unique_lock lock(mutex);
    auto it = made.find(s);
    if (it == made.end()) it = made.emplace(s, makeProduct(s)).first;
    return *it->second;
}

// The executing thread's scratchpad for the GEMM engine, grown as needed.
void* threadScratchpad(std::size_t bytes) {
    struct Buffer {
        void* data = nullptr;
        std::size_t size = 0;
        ~Buffer() { std::free(data); }
    };
    thread_local Buffer buffer;
    if (bytes > buffer.size) {
        std::free(buffer.data);
        buffer.size = (bytes + 4095) / 4096 * 4096;
        buffer.data = std::aligned_alloc(4096, buffer.size);
        if (!buffer.data) {
            buffer.size = 0;
            throw std::bad_alloc();
        }
    }
    return buffer.data;
}

bool processorHasBfloat16() {
    __builtin_cpu_init();
    if (!__builtin_cpu_supports("avx512f")) return false;  // also: the system saves AVX-512 state
    unsigned a = 0, b = 0, c = 0, d = 0;
    if (!__get_cpuid_count(7, 0, &a, &b, &c, &d)) return false;
    const bool amx = (d >> 22) & 1u;
    unsigned a1 = 0, b1 = 0, c1 = 0, d1 = 0;
    const bool avx512bf16 =
        a >= 1 && __get_cpuid_count(7, 1, &a1, &b1, &c1, &d1) && ((a1 >> 5) & 1u);
    return avx512bf16 || amx;
}

}  // namespace

bool bfloat16Products() {
    static const bool yes = [] {
        if (!processorHasBfloat16()) return false;
        try {
            // Every kind of product the towers use must be made, and none by the engine's
            // reference implementation, which would be far slower than float32.
            for (const Bf16After after : {Bf16After::nothing, Bf16After::bias, Bf16After::biasGelu})
                if (product({16, 64, 64, 64, 64, 64, static_cast<int>(after)})
                        .implementation.rfind("ref", 0) == 0)
                    return false;
            return true;
        } catch (const ModelError&) {
            return false;
        }
    }();
    return yes;
}

namespace {

void runBf16(int M, int N, int K, const std::uint16_t* A, int lda, const std::uint16_t* B, int ldb,
             const float* bias, void* C, int ldc, Bf16After after) {
    const Bf16Product& p = product({M, N, K, lda, ldb, ldc, static_cast<int>(after)});
    try {
        dnnl::engine& engine = cpuEngine();
        thread_local dnnl::stream stream(engine);
        dnnl::memory a(p.a, engine, const_cast<std::uint16_t*>(A));
        dnnl::memory b(p.b, engine, const_cast<std::uint16_t*>(B));
        dnnl::memory c(p.c, engine, C);
        dnnl::memory s(p.scratchpad, engine,
                       threadScratchpad(std::max<std::size_t>(p.scratchpad.get_size(), 64)));
        std::unordered_map<int, dnnl::memory> args{
            {DNNL_ARG_SRC, a}, {DNNL_ARG_WEIGHTS, b}, {DNNL_ARG_DST, c}, {DNNL_ARG_SCRATCHPAD, s}};
        if (after != Bf16After::nothing)
            args.emplace(DNNL_ARG_BIAS, dnnl::memory(p.bias, engine, const_cast<float*>(bias)));
        p.primitive.execute(stream, args);
        stream.wait();
    } catch (const dnnl::error& e) {
        throw ModelError(std::string("the bfloat16 product failed (oneDNN: ") + e.what() + ")");
    }
}

}  // namespace

void gemmBf16(int M, int N, int K, const std::uint16_t* A, int lda, const std::uint16_t* B, int ldb,
              const float* bias, float* C, int ldc) {
    runBf16(M, N, K, A, lda, B, ldb, bias, C, ldc, bias ? Bf16After::bias : Bf16After::nothing);
}

void gemmBf16Gelu(int M, int N, int K, const std::uint16_t* A, int lda, const std::uint16_t* B,
                  int ldb, const float* bias, std::uint16_t* C, int ldc) {
    runBf16(M, N, K, A, lda, B, ldb, bias, C, ldc, Bf16After::biasGelu);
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
    const int body = cols / kLanes * kLanes;
    for (int r = 0; r < rows; ++r) {
        const float* xr = x + static_cast<std::size_t>(r) * cols;
        float* yr = y + static_cast<std::size_t>(r) * cols;
        double lanes[kLanes] = {};
        for (int c = 0; c < body; c += kLanes)
            for (int k = 0; k < kLanes; ++k) lanes[k] += static_cast<double>(xr[c + k]);
        double sum = 0;
        for (int k = 0; k < kLanes; ++k) sum += lanes[k];
        for (int c = body; c < cols; ++c) sum += static_cast<double>(xr[c]);
        const float mean = static_cast<float>(sum / cols);
        for (int k = 0; k < kLanes; ++k) lanes[k] = 0;
        for (int c = 0; c < body; c += kLanes)
            for (int k = 0; k < kLanes; ++k) {
                const double d = static_cast<double>(xr[c + k] - mean);
                lanes[k] += d * d;
            }
        double sq = 0;
        for (int k = 0; k < kLanes; ++k) sq += lanes[k];
        for (int c = body; c < cols; ++c) {
            const double d = static_cast<double>(xr[c] - mean);
            sq += d * d;
        }
        const float inv = static_cast<float>(1.0 / std::sqrt(sq / cols + static_cast<double>(eps)));
        for (int c = 0; c < cols; ++c) yr[c] = (xr[c] - mean) * inv * g[c] + b[c];
    }
}

SAKVEL_INLINE void toBfloat16Body(const float* x, int ldx, std::uint16_t* y, int ldy, int rows,
                                  int cols) {
    for (int r = 0; r < rows; ++r) {
        const float* xr = x + static_cast<std::size_t>(r) * ldx;
        std::uint16_t* yr = y + static_cast<std::size_t>(r) * ldy;
        for (int c = 0; c < cols; ++c) {
            std::uint32_t bits;
            std::memcpy(&bits, xr + c, 4);
            yr[c] = static_cast<std::uint16_t>((bits + 0x7fffu + ((bits >> 16) & 1u)) >> 16);
        }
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
    const int body = cols / kLanes * kLanes;
    for (int r = 0; r < rows; ++r) {
        float* row = x + static_cast<std::size_t>(r) * ld;
        float lanes[kLanes];
        for (int k = 0; k < kLanes; ++k) lanes[k] = row[0];
        for (int c = 0; c < body; c += kLanes)
            for (int k = 0; k < kLanes; ++k)
                lanes[k] = row[c + k] > lanes[k] ? row[c + k] : lanes[k];
        float m = row[0];
        for (int k = 0; k < kLanes; ++k) m = lanes[k] > m ? lanes[k] : m;
        for (int c = body; c < cols; ++c) m = row[c] > m ? row[c] : m;
        for (int k = 0; k < kLanes; ++k) lanes[k] = 0;
        for (int c = 0; c < body; c += kLanes)
            for (int k = 0; k < kLanes; ++k) {
                const float e = expFast(row[c + k] - m);
                row[c + k] = e;
                lanes[k] += e;
            }
        float sum = 0;
        for (int k = 0; k < kLanes; ++k) sum += lanes[k];
        for (int c = body; c < cols; ++c) {
            row[c] = expFast(row[c] - m);
            sum += row[c];
        }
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
SAKVEL_VARIANTS(toBfloat16,
                (const float* x, int ldx, std::uint16_t* y, int ldy, int rows, int cols),
                (x, ldx, y, ldy, rows, cols))
SAKVEL_VARIANTS(softmaxRows, (float* x, int rows, int cols, int ld), (x, rows, cols, ld))

struct Table {
    decltype(&addBiasBase) addBias;
    decltype(&addBase) add;
    decltype(&layerNormBase) layerNorm;
    decltype(&geluTanhBase) geluTanh;
    decltype(&softmaxRowsBase) softmaxRows;
    decltype(&toBfloat16Base) toBfloat16;
};

const Table& table() {
    static const Table t = [] {
        __builtin_cpu_init();
        if (__builtin_cpu_supports("avx512f"))
            return Table{addBiasAvx512,  addAvx512,         layerNormAvx512,
                         geluTanhAvx512, softmaxRowsAvx512, toBfloat16Avx512};
        if (__builtin_cpu_supports("avx2"))
            return Table{addBiasAvx2,  addAvx2,         layerNormAvx2,
                         geluTanhAvx2, softmaxRowsAvx2, toBfloat16Avx2};
        return Table{addBiasBase,  addBase,         layerNormBase,
                     geluTanhBase, softmaxRowsBase, toBfloat16Base};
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
void toBfloat16(const float* x, int ldx, std::uint16_t* y, int ldy, int rows, int cols) {
    table().toBfloat16(x, ldx, y, ldy, rows, cols);
}

}  // namespace platform::kernels
