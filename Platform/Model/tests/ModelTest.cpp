// Compiling, loading and running models: faulty packages and compiled models are refused with
// a message naming the fault and leave nothing behind; a compiled model of another format
// version is refused and marked for compiling again; inputs are checked; predictions are
// bit-identical between thread counts and between concurrent callers in both precisions; the
// bfloat16 image tower agrees with the float32 one.

#include "Platform/Model/Model.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <thread>

#include "Platform/Float16.hpp"
#include "Platform/Model/Checkpoint.hpp"
#include "Platform/Model/Manifest.hpp"
#include "Platform/Model/SafeTensors.hpp"
#include "Platform/Model/testing/TinyModel.hpp"
#include "Platform/Parallel.hpp"
#include "Platform/testing/TempFolder.hpp"

namespace platform {
namespace {

namespace fs = std::filesystem;
using testing::TempFolder;

// Reads the whole file as binary, with the length taken from fs::file_size.
std::string readAll(const fs::path& p) {
    std::string s(static_cast<std::size_t>(fs::file_size(p)), '\0');
    std::ifstream(p, std::ios::binary).read(s.data(), static_cast<std::streamsize>(s.size()));
    return s;
}
// Replaces the file's contents with `s` as raw bytes.
void writeAll(const fs::path& p, const std::string& s) {
    std::ofstream(p, std::ios::binary | std::ios::trunc) << s;
}

// Deterministic pseudo-random pixels in [-1, 1) from a linear congruential step. The top 24 bits
// over 2^24 give [0, 1), which is then scaled to [-1, 1). Equal seeds give equal images.
MultiArray pixels(int n, std::uint32_t seed) {
    MultiArray a({1, 3, n, n}, ElementType::Float32);
    std::uint32_t x = seed;
    for (float& v : a.values<float>()) {
        x = x * 1664525u + 1013904223u;
        v = static_cast<float>(x >> 8) / static_cast<float>(1u << 24) * 2.0f - 1.0f;
    }
    return a;
}

// An int32 input of 64 token ids. The listed ids fill the first positions; the rest keep what
// MultiArray's constructor gives.
MultiArray ids(std::initializer_list<std::int32_t> first) {
    MultiArray a({1, 64}, ElementType::Int32);
    std::copy(first.begin(), first.end(), a.values<std::int32_t>().begin());
    return a;
}

// One prediction with a single named input, returning a copy of the "vektor" output.
std::vector<float> run(const Model& m, const std::string& name, const MultiArray& in,
                       int threads = 1) {
    Features f;
    f.emplace(name, in);
    const auto out = m.predict(f, threads);
    const auto v = out.at("vektor").values<float>();
    return {v.begin(), v.end()};
}

// The precisions an image model can run in on this processor.
std::vector<Precision> precisions() {
    // bfloat16 is listed only when this processor can run it.
    if (Model::bfloat16Available()) return {Precision::float32, Precision::bfloat16};
    return {Precision::float32};
}

const char* precisionName(Precision p) {
    return p == Precision::bfloat16 ? "bfloat16" : "float32";
}

// The default tiny model folder is written once per suite and shared. Each test gets its own empty
// `work_` folder.
class ModelTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // Held by pointer so the folder outlives each test and is removed only in
        // TearDownTestSuite.
        folder_ = new TempFolder;
        testing::writeTinyModelFolder(folder_->path() / "model");
    }
    static void TearDownTestSuite() { delete folder_; }
    static fs::path model() { return folder_->path() / "model"; }

    // A copy of a package that `change` may damage.
    fs::path copyPackage(const std::string& name) {
        // Copies the package recursively into `work_`, so damaging it leaves the shared model
        // intact.
        const fs::path p = work_ / name;
        fs::copy(model() / name, p, fs::copy_options::recursive);
        return p;
    }

    TempFolder work_;
    static TempFolder* folder_;
};
TempFolder* ModelTest::folder_ = nullptr;

