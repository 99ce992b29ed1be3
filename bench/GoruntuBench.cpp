// Image loading speed and memory on a 24-megapixel camera JPEG (6000 x 4000, EXIF
// orientation 6) turned into an upright picture of 1024 pixels:
//   - Goruntu::ac against a full decode followed by a resize (same library, same
//     filter, same single worker), photos per second on one core;
//   - ac followed by girdi at n = 224 and n = 384, photos per second on one core;
//   - the peak resident memory one call adds, for ac and for the full decode, each
//     measured in a fresh child process.
// The ratios are printed at the end. The decoding runs in this process, so that its own
// speed and memory are what is measured; what the worker processes that the application
// decodes in add is measured by tarayici_bench.
//
//   cmake --build build --target goruntu_bench && build/bin/goruntu_bench
// The fixture goes to the temporary folder ($TMPDIR or /tmp).

#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vips/vips8>

#include "Platform/Image/ImageWorkers.hpp"
#include "SakvelCore/Goruntu.hpp"
#include "bench/Olcum.hpp"

namespace {

namespace fs = std::filesystem;
using vips::VImage;

std::string& fixturePath() {
    static std::string path;
    return path;
}

// A photo-like 6000 x 4000 picture: smooth colour waves with blurred grain.
void makeFixture(const std::string& path) {
    if (VIPS_INIT("goruntu_bench") != 0) std::exit(1);
    const int w = 6000, h = 4000;
    auto channel = [&](double hf, double vf, int seed) {
        VImage waves = VImage::sines(w, h, VImage::option()->set("hfreq", hf)->set("vfreq", vf));
        VImage grain =
            VImage::gaussnoise(w, h, VImage::option()->set("sigma", 25.0)->set("seed", seed))
                .gaussblur(1.0);
        return (waves * 80 + 128 + grain).cast(VIPS_FORMAT_UCHAR);
    };
    VImage picture = channel(5, 3, 1).bandjoin({channel(7, 2, 2), channel(3, 6, 3)});
    picture = picture.copy(VImage::option()->set("interpretation", VIPS_INTERPRETATION_sRGB));
    picture.set(VIPS_META_ORIENTATION, 6);
    picture.jpegsave(path.c_str(), VImage::option()->set("Q", 90));
}

// The plain way: decode every pixel, then resize and turn upright.
void fullDecodeAndResize(const std::string& path) {
    VImage full = VImage::new_from_file(path.c_str()).copy_memory();
    const double scale = 1024.0 / std::max(full.width(), full.height());
    VImage small = full.resize(scale, VImage::option()->set("kernel", VIPS_KERNEL_LANCZOS3))
                       .autorot()
                       .copy_memory();
    benchmark::DoNotOptimize(small.width());
}

void BM_Ac(benchmark::State& state) {
    for (auto _ : state) {
        platform::Image image = sakvel::Goruntu::ac(fixturePath());
        benchmark::DoNotOptimize(image.pixels.data());
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_TamCozVeKucult(benchmark::State& state) {
    for (auto _ : state) fullDecodeAndResize(fixturePath());
    state.SetItemsProcessed(state.iterations());
}

void BM_AcGirdi(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    for (auto _ : state) {
        platform::MultiArray tensor = sakvel::Goruntu::girdi(sakvel::Goruntu::ac(fixturePath()), n);
        benchmark::DoNotOptimize(tensor.data());
    }
    state.SetItemsProcessed(state.iterations());
}

// Wall time: the image library does its work on its own worker thread (one at a time).
BENCHMARK(BM_Ac)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(40);
BENCHMARK(BM_TamCozVeKucult)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);
BENCHMARK(BM_AcGirdi)
    ->Arg(224)
    ->Arg(384)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(40);

// Runs `work` once in a child process that has started the image library, and
// returns how many kilobytes the peak resident size grew during it.
template <class F>
long peakGrowthKb(F work) {
    return sakvel::olcum::cocuktaOlc([&]() -> long {
        if (VIPS_INIT("goruntu_bench") != 0) return -1;
        // Start everything up with a tiny call so only the big one is measured.
        try {
            sakvel::Goruntu::ac("/nonexistent");
        } catch (...) {
        }
        const long before = sakvel::olcum::durumKiB("VmHWM");
        work();
        return sakvel::olcum::durumKiB("VmHWM") - before;
    });
}

class OranRaporu : public benchmark::ConsoleReporter {
public:
    OranRaporu() : ConsoleReporter(::isatty(STDOUT_FILENO) ? OO_Defaults : OO_Tabular) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs) {
            if (r.error_occurred || r.run_type != Run::RT_Iteration) continue;
            const auto it = r.counters.find("items_per_second");
            if (it != r.counters.end())
                hiz[r.run_name.function_name +
                    (r.run_name.args.empty() ? "" : "/" + r.run_name.args)] = it->second.value;
        }
    }
    std::map<std::string, double> hiz;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    platform::setImageWorkers({.executable = {}});

    // Everything that touches the image library before the measurements runs in
    // child processes, so that forking stays safe.
    std::string dir = (fs::temp_directory_path() / "sakvel-goruntu-bench-XXXXXX").string();
    if (!::mkdtemp(dir.data())) return 1;
    fixturePath() = dir + "/24mp.jpg";
    if (const pid_t pid = ::fork(); pid == 0) {
        makeFixture(fixturePath());
        ::_exit(0);
    } else {
        int status = 0;
        ::waitpid(pid, &status, 0);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return 1;
    }
    const long acKb =
        peakGrowthKb([] { benchmark::DoNotOptimize(sakvel::Goruntu::ac(fixturePath())); });
    const long tamKb = peakGrowthKb([] { fullDecodeAndResize(fixturePath()); });

    OranRaporu rapor;
    benchmark::RunSpecifiedBenchmarks(&rapor);
    benchmark::Shutdown();
    fs::remove_all(dir);

    auto hiz = [&](const char* ad) { return rapor.hiz.count(ad) ? rapor.hiz[ad] : 0.0; };
    const double ac = hiz("BM_Ac"), tam = hiz("BM_TamCozVeKucult");
    std::printf("\n6000 x 4000 JPEG (Q90, orientation 6) to 683 x 1024 upright, one core\n");
    if (ac > 0 && tam > 0)
        std::printf("%-48s %7.2f photos/s vs %7.2f photos/s  ratio %.2f\n",
                    "ac / full decode + resize", ac, tam, ac / tam);
    for (const char* ad : {"BM_AcGirdi/224", "BM_AcGirdi/384"})
        if (hiz(ad) > 0 && ac > 0)
            std::printf("%-48s %7.2f photos/s vs %7.2f photos/s  ratio %.2f\n",
                        (std::string(ad + 3) + " / ac alone").c_str(), hiz(ad), ac, hiz(ad) / ac);
    std::printf("%-48s %7.1f MB vs %7.1f MB  ratio %.2f\n", "peak memory of one ac / full decode",
                acKb / 1024.0, tamKb / 1024.0,
                tamKb > 0 ? static_cast<double>(acKb) / static_cast<double>(tamKb) : 0.0);
    return 0;
}
