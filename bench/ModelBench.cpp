// The model runtime on a base-sized image tower (224 pixels, patch 16, 768 wide, 12 layers) and
// text tower with random weights (and, with SAKVEL_BENCH_SO400M=1, the so400m image tower at 384
// pixels, patch 14), against baselines measured in the same run:
//   - the FLOP bound: the forward's FLOPs divided by the GEMM engine's measured sgemm rate
//     (oneDNN, with OpenBLAS measured beside it as the engine we did not pick);
//   - PyTorch (Debian's python3-torch, with the OpenMP build of OpenBLAS) on the same weights;
//   - ONNX Runtime (npm onnxruntime-node, CPU) on the towers exported to ONNX by torch.
// Thread layouts for six concurrent image predictions are compared, and the text vector's
// latency on all cores, compile and load time and resident memory are reported.
// The image tower's bfloat16 products (where the processor has them) are measured against its
// float32 products on the same compiled model: speed at 1 thread and six at once, at the base
// and so400m shapes, and agreement (1 - cosine of the vectors) on random images.
// The ratios are printed after the benchmark table.

#include <benchmark/benchmark.h>
#include <cblas.h>
#include <dnnl.h>
#include <omp.h>
#include <unistd.h>
#include <ctime>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "Platform/Float16.hpp"
#include "Platform/Model/Checkpoint.hpp"
#include "Platform/Model/Model.hpp"
#include "Platform/Model/SafeTensors.hpp"
#include "Platform/Model/testing/TinyModel.hpp"
#include "Platform/Parallel.hpp"
#include "bench/Olcum.hpp"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Every benchmark writes its figures here by name, and so do the baseline scripts (through
// runBaseline) and the Reporter. main reads the map only after all runs have finished. A name that
// never got written reads as 0 through get, and ratio then prints n/a.
std::map<std::string, double> results;

// Inside this folder, hf holds the random checkpoint, base the model packages, derlenmis the
// compiled models, and onnx and npm the other runtimes' files. The so400m files go in a sibling
// folder beside it.
const fs::path kData = fs::path(SAKVEL_BINARY_DIR) / "bench-data" / "model";

// Gives wall-clock seconds between two steady-clock points, as a double.
double seconds(Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double>(b - a).count();
}

// The base-sized random checkpoint and its model folder, made once and kept in the build folder.
void prepare() {
    // The lambda runs only on the first call in the process; later calls to prepare return at
    // once. Whichever benchmark runs first therefore pays for writing and compiling.
    static const bool done = [] {
        // The checkpoint is written only when missing, so it survives from one run to the next in
        // the build folder.
        if (!fs::exists(kData / "hf" / "model.safetensors")) {
            std::fprintf(stderr, "model_bench: writing a base-sized random checkpoint to %s\n",
                         kData.c_str());
            platform::testing::writeTinyCheckpoint(kData / "hf",
                                                   platform::testing::TinyOptions::base());
        }
        // The model folder counts as present when the text package exists; the image package is
        // not checked.
        if (!fs::exists(kData / "base" / "metin.mlpackage"))
            platform::checkpoint::writeModelFolder(kData / "hf", kData / "base",
                                                   platform::safetensors::DType::F32);
        // Compiled afresh each run, so a change of the compiled layout never meets an old cache.
        fs::remove_all(kData / "derlenmis");
        fs::create_directories(kData / "derlenmis");
        // Both towers are compiled into derlenmis. model(), BM_Load and BM_Memory all load from
        // there.
        for (const char* name : {"goruntu", "metin"})
            platform::Model::compile(kData / "base" / (std::string(name) + ".mlpackage"),
                                     kData / "derlenmis" / (std::string(name) + ".mlmodelc"));
        return true;
    }();
    (void)done;
}

// The result serves as a label and also as part of the cache key in model().
const char* precisionName(platform::Precision p) {
    return p == platform::Precision::bfloat16 ? "bf16" : "f32";
}

// Loads each tower once per name and precision and shares it between benchmarks. For example,
// "goruntu" in bfloat16 is cached under the key "goruntubf16".
std::shared_ptr<const platform::Model> model(
    const char* name, platform::Precision precision = platform::Precision::float32) {
    prepare();
    // There is no lock. Only the benchmark functions call model(), never the prediction threads.
    static std::map<std::string, std::shared_ptr<const platform::Model>> cache;
    auto& m = cache[std::string(name) + precisionName(precision)];
    if (!m)
        m = platform::Model::load(kData / "derlenmis" / (std::string(name) + ".mlmodelc"),
                                  precision);
    return m;
}