TEST_F(ModelTest, CompilesLoadsAndDescribesBothTowers) {
    Model::compile(model() / "goruntu.mlpackage", work_ / "goruntu.mlmodelc");
    Model::compile(model() / "metin.mlpackage", work_ / "metin.mlmodelc");
    const auto vision = Model::load(work_ / "goruntu.mlmodelc");
    const auto text = Model::load(work_ / "metin.mlmodelc");
    EXPECT_EQ(vision->description().tower, "vision");
    EXPECT_EQ(vision->description().inputs.at(0).name, "pixel_values");
    // The default options give a 32×32 image, 64 token positions and output width 32.
    EXPECT_EQ(vision->description().inputs.at(0).shape, (std::vector<std::int64_t>{1, 3, 32, 32}));
    EXPECT_EQ(vision->description().inputs.at(0).type, ElementType::Float16);
    EXPECT_EQ(text->description().inputs.at(0).name, "input_ids");
    EXPECT_EQ(text->description().inputs.at(0).shape, (std::vector<std::int64_t>{1, 64}));
    EXPECT_EQ(text->description().outputs.at(0).name, "vektor");
    EXPECT_EQ(text->description().outputs.at(0).shape, (std::vector<std::int64_t>{1, 32}));

    // Nothing but the compiled models is left in the folder.
    int entries = 0;
    // Exactly two entries: compiling leaves no temporary file or folder beside its targets.
    for (const auto& e : fs::directory_iterator(work_.path())) ++entries, (void)e;
    EXPECT_EQ(entries, 2);

    // Float16 input gives what the same values as float32 give; different images differ.
    const MultiArray p = pixels(32, 7);
    MultiArray half({1, 3, 32, 32}, ElementType::Float16);
    std::vector<float> rounded(p.count());
    // Rounds each pixel to float16 and back, so the float32 array holds exactly the values the
    // float16 one stands for. The two outputs must then match bit for bit.
    for (std::size_t i = 0; i < p.count(); ++i) {
        half.values<std::uint16_t>()[i] = halfBits(p.values<float>()[i]);
        rounded[i] = halfValue(half.values<std::uint16_t>()[i]);
    }
    MultiArray asFloat({1, 3, 32, 32}, ElementType::Float32);
    std::copy(rounded.begin(), rounded.end(), asFloat.values<float>().begin());
    EXPECT_EQ(run(*vision, "pixel_values", half), run(*vision, "pixel_values", asFloat));
    // The one-input predict overload must give the same bits as the Features form.
    const Features direct = vision->predict("pixel_values", half);  // the one-input form, no copy
    const auto d = direct.at("vektor").values<float>();
    EXPECT_EQ(std::vector<float>(d.begin(), d.end()), run(*vision, "pixel_values", half));
    EXPECT_NE(run(*vision, "pixel_values", pixels(32, 8)), run(*vision, "pixel_values", asFloat));
    // Ids 300 and 301, each followed by "<eos>" (id 1), must give different text vectors.
    EXPECT_NE(run(*text, "input_ids", ids({300, 1})), run(*text, "input_ids", ids({301, 1})));
}