// Skips a bfloat16 measurement where the processor has no bfloat16 products.
bool skipWithoutBfloat16(benchmark::State& state, platform::Precision p) {
    // Returns false, meaning go ahead and measure, for float32 or when the processor has bfloat16.
    // Otherwise it marks the run as skipped.
    if (p != platform::Precision::bfloat16 || platform::Model::bfloat16Available()) return false;
    state.SkipWithError("this processor has no bfloat16 products");
    // The state loop is still entered, as the library requires of every benchmark function. After
    // SkipWithError it runs no iterations.
    for (auto _ : state) {
    }
    return true;
}

// A nonzero argument at this index selects bfloat16. For example, Args({6, 1, 1}) has 1 at index
// 2, so it gives bfloat16.
platform::Precision precisionArg(const benchmark::State& state, int index) {
    return state.range(index) ? platform::Precision::bfloat16 : platform::Precision::float32;
}

// Builds a 1 x 3 x 224 x 224 half-float image. Each value is (i % 251) / 125 - 1, which repeats
// every 251 elements and stays within [-1, 1]. For example, i = 250 gives 1.0 and i = 251 gives
// -1.0 again.
platform::Features imageInput() {
    platform::MultiArray a({1, 3, 224, 224}, platform::ElementType::Float16);
    auto v = a.values<std::uint16_t>();
    for (std::size_t i = 0; i < v.size(); ++i)
        v[i] = platform::halfBits(static_cast<float>(i % 251) / 125.0f - 1.0f);
    platform::Features f;
    f.emplace("pixel_values", std::move(a));
    return f;
}

// Sets 64 token positions: the first twelve to ids 261 to 272 and position 12 to 1. The other
// positions keep whatever MultiArray gave them.
platform::Features textInput() {
    platform::MultiArray a({1, 64}, platform::ElementType::Int32);
    auto v = a.values<std::int32_t>();
    for (int i = 0; i < 12; ++i) v[i] = 261 + i;
    v[12] = 1;
    platform::Features f;
    f.emplace("input_ids", std::move(a));
    return f;
}

// Counts only the calling thread's processor time. The load on the rest of the machine, or other
// threads, therefore never enters a rate.
double threadCpu() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// ---- GEMM engines: one core, the product shape of the MLP of the image tower ----
// Rates are per second of the thread's processor time, which a busy machine does not move.

void BM_Sgemm(benchmark::State& state) {
    // The multiply's shape: 196 rows (14 x 14 patches, from 224 / 16), width 768, and 3072 outputs
    // (4 x 768).
    const int M = 196, N = 3072, K = 768;
    // B is kept N x K and used transposed ('T' / CblasTrans), so C = A * B^T is M x N in row-major
    // order.
    std::vector<float> A(static_cast<std::size_t>(M) * K, 0.01f),
        B(static_cast<std::size_t>(N) * K, 0.02f), C(static_cast<std::size_t>(M) * N);
    // Argument 0 measures oneDNN and argument 1 measures OpenBLAS.
    const bool onednn = state.range(0) == 0;
    // Both libraries are held to one thread, so the rate is one core's, matching the per-core FLOP
    // bound in main.
    openblas_set_num_threads(1);
    omp_set_num_threads(1);
    auto run = [&] {
        if (onednn)
            dnnl_sgemm('N', 'T', M, N, K, 1.0f, A.data(), K, B.data(), K, 0.0f, C.data(), N);
        else
            cblas_sgemm(CblasRowMajor, CblasNoTrans, CblasTrans, M, N, K, 1.0f, A.data(), K,
                        B.data(), K, 0.0f, C.data(), N);
    };
    // Three untimed products run first, so any first-call setup stays out of the rate.
    for (int i = 0; i < 3; ++i) run();
    const double c0 = threadCpu();
    std::int64_t n = 0;
    for (auto _ : state) {
        run();
        ++n;
    }
    // Each product is 2*M*N*K = 2 * 196 * 3072 * 768, about 0.925 GFLOP. That work times n,
    // divided by the thread's processor seconds, gives GFLOP/s. main builds its FLOP bound from
    // the oneDNN figure.
    const double gflops = 2.0 * M * N * K * static_cast<double>(n) / (threadCpu() - c0) / 1e9;
    state.counters["GFLOP/s"] = gflops;
    results[onednn ? "sgemm_onednn_gflops" : "sgemm_openblas_gflops"] = gflops;
    state.SetLabel(onednn ? "oneDNN (chosen)" : "OpenBLAS");
}
BENCHMARK(BM_Sgemm)->Arg(0)->Arg(1)->MinTime(1.0)->Unit(benchmark::kMillisecond);

// ---- compile and load ----