// Each case damages a fresh package copy. Compiling must then throw a ModelError whose text holds
// `message`, create no out.mlmodelc, and leave `work_` empty once the copy is removed.
TEST_F(ModelTest, FaultyPackagesFailToCompileNamingTheFault) {
    struct Case {
        const char* what;
        const char* package;
        std::function<void(const fs::path&)> damage;
        const char* message;
    };
    // Replaces the first occurrence of `from` in manifest.json. The ASSERT ends only this lambda
    // when the text is absent, and records the failure.
    auto editManifest = [](std::string from, std::string to) {
        return [from, to](const fs::path& p) {
            std::string m = readAll(p / "manifest.json");
            const auto at = m.find(from);
            ASSERT_NE(at, std::string::npos) << from;
            writeAll(p / "manifest.json", m.replace(at, from.size(), to));
        };
    };
    // Rewrites the weights keeping every tensor's bytes. By default the named tensor is dropped;
    // with `reshape` it is flattened to one dimension; with `toInt` it is relabelled I32.
    auto dropTensor = [](const std::string& name, bool reshape = false, bool toInt = false) {
        return [=](const fs::path& p) {
            safetensors::File f(p / "weights.safetensors");
            std::vector<safetensors::OutTensor> out;
            for (const auto& t : f.tensors()) {
                if (t.name == name && !reshape && !toInt) continue;
                auto bytes = f.bytes(t);
                safetensors::OutTensor o{t.name, t.dtype, t.shape, {bytes.begin(), bytes.end()}};
                if (t.name == name && reshape) o.shape = {static_cast<std::int64_t>(t.count())};
                if (t.name == name && toInt) o.dtype = safetensors::DType::I32;
                out.push_back(std::move(o));
            }
            // Writes to another name and renames it over the original, so the File reading the old
            // weights is never written to.
            safetensors::write(p / "w.tmp", out);
            fs::rename(p / "w.tmp", p / "weights.safetensors");
        };
    };
    // The package keeps q_proj as its own tensor, as the "missing tensor" and "wrong shape" cases
    // expect.
    const std::string q = "vision_model.encoder.layers.1.self_attn.q_proj.weight";
    const Case cases[] = {
        {"no manifest", "goruntu.mlpackage",
         [](const fs::path& p) { fs::remove(p / "manifest.json"); }, "manifest.json is missing"},
        {"manifest not JSON", "goruntu.mlpackage",
         [](const fs::path& p) { writeAll(p / "manifest.json", "{"); }, "not a JSON object"},
        {"future format", "goruntu.mlpackage",
         editManifest("\"formatVersion\": 1", "\"formatVersion\": 2"), "format version 2"},
        {"unknown tower", "goruntu.mlpackage", editManifest("\"vision\"", "\"audio\""),
         "unknown tower kind audio"},
        {"absurd size", "goruntu.mlpackage", editManifest("\"layers\": 2", "\"layers\": 1000000"),
         "out of range"},
        {"other activation", "metin.mlpackage", editManifest("gelu_pytorch_tanh", "relu"),
         "unsupported activation relu"},
        {"patch larger than the image", "goruntu.mlpackage",
         editManifest("\"patchSize\": 8", "\"patchSize\": 40"), "at least one patch"},
        {"input of the wrong size", "goruntu.mlpackage",
         editManifest("[1, 3, 32, 32]", "[1, 3, 64, 64]"), "pixel_values must be"},
        {"weights escape the package", "goruntu.mlpackage",
         editManifest("\"weights.safetensors\"", "\"../x\""), "plain file name"},
        {"no weights file", "metin.mlpackage",
         [](const fs::path& p) { fs::remove(p / "weights.safetensors"); },
         "weights file weights.safetensors is missing"},
        {"missing tensor", "goruntu.mlpackage", dropTensor(q),
         "tensor vision_model.encoder.layers.1.self_attn.q_proj.weight is missing"},
        {"wrong shape", "goruntu.mlpackage", dropTensor(q, true),
         "has the shape [1024], expected [32, 32]"},
        {"integer weights", "goruntu.mlpackage", dropTensor(q, false, true), "has the dtype I32"},
        {"truncated weights", "metin.mlpackage",
         [](const fs::path& p) {
             // Cutting the last 100 bytes leaves the header's byte ranges pointing past the end of
             // the file.
             fs::resize_file(p / "weights.safetensors",
                             fs::file_size(p / "weights.safetensors") - 100);
         },
         "truncated"},
    };
    for (const auto& c : cases) {
        const fs::path p = copyPackage(c.package);
        c.damage(p);
        try {
            Model::compile(p, work_ / "out.mlmodelc");
            ADD_FAILURE() << c.what << ": compiled";
        } catch (const ModelError& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos)
                << c.what << ": " << e.what();
        }
        // A failed compile must not leave a partial target.
        EXPECT_FALSE(fs::exists(work_ / "out.mlmodelc")) << c.what;
        fs::remove_all(p);
        // Any entry left in `work_` after removing the copy fails that case.
        for (const auto& e : fs::directory_iterator(work_.path()))
            ADD_FAILURE() << c.what << ": left " << e.path();
    }
}

// Compile refuses a target that already exists, even an empty folder. compileToTemporary picks its
// own path, which the caller must remove.
TEST_F(ModelTest, CompileNeverReplacesAnExistingTarget) {
    fs::create_directories(work_ / "goruntu.mlmodelc");
    EXPECT_THROW(Model::compile(model() / "goruntu.mlpackage", work_ / "goruntu.mlmodelc"),
                 ModelError);
    const fs::path temp = Model::compileToTemporary(model() / "goruntu.mlpackage");
    EXPECT_NO_THROW(Model::load(temp));
    fs::remove_all(temp);
}

TEST_F(ModelTest, DamagedCompiledModelsAreRefused) {
    Model::compile(model() / "goruntu.mlpackage", work_ / "ok.mlmodelc");
    const std::string good = readAll(work_ / "ok.mlmodelc" / "model.bin");
    struct Case {
        const char* what;
        std::string bytes;
    };
    // A changed first byte breaks the signature.
    std::string badMagic = good;
    badMagic[0] = 'X';
    std::string badOffset = good;
    // Per its comment, byte 47 is in the data-size field; 0x7f makes that size far beyond the
    // file.
    badOffset[47] = '\x7f';  // data size far beyond the file
    const Case cases[] = {
        {"empty", ""},
        {"header only", good.substr(0, 64)},
        {"cut in the weights", good.substr(0, good.size() / 2)},
        {"wrong signature", badMagic},
        {"data past the end", badOffset},
    };
    // Each case overwrites the same model.bin, and loading must throw ModelError.
    for (const auto& c : cases) {
        fs::create_directories(work_ / "bad.mlmodelc");
        writeAll(work_ / "bad.mlmodelc" / "model.bin", c.bytes);
        EXPECT_THROW(Model::load(work_ / "bad.mlmodelc"), ModelError) << c.what;
    }
    // A folder that does not exist is refused the same way.
    EXPECT_THROW(Model::load(work_ / "absent.mlmodelc"), ModelError);
}

// A compiled model of an older format (version 2 stored every weight in float32) is never read as
// the current one: loading refuses it, and its owner learns that it must be compiled again.
TEST_F(ModelTest, CompiledModelsOfAnotherFormatVersionAreRefusedAndMarkedForRecompiling) {
    Model::compile(model() / "goruntu.mlpackage", work_ / "ok.mlmodelc");
    EXPECT_FALSE(Model::needsRecompiling(work_ / "ok.mlmodelc"));
    const std::string good = readAll(work_ / "ok.mlmodelc" / "model.bin");
    for (const char version : {'\x02', '\x04'}) {
        std::string old = good;
        // Byte 8 of model.bin holds the format version. Both an older value (2) and a newer one
        // (4) must be refused.
        old[8] = version;
        fs::create_directories(work_ / "old.mlmodelc");
        writeAll(work_ / "old.mlmodelc" / "model.bin", old);
        EXPECT_TRUE(Model::needsRecompiling(work_ / "old.mlmodelc")) << int(version);
        try {
            Model::load(work_ / "old.mlmodelc");
            ADD_FAILURE() << "an old compiled model was loaded";
        } catch (const ModelError& e) {
            // `version` is a char promoted to int, so the text looked for is "format version 2" or
            // "format version 4".
            EXPECT_NE(std::string(e.what()).find("format version " + std::to_string(version)),
                      std::string::npos)
                << e.what();
        }
    }
    // Damaged or absent models are not taken for old ones: loading reports them.
    std::string badMagic = good;
    badMagic[0] = 'X';
    writeAll(work_ / "old.mlmodelc" / "model.bin", badMagic);
    // A broken signature is not read as an old version, so needsRecompiling stays false. Loading
    // reports it as damage instead.
    EXPECT_FALSE(Model::needsRecompiling(work_ / "old.mlmodelc"));
    EXPECT_FALSE(Model::needsRecompiling(work_ / "absent.mlmodelc"));
}