void BM_Compile(benchmark::State& state) {
    prepare();
    for (auto _ : state) {
        // The compile goes to a separate target, so the cached models in derlenmis are left
        // intact.
        const fs::path target = kData / "derlenmis-bench.mlmodelc";
        fs::remove_all(target);
        const auto t0 = Clock::now();
        platform::Model::compile(kData / "base" / "goruntu.mlpackage", target);
        // With Iterations(1), this single compile's wall time is the figure kept.
        results["compile_s"] = seconds(t0, Clock::now());
        fs::remove_all(target);
    }
}
BENCHMARK(BM_Compile)->Iterations(1)->Unit(benchmark::kSecond);

void BM_Load(benchmark::State& state) {
    prepare();
    double total = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        // Each iteration loads afresh instead of going through model()'s cache.
        auto m = platform::Model::load(kData / "derlenmis" / "goruntu.mlmodelc");
        total += seconds(t0, Clock::now());
        benchmark::DoNotOptimize(m);
    }
    // Gives the mean load time in milliseconds; with 20 iterations, that is the total divided by
    // 20.
    results["load_ms"] = total / static_cast<double>(state.iterations()) * 1e3;
}
BENCHMARK(BM_Load)->Iterations(20)->Unit(benchmark::kMillisecond);

// ---- image vectors ----

// `concurrent` predictions at once, each on `threads` threads, for about `secs` seconds.
// `perCpuSecond` receives the images per second of processor time of the calling threads
// (meaningful with one thread per prediction: it does not move with the machine's load).
double imagesPerSecond(const std::shared_ptr<const platform::Model>& m,
                       const platform::Features& input, int concurrent, int threads, double secs,
                       double* perCpuSecond = nullptr) {
    // Each of the `concurrent` threads calls predict until the shared deadline passes. The
    // do-while makes every thread finish at least one image, so the wall time can run past `secs`
    // by up to one prediction.
    std::vector<std::thread> workers;
    // Each thread writes only its own slot; the slots are read only after every join.
    std::vector<int> counts(static_cast<std::size_t>(concurrent), 0);
    std::vector<double> cpu(static_cast<std::size_t>(concurrent), 0.0);
    const auto t0 = Clock::now();
    const auto stop = t0 + std::chrono::duration<double>(secs);
    for (int w = 0; w < concurrent; ++w)
        workers.emplace_back([&, w] {
            const double c0 = threadCpu();
            do {
                benchmark::DoNotOptimize(m->predict(input, threads));
                ++counts[static_cast<std::size_t>(w)];
            } while (Clock::now() < stop);
            cpu[static_cast<std::size_t>(w)] = threadCpu() - c0;
        });
    for (auto& t : workers) t.join();
    const double wall = seconds(t0, Clock::now());
    int total = 0;
    double cpuTotal = 0;
    for (int c : counts) total += c;
    for (double c : cpu) cpuTotal += c;
    // Divides the total images by the summed processor time of the calling threads. Helper threads
    // inside a prediction are not counted, so this figure is only meaningful when threads is 1.
    if (perCpuSecond) *perCpuSecond = cpuTotal > 0 ? total / cpuTotal : 0;
    // For example, 120 images in 6.2 s of wall time gives about 19.4 images per second.
    return total / wall;
}

void BM_ImageVector(benchmark::State& state) {
    // The arguments are predictions at once, threads per prediction, and precision (0 for float32,
    // 1 for bfloat16).
    const int concurrent = static_cast<int>(state.range(0)),
              threads = static_cast<int>(state.range(1));
    const platform::Precision precision = precisionArg(state, 2);
    if (skipWithoutBfloat16(state, precision)) return;
    // The suffix keeps bfloat16 results apart from float32 ones. For example, Args({6, 1, 1})
    // stores under "image_6x1_bf16" and "image_cpu_6_bf16".
    const std::string suffix = precision == platform::Precision::bfloat16 ? "_bf16" : "";
    const auto m = model("goruntu", precision);
    const auto input = imageInput();
    imagesPerSecond(m, input, concurrent, threads, 0.5);  // warm: page in the weights, the scratch
    double rate = 0, perCpu = 0;
    for (auto _ : state) rate = imagesPerSecond(m, input, concurrent, threads, 6.0, &perCpu);
    state.counters["images/s"] = rate;
    // Per-CPU-second figures are kept only for one thread per prediction, for the reason given in
    // imagesPerSecond.
    if (threads == 1) {
        state.counters["images/cpu_s"] = perCpu;
        results["image_cpu_" + std::to_string(concurrent) + suffix] = perCpu;
    }
    // GFLOP/s is images per second times the model's GFLOP per image. main also uses image_gflop
    // for the FLOP bound.
    const double gflop = m->flops() / 1e9;
    state.counters["GFLOP/s"] = rate * gflop;
    results["image_" + std::to_string(concurrent) + "x" + std::to_string(threads) + suffix] = rate;
    results["image_gflop"] = gflop;
    state.SetLabel(std::to_string(concurrent) + " at once x " + std::to_string(threads) +
                   " threads each, " + precisionName(precision));
}
// Every layout except 1x1 uses six threads in all: 6x1, 3x2, 2x3 and 1x6. The bfloat16 rows repeat
// the layouts that main compares against float32.
BENCHMARK(BM_ImageVector)
    ->Args({1, 1, 0})
    ->Args({1, 1, 1})
    ->Args({6, 1, 0})
    ->Args({6, 1, 1})
    ->Args({3, 2, 0})
    ->Args({2, 3, 0})
    ->Args({1, 6, 0})
    ->Args({1, 6, 1})
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