// The image tower's large products run in bfloat16 where the processor has them, in float32
// when asked or when SAKVEL_FLOAT32=1; the text tower always in float32. The float32 path reads
// the same compiled file (its split weights rejoined exactly, which the reference comparison
// checks) and the bfloat16 vectors stay within cosine 0.999 of the float32 ones, for tower
// widths that are and are not multiples of the GEMM engine's blocks and an image size that
// leaves pixels out.
TEST_F(ModelTest, BfloatProductsAgreeWithFloat32AndAreChosenByProcessorAndSwitch) {
    Model::compile(model() / "metin.mlpackage", work_ / "m.mlmodelc");
    // The text tower stays in float32 even with automatic precision.
    EXPECT_EQ(Model::load(work_ / "m.mlmodelc", Precision::automatic)->precision(),
              Precision::float32);
    struct Case {
        int imageSize, patch, width, heads, mlp;
        float scale;
    };
    // The widths 256, 48 and 96 and the MLP sizes 1024, 200 and 72 vary against block sizes. In
    // 30/14 the image leaves pixels out: G = 30/14 = 2, so rows and columns 28 and 29 are never
    // read. 48/16 uses 3 heads.
    const Case cases[] = {
        {32, 8, 256, 4, 1024, 1.0f}, {30, 14, 48, 4, 200, 2.0f}, {48, 16, 96, 3, 72, 1.5f}};
    for (const auto& c : cases) {
        const std::string what = std::to_string(c.imageSize) + "/" + std::to_string(c.width);
        testing::TinyOptions o;
        o.imageSize = c.imageSize;
        o.patchSize = c.patch;
        o.width = c.width;
        o.heads = c.heads;
        o.mlp = c.mlp;
        o.scale = c.scale;
        // The folder is named by the image size ("m32", "m30", "m48"), which differs for each
        // case.
        const fs::path dir = work_ / ("m" + what.substr(0, 2));
        testing::writeTinyModelFolder(dir, o);
        Model::compile(dir / "goruntu.mlpackage", dir / "g.mlmodelc");
        const auto f32 = Model::load(dir / "g.mlmodelc", Precision::float32);
        EXPECT_EQ(f32->precision(), Precision::float32);
        ::setenv("SAKVEL_FLOAT32", "1", 1);
        const auto forced = Model::load(dir / "g.mlmodelc");
        ::unsetenv("SAKVEL_FLOAT32");
        EXPECT_EQ(forced->precision(), Precision::float32) << what;
        const auto automatic = Model::load(dir / "g.mlmodelc");
        // Without bfloat16, automatic falls back to float32 and asking for bfloat16 throws. The
        // case ends there.
        if (!Model::bfloat16Available()) {
            EXPECT_EQ(automatic->precision(), Precision::float32);
            EXPECT_THROW(Model::load(dir / "g.mlmodelc", Precision::bfloat16), ModelError);
            continue;
        }
        EXPECT_EQ(automatic->precision(), Precision::bfloat16) << what;
        double worst = 1;
        for (std::uint32_t i = 0; i < 8; ++i) {
            const MultiArray p = pixels(c.imageSize, 100 + i);
            const auto a = run(*f32, "pixel_values", p);
            // The bfloat16 model runs on 3 threads, so the comparison also crosses thread counts.
            const auto b = run(*automatic, "pixel_values", p, 3);
            // The forced float32 model must match the explicit one bit for bit. An unequal
            // bfloat16 result shows the bfloat16 products actually ran.
            EXPECT_EQ(run(*forced, "pixel_values", p), a) << what;
            EXPECT_NE(a, b) << what << ": the bfloat16 products did not run";
            worst = std::min(worst, testing::cosine(a, b));
        }
        EXPECT_GE(worst, 0.999) << what;
        // The worst cosine is recorded as a test property for each case.
        RecordProperty("worst_cosine_" + what, std::to_string(worst));
    }
    // The skip is reported only after every float32 check has run.
    if (!Model::bfloat16Available())
        GTEST_SKIP() << "this processor has no bfloat16 products: only float32 was checked";
}

TEST_F(ModelTest, InputsAreChecked) {
    Model::compile(model() / "goruntu.mlpackage", work_ / "g.mlmodelc");
    Model::compile(model() / "metin.mlpackage", work_ / "m.mlmodelc");
    const auto vision = Model::load(work_ / "g.mlmodelc");
    const auto text = Model::load(work_ / "m.mlmodelc");
    // Predicts with one input and expects a ModelError whose text contains `message`.
    auto fails = [](const Model& m, const std::string& name, MultiArray a,
                    const std::string& message) {
        Features f;
        f.emplace(name, std::move(a));
        try {
            m.predict(f);
            ADD_FAILURE() << message << ": accepted";
        } catch (const ModelError& e) {
            EXPECT_NE(std::string(e.what()).find(message), std::string::npos) << e.what();
        }
    };
    // The input is named "image" instead of "pixel_values".
    fails(*vision, "image", pixels(32, 1), "pixel_values is missing");
    EXPECT_THROW(vision->predict("image", pixels(32, 1)), ModelError);
    // A 16×16 image against the compiled 32×32 input.
    fails(*vision, "pixel_values", pixels(16, 1), "has the shape [1, 3, 16, 16]");
    fails(*vision, "pixel_values", MultiArray({1, 3, 32, 32}, ElementType::Int32),
          "float16 or float32");
    // The text tower takes only int32 ids.
    fails(*text, "input_ids", MultiArray({1, 64}, ElementType::Float32), "int32");
    // The vocabulary size itself is the first id out of range.
    fails(*text, "input_ids", ids({5, testing::tinyVocabularySize()}), "outside the vocabulary");
    fails(*text, "input_ids", ids({-1}), "outside the vocabulary");
}