// Agreement of the bfloat16 and float32 products: the worst 1 - cosine over random images.
double worstDisagreement(const platform::Model& f32, const platform::Model& bf16, int side,
                         int images) {
    // Starts at 0 and keeps the largest 1 - cosine seen across the images.
    double worst = 0;
    for (int k = 0; k < images; ++k) {
        platform::MultiArray a({1, 3, side, side}, platform::ElementType::Float16);
        // Seeding from k gives each image different pixels, yet the same pixels in every run.
        std::uint32_t x = 17u + static_cast<std::uint32_t>(k);
        for (auto& v : a.values<std::uint16_t>()) {
            // This is a linear congruential step, wrapping modulo 2^32 through unsigned overflow.
            // x >> 8 keeps 24 bits; dividing by 2^23 gives [0, 2), and subtracting 1 gives [-1,
            // 1).
            x = x * 1664525u + 1013904223u;
            v = platform::halfBits(static_cast<float>(x >> 8) / 8388608.0f - 1.0f);
        }
        // Both precisions get the same pixels on the full parallel pool, and only their "vektor"
        // outputs are compared.
        const auto p = f32.predict("pixel_values", a, platform::parallel::threads());
        const auto q = bf16.predict("pixel_values", a, platform::parallel::threads());
        // The result is 0 when the two vectors point the same way. A cosine of 0.9995, for
        // example, counts as a disagreement of 5e-4.
        worst = std::max(worst, 1.0 - platform::testing::cosine(p.at("vektor").values<float>(),
                                                                q.at("vektor").values<float>()));
    }
    return worst;
}

void BM_Agreement(benchmark::State& state) {
    if (skipWithoutBfloat16(state, platform::Precision::bfloat16)) return;
    // A single pass over 16 random 224-pixel images; it is skipped without bfloat16.
    for (auto _ : state)
        results["agreement_base"] = worstDisagreement(
            *model("goruntu"), *model("goruntu", platform::Precision::bfloat16), 224, 16);
    state.counters["worst_1-cos"] = results["agreement_base"];
}
BENCHMARK(BM_Agreement)->Iterations(1)->Unit(benchmark::kSecond);

// ---- the best model's shape: so400m at 384 pixels, patch 14 (27 x 27 patches, 6 pixels left) ----
// Random weights made by the benchmark, only when SAKVEL_BENCH_SO400M=1: the checkpoint, the
// packages and the compiled image model take about 5 GB in the build folder.

bool so400mWanted() {
    // Only the exact value "1" turns the so400m measurements on.
    const char* v = std::getenv("SAKVEL_BENCH_SO400M");
    return v && std::string(v) == "1";
}

std::shared_ptr<const platform::Model> so400m(platform::Precision precision) {
    // The lambda runs once per process. It writes the checkpoint and package only when the
    // manifest is missing, but it always recompiles, as the base models do.
    static const fs::path compiled = [] {
        const fs::path dir = kData.parent_path() / "so400m";
        platform::testing::TinyOptions o;
        // 384 / 14 gives 27 patches per side (378 pixels), leaving 6 pixels over.
        o.imageSize = 384;
        o.patchSize = 14;
        o.width = 1152;
        o.layers = 27;
        o.heads = 16;
        o.mlp = 4304;
        o.checkpointType = o.packageType = platform::safetensors::DType::BF16;
        // The package counts as written when its manifest.json exists.
        if (!fs::exists(dir / "model" / "goruntu.mlpackage" / "manifest.json")) {
            std::fprintf(stderr, "model_bench: writing a so400m-sized random checkpoint to %s\n",
                         dir.c_str());
            platform::testing::writeTinyModelFolder(dir / "model", o);
        }
        fs::remove_all(dir / "goruntu.mlmodelc");
        platform::Model::compile(dir / "model" / "goruntu.mlpackage", dir / "goruntu.mlmodelc");
        return dir / "goruntu.mlmodelc";
    }();
    // Each precision is loaded once. The bfloat16 run and its agreement check then reuse the
    // float32 model loaded here.
    static std::map<platform::Precision, std::shared_ptr<const platform::Model>> loaded;
    auto& m = loaded[precision];
    if (!m) m = platform::Model::load(compiled, precision);
    return m;
}