// A prediction gives the same bits alone, with helpers and under a busy pool: the tower is wide
// enough that every product, the attention and the MLP are split into several pieces.
TEST_F(ModelTest, PredictionsAreBitIdenticalOnAnyNumberOfThreadsAndUnderLoad) {
    // Width 256 and MLP 1024 make the products, attention and MLP large enough to be split across
    // threads.
    testing::TinyOptions o;
    o.width = 256;
    o.mlp = 1024;
    o.heads = 4;
    testing::writeTinyModelFolder(work_ / "wide", o);
    Model::compile(work_ / "wide" / "goruntu.mlpackage", work_ / "g.mlmodelc");
    Model::compile(work_ / "wide" / "metin.mlpackage", work_ / "m.mlmodelc");
    // Loaded once outside the loop, since the text tower runs in float32 in every precision.
    const auto text = Model::load(work_ / "m.mlmodelc");
    for (const Precision precision : precisions()) {
        SCOPED_TRACE(precisionName(precision));
        const auto vision = Model::load(work_ / "g.mlmodelc", precision);
        ASSERT_EQ(vision->precision(), precision);
        std::vector<std::vector<float>> expected;
        for (std::uint32_t i = 0; i < 6; ++i)
            expected.push_back(run(*vision, "pixel_values", pixels(32, i)));
        const auto textExpected = run(*text, "input_ids", ids({300, 301, 1}));

        // 2, 3 and 4 threads and the pool's full count must all reproduce the one-thread bits.
        for (int threads : {2, 3, 4, parallel::threads()}) {
            EXPECT_EQ(run(*vision, "pixel_values", pixels(32, 0), threads), expected[0])
                << threads << " threads";
            EXPECT_EQ(run(*text, "input_ids", ids({300, 301, 1}), threads), textExpected)
                << threads << " threads";
        }

        // Six callers at once, each allowed every helper, plus text queries: the helpers join
        // whichever loop they find, so each prediction runs on a varying number of threads.
        std::vector<std::thread> workers;
        // One counter for each caller, six vision callers and one text caller. Each counter is
        // written only by its own thread, and read after every join.
        std::vector<int> mismatches(7, 0);
        for (int w = 0; w < 6; ++w)
            workers.emplace_back([&, w] {
                for (int r = 0; r < 5; ++r) {
                    // Shifting by `w` makes the callers run different images at the same moment.
                    // Odd rounds use every helper, even rounds one thread.
                    const int i = (w + r) % 6;
                    const int threads = r % 2 ? parallel::threads() : 1;
                    if (run(*vision, "pixel_values", pixels(32, static_cast<std::uint32_t>(i)),
                            threads) != expected[static_cast<std::size_t>(i)])
                        ++mismatches[static_cast<std::size_t>(w)];
                }
            });
        // The seventh caller sends text queries while the vision callers run.
        workers.emplace_back([&] {
            for (int r = 0; r < 10; ++r)
                if (run(*text, "input_ids", ids({300, 301, 1}), parallel::threads()) !=
                    textExpected)
                    ++mismatches[6];
        });
        // All callers are joined before the counts are read.
        for (auto& t : workers) t.join();
        for (int w = 0; w < 7; ++w)
            EXPECT_EQ(mismatches[static_cast<std::size_t>(w)], 0) << "caller " << w;
    }
}

}  // namespace
}  // namespace platform