void BM_So400mImageVector(benchmark::State& state) {
    if (!so400mWanted()) {
        state.SkipWithError("set SAKVEL_BENCH_SO400M=1 to measure the so400m shape");
        for (auto _ : state) {
        }
        return;
    }
    const int concurrent = static_cast<int>(state.range(0));
    const platform::Precision precision = precisionArg(state, 1);
    if (skipWithoutBfloat16(state, precision)) return;
    const std::string suffix = precision == platform::Precision::bfloat16 ? "_bf16" : "";
    const auto m = so400m(precision);
    // Builds the same repeating pixel pattern as imageInput, at 384 pixels.
    platform::MultiArray a({1, 3, 384, 384}, platform::ElementType::Float16);
    auto v = a.values<std::uint16_t>();
    for (std::size_t i = 0; i < v.size(); ++i)
        v[i] = platform::halfBits(static_cast<float>(i % 251) / 125.0f - 1.0f);
    platform::Features input;
    input.emplace("pixel_values", std::move(a));
    // Warms up for one second, then measures for twenty seconds, since each so400m image takes
    // more work than a base one.
    imagesPerSecond(m, input, concurrent, 1, 1.0);  // warm
    double rate = 0, perCpu = 0;
    for (auto _ : state) rate = imagesPerSecond(m, input, concurrent, 1, 20.0, &perCpu);
    state.counters["images/s"] = rate;
    state.counters["images/cpu_s"] = perCpu;
    results["so400m_gflop"] = m->flops() / 1e9;
    results["so400m_" + std::to_string(concurrent) + suffix] = rate;
    results["so400m_cpu_" + std::to_string(concurrent) + suffix] = perCpu;
    state.SetLabel(std::to_string(concurrent) + " at once x 1 thread each, " +
                   precisionName(precision));
    // Agreement is checked once, in the bfloat16 six-at-once run. The skip above ensures bfloat16
    // exists; the check uses only 4 images at 384 pixels.
    if (precision == platform::Precision::bfloat16 && concurrent == 6)
        results["agreement_so400m"] =
            worstDisagreement(*so400m(platform::Precision::float32), *m, 384, 4);
}
BENCHMARK(BM_So400mImageVector)
    ->Args({1, 0})
    ->Args({1, 1})
    ->Args({6, 0})
    ->Args({6, 1})
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

// ---- text vector latency ----

void BM_TextVector(benchmark::State& state) {
    // The argument is threads per prediction: 1, 4 or 8. The Reporter reads it back out of the
    // run's name.
    const int threads = static_cast<int>(state.range(0));
    const auto m = model("metin");
    const auto input = textInput();
    // Three untimed predictions run first; the timing itself is left to the library, over at least
    // 2 seconds.
    for (int i = 0; i < 3; ++i) benchmark::DoNotOptimize(m->predict(input, threads));
    for (auto _ : state) benchmark::DoNotOptimize(m->predict(input, threads));
}
BENCHMARK(BM_TextVector)->Arg(1)->Arg(4)->Arg(8)->MinTime(2.0)->Unit(benchmark::kMillisecond);

// ---- resident memory ----

void BM_Memory(benchmark::State& state) {
    prepare();
    const platform::Precision precision = precisionArg(state, 0);
    if (skipWithoutBfloat16(state, precision)) return;
    const std::string suffix = precision == platform::Precision::bfloat16 ? "_bf16" : "";
    for (auto _ : state) {
        // one is the RSS growth from loading the model and running one prediction with its own
        // Scratch.
        const long before = sakvel::olcum::durumKiB("VmRSS");
        auto m = platform::Model::load(kData / "derlenmis" / "goruntu.mlmodelc", precision);
        const auto input = imageInput();
        platform::Scratch scratch;
        benchmark::DoNotOptimize(m->predict(input, scratch, 1));
        const long one = sakvel::olcum::durumKiB("VmRSS") - before;
        {
            // On Linux, writing 5 to clear_refs resets VmHWM to the current RSS, so the peak read
            // later covers only the six threads.
            std::ofstream("/proc/self/clear_refs") << "5";  // restart the peak count
        }
        std::vector<std::thread> workers;
        // Six threads share one model, each with its own Scratch, and each runs two predictions on
        // one thread.
        for (int w = 0; w < 6; ++w)
            workers.emplace_back([&] {
                platform::Scratch s;
                for (int i = 0; i < 2; ++i) benchmark::DoNotOptimize(m->predict(input, s, 1));
            });
        for (auto& t : workers) t.join();
        // Measured from the same `before`, so the six-at-once peak includes the model itself.
        const long six = sakvel::olcum::durumKiB("VmHWM") - before;
        state.counters["one_model_MB"] = static_cast<double>(one) / 1024.0;
        state.counters["six_at_once_peak_MB"] = static_cast<double>(six) / 1024.0;
        results["rss_one_mb" + suffix] = static_cast<double>(one) / 1024.0;
        results["rss_six_mb" + suffix] = static_cast<double>(six) / 1024.0;
    }
    // The compiled file against its weights in float32 (4 bytes each).
    std::uint64_t weights = 0;
    const platform::safetensors::File package(kData / "base" / "goruntu.mlpackage" /
                                              "weights.safetensors");
    // Every element counts as 4 bytes, whatever type it is stored in. A 1000-element tensor, for
    // example, counts 4000 bytes.
    for (const auto& t : package.tensors()) weights += t.count() * 4;
    // The size of the compiled model.bin, in decimal megabytes.
    results["compiled_mb"] =
        static_cast<double>(fs::file_size(kData / "derlenmis" / "goruntu.mlmodelc" / "model.bin")) /
        1e6;
    results["float32_weights_mb"] = static_cast<double>(weights) / 1e6;
}
BENCHMARK(BM_Memory)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kSecond);

// ---- baselines in other runtimes ----

// Runs a command that prints {"name": ..., "value": ...} lines and stores the values.
bool runBaseline(const std::string& command) {
    // Reads the command's stdout line by line; lines without both keys are ignored.
    FILE* p = ::popen(command.c_str(), "r");
    if (!p) return false;
    char line[512];
    bool any = false;
    while (std::fgets(line, sizeof line, p)) {
        const std::string s(line);
        const auto n = s.find("\"name\":"), v = s.find("\"value\":");
        if (n == std::string::npos || v == std::string::npos) continue;
        // "name": is 7 characters, so the search for the opening quote starts just past it. The
        // name is whatever lies between the next two quotes.
        const auto q1 = s.find('"', n + 7), q2 = s.find('"', q1 + 1);
        // atof starts just past "value": (8 characters). For example, {"name": "x", "value": 12.5}
        // stores results["x"] = 12.5.
        results[s.substr(q1 + 1, q2 - q1 - 1)] = std::atof(s.c_str() + v + 8);
        any = true;
    }
    // Success needs both exit status 0 and at least one parsed value.
    return ::pclose(p) == 0 && any;
}

void BM_PyTorch(benchmark::State& state) {
    prepare();
    // Skips the benchmark unless python3 can import torch.
    if (std::system("/usr/bin/python3 -c 'import torch' >/dev/null 2>&1") != 0) {
        state.SkipWithError("python3-torch is not installed");
        for (auto _ : state) {
        }
        return;
    }
    // When this directory exists, it is put first on LD_LIBRARY_PATH, so torch loads that OpenBLAS
    // build; the label reports which one was used.
    const std::string openmp = "/usr/lib/x86_64-linux-gnu/openblas-openmp";
    fs::create_directories(kData / "onnx");
    // The script gets the checkpoint folder, 6 and the onnx folder, where it leaves the export
    // that BM_OnnxRuntime needs. Its stderr is discarded.
    const std::string cmd =
        (fs::exists(openmp) ? "LD_LIBRARY_PATH=" + openmp + " " : std::string()) +
        "/usr/bin/python3 " SAKVEL_SOURCE_DIR "/bench/siglip_torch.py '" + (kData / "hf").string() +
        "' 6 '" + (kData / "onnx").string() + "' 2>/dev/null";
    // With one iteration, a failed script marks the whole benchmark as an error.
    for (auto _ : state)
        if (!runBaseline(cmd)) state.SkipWithError("the PyTorch baseline failed");
    state.SetLabel(fs::exists(openmp) ? "OpenBLAS (OpenMP build)" : "default BLAS");
}
BENCHMARK(BM_PyTorch)->Iterations(1)->Unit(benchmark::kSecond);

void BM_OnnxRuntime(benchmark::State& state) {
    const fs::path npm = kData / "npm";
    const fs::path onnx = kData / "onnx" / "vision.onnx";
    // vision.onnx comes from the PyTorch script, in this run or an earlier one, since the onnx
    // folder persists.
    if (!fs::exists(onnx)) {
        state.SkipWithError("no ONNX export (the PyTorch baseline did not run)");
        for (auto _ : state) {
        }
        return;
    }
    // onnxruntime-node is installed once into the npm folder at a pinned version, with install
    // scripts turned off.
    if (!fs::exists(npm / "node_modules" / "onnxruntime-node")) {
        fs::create_directories(npm);
        const std::string install =
            "cd '" + npm.string() +
            "' && ONNXRUNTIME_NODE_INSTALL=skip npm install --no-audit --no-fund "
            "--ignore-scripts onnxruntime-node@1.31.1 >/dev/null 2>&1";
        if (std::system(install.c_str()) != 0) {
            state.SkipWithError("npm could not install onnxruntime-node@1.31.1");
            for (auto _ : state) {
            }
            return;
        }
    }
    // ort_bench.js gets the node_modules path, the onnx folder and 6, and prints the same
    // name/value lines.
    const std::string cmd = "node " SAKVEL_SOURCE_DIR "/bench/ort_bench.js '" +
                            (npm / "node_modules").string() + "' '" + (kData / "onnx").string() +
                            "' 6 2>/dev/null";
    for (auto _ : state)
        if (!runBaseline(cmd)) state.SkipWithError("the ONNX Runtime baseline failed");
}
BENCHMARK(BM_OnnxRuntime)->Iterations(1)->Unit(benchmark::kSecond);

// Text latency from the benchmark's own timing, kept by a reporter.
class Reporter : public benchmark::ConsoleReporter {
public:
    // Run names look like "BM_TextVector/8/min_time:2.000". The text from character 14, just past
    // "BM_TextVector/", up to the next '/' gives the key text_ms_8, stored in the benchmark's unit
    // of milliseconds.
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const auto& r : runs)
            if (r.benchmark_name().rfind("BM_TextVector/", 0) == 0 && r.iterations > 0)
                results["text_ms_" +
                        r.benchmark_name().substr(14, r.benchmark_name().find('/', 14) - 14)] =
                    r.GetAdjustedRealTime();
        // The runs are then passed on, so the console table still prints as usual.
        ConsoleReporter::ReportRuns(runs);
    }
};

// A missing key reads as 0, and ratio turns that into n/a.
double get(const char* key) {
    const auto it = results.find(key);
    return it == results.end() ? 0.0 : it->second;
}

// Prints ours / base with both values. For example, 30 against 20 prints 1.50 (30 vs 20); either
// value at or below 0 prints n/a.
void ratio(const char* what, double ours, double base) {
    if (ours > 0 && base > 0)
        std::printf("  %-58s %8.2f  (%.3g vs %.3g)\n", what, ours / base, ours, base);
    else
        std::printf("  %-58s      n/a\n", what);
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    // This reporter is passed in so that the text latencies get captured into results.
    Reporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    // Everything below runs after all benchmarks; skipped measurements read as 0 or n/a.
    std::printf("\nbfloat16 products against float32 products (same compiled model, same run):\n");
    ratio("base-224 image/s 1 thread, bf16 vs f32", get("image_1x1_bf16"), get("image_1x1"));
    ratio("base-224 images per CPU-second 1 thread, bf16 vs f32", get("image_cpu_1_bf16"),
          get("image_cpu_1"));
    ratio("base-224 image/s 6 at once, bf16 vs f32", get("image_6x1_bf16"), get("image_6x1"));
    ratio("base-224 images per CPU-second 6 at once, bf16 vs f32", get("image_cpu_6_bf16"),
          get("image_cpu_6"));
    ratio("base-224 image/s 1 at a time on 6 threads, bf16 vs f32", get("image_1x6_bf16"),
          get("image_1x6"));
    ratio("so400m-384 image/s 1 thread, bf16 vs f32", get("so400m_1_bf16"), get("so400m_1"));
    ratio("so400m-384 image/s 6 at once, bf16 vs f32", get("so400m_6_bf16"), get("so400m_6"));
    ratio("so400m-384 images per CPU-second 6 at once, bf16 vs f32", get("so400m_cpu_6_bf16"),
          get("so400m_cpu_6"));
    ratio("base-224 image/s 1 thread, bf16 vs ONNX Runtime 1 thread", get("image_1x1_bf16"),
          get("ort_image_1thread_per_s"));
    ratio("base-224 image/s 6 at once, bf16 vs ONNX Runtime 6 at once", get("image_6x1_bf16"),
          get("ort_image_6concurrent_per_s"));
    std::printf(
        "  agreement, worst 1 - cosine bf16 vs f32: base-224 %.3g (16 images), "
        "so400m-384 %.3g (4 images)\n",
        get("agreement_base"), get("agreement_so400m"));
    std::printf("  compiled image model %.1f MB; its weights in float32 %.1f MB\n",
                get("compiled_mb"), get("float32_weights_mb"));
    std::printf(
        "  resident memory, bf16: one loaded image model %.0f MB; six at once, peak %.0f "
        "MB\n",
        get("rss_one_mb_bf16"), get("rss_six_mb_bf16"));

    // boundOne is the images per second one core would reach if every FLOP ran at the oneDNN sgemm
    // rate. For example, 100 GFLOP/s over 35 GFLOP per image gives about 2.9.
    const double sgemm = get("sgemm_onednn_gflops"), gflop = get("image_gflop");
    const double boundOne = sgemm > 0 && gflop > 0 ? sgemm / gflop : 0;
    std::printf("\nRatios (higher is better for throughput; our value first):\n");
    ratio("image/s 1 thread vs FLOP bound (1 core at sgemm rate)", get("image_1x1"), boundOne);
    // Six predictions at once are held against six cores' bound.
    ratio("image/s 6 at once vs FLOP bound (6 cores)", get("image_6x1"), 6 * boundOne);
    ratio("image/s 1 thread vs PyTorch 1 thread", get("image_1x1"),
          get("torch_image_1thread_per_s"));
    ratio("image/s 6 at once vs PyTorch 6 at once", get("image_6x1"),
          get("torch_image_6concurrent_per_s"));
    ratio("image/s 6 at once vs PyTorch batch of 6 on 6 threads", get("image_6x1"),
          get("torch_image_batch6_6threads_per_s"));
    ratio("image/s 1 thread vs ONNX Runtime 1 thread", get("image_1x1"),
          get("ort_image_1thread_per_s"));
    ratio("images per CPU-second, 1 thread, vs FLOP bound", get("image_cpu_1"), boundOne);
    ratio("images per CPU-second, 1 thread, vs PyTorch", get("image_cpu_1"),
          get("torch_image_1thread_per_cpu_s"));
    ratio("images per CPU-second, 1 thread, vs ONNX Runtime", get("image_cpu_1"),
          get("ort_image_1thread_per_cpu_s"));
    ratio("images per CPU-second, 6 at once, vs 1 at a time", get("image_cpu_6"),
          get("image_cpu_1"));
    ratio("images per CPU-second, 6 at once, vs PyTorch 6 at once", get("image_cpu_6"),
          get("torch_image_6concurrent_per_cpu_s"));
    ratio("images per CPU-second, 6 at once, vs ONNX Runtime 6 at once", get("image_cpu_6"),
          get("ort_image_6concurrent_per_cpu_s"));
    ratio("image/s 6 at once vs ONNX Runtime 6 at once", get("image_6x1"),
          get("ort_image_6concurrent_per_s"));
    ratio("6x1 layout vs 3x2", get("image_6x1"), get("image_3x2"));
    ratio("6x1 layout vs 2x3", get("image_6x1"), get("image_2x3"));
    ratio("6x1 layout vs 1x6 (one at a time on 6 threads)", get("image_6x1"), get("image_1x6"));
    // The bound is 0, and the rows print n/a, when so400m was not measured.
    const double boundSo = sgemm > 0 && get("so400m_gflop") > 0 ? sgemm / get("so400m_gflop") : 0;
    ratio("so400m-384 image/s 1 thread vs FLOP bound", get("so400m_1"), boundSo);
    ratio("so400m-384 image/s 6 at once vs FLOP bound (6 cores)", get("so400m_6"), 6 * boundSo);
    ratio("so400m-384 images per CPU-second, 1 thread, vs FLOP bound", get("so400m_cpu_1"),
          boundSo);
    ratio("so400m-384 images per CPU-second, 6 at once, vs FLOP bound", get("so400m_cpu_6"),
          boundSo);
    ratio("oneDNN sgemm vs OpenBLAS sgemm (1 core)", sgemm, get("sgemm_openblas_gflops"));
    // For latency the other runtime comes first, so a higher ratio still means ours is faster.
    ratio("text latency: PyTorch 8 threads / ours 8 threads", get("torch_text_8threads_ms"),
          get("text_ms_8"));
    ratio("text latency: ONNX Runtime 8 threads / ours 8 threads", get("ort_text_8threads_ms"),
          get("text_ms_8"));
    std::printf(
        "  text vector latency on 8 threads: %.1f ms (1 thread %.1f ms); compile %.2f s; load %.2f "
        "ms\n",
        get("text_ms_8"), get("text_ms_1"), get("compile_s"), get("load_ms"));
    std::printf(
        "  resident memory: one loaded image model %.0f MB; six predictions at once, peak %.0f "
        "MB\n",
        get("rss_one_mb"), get("rss_six_mb"));
    std::printf("  machine load average at the end: ");
    std::fflush(stdout);
    // stdout is flushed first so the label comes out before the child's output. cut prints the
    // first three load-average fields.
    std::system("cut -d' ' -f1-3 /proc/loadavg");
    return 0;
}
