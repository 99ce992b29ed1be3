// Compiling, loading and running models.
//
// Compiled form: a folder "<name>.mlmodelc" holding one file, model.bin:
//   bytes 0-7    "SKVLMDLC"
//   8-11         format version (3), little-endian
//   16-23, 24-31 offset and size of a JSON text {"manifest": ..., "tensors": [...]}
//   32-39, 40-47 offset and size of the data area (4096-aligned)
//   data         tensors in the runtime's layout, each 64-byte aligned; the JSON gives each
//                tensor's name, offset in the data area and number of values, and marks the
//                split ones.
// The runtime's layout: every linear weight transposed to [in, out] (the GEMM engine multiplies
// that layout fastest, notably for the text tower's 64 rows), each attention layer's q, k and v
// projections side by side in one qkv_proj tensor (one product instead of three), and the patch
// convolution's weight as a [3 * patch * patch, width] matrix.
// Tensors are float32, except the image tower's linear weights, which are split ("split": true):
// first the upper halves of their float32 bits rounded to nearest (ties away from zero), which
// are the weights in bfloat16, then the lower halves as they were. The bfloat16 products read the
// first part in place; the float32 products get the exact float32 weights back at load. A split
// tensor takes the bytes a float32 one would, so the file is no larger than in float32.
// Version 2 stored every tensor in float32; a model of another version is refused at load and
// recompiled by its owner (Model::needsRecompiling).

#include "Platform/Model/Model.hpp"

#include <fcntl.h>
#include <omp.h>
#include <stdlib.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <simdjson.h>
#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <optional>
#include <unordered_map>

#include "Platform/Model/Kernels.hpp"
#include "Platform/Model/Manifest.hpp"
#include "Platform/Model/SafeTensors.hpp"
#include "Platform/Model/Towers.hpp"
#include "Platform/Parallel.hpp"

namespace platform {

namespace fs = std::filesystem;

namespace {

constexpr char kMagic[8] = {'S', 'K', 'V', 'L', 'M', 'D', 'L', 'C'};
constexpr std::uint32_t kCompiledVersion = 3;
constexpr const char* kCompiledFile = "model.bin";

std::string shapeText(const std::vector<std::int64_t>& s) {
    std::string t = "[";
    for (std::size_t i = 0; i < s.size(); ++i) t += (i ? ", " : "") + std::to_string(s[i]);
    return t + "]";
}

void putU64(std::byte* p, std::uint64_t v) {
    for (int i = 0; i < 8; ++i) p[i] = static_cast<std::byte>((v >> (8 * i)) & 0xff);
}
std::uint64_t getU64(const std::byte* p) {
    std::uint64_t v = 0;
    for (int i = 7; i >= 0; --i) v = (v << 8) | static_cast<std::uint8_t>(p[i]);
    return v;
}

// Image tower weights stored split (see the top of this file): the linear weights.
bool splitTensor(const Manifest& m, const TensorSpec& s) {
    return m.arch.tower == "vision" && s.transpose;
}

// The split of one float32: its bfloat16 (upper half rounded to nearest, ties away from zero)
// and its lower half unchanged.
std::uint16_t upperHalf(std::uint32_t bits) {
    return static_cast<std::uint16_t>((bits + 0x8000u) >> 16);
}
// The float32 bits again: the upper half was rounded up exactly when the lower half is at least
// 0x8000.
std::uint32_t joinHalves(std::uint16_t upper, std::uint16_t lower) {
    const std::uint32_t u = static_cast<std::uint32_t>(upper) - (lower >> 15);
    return (u << 16) | lower;
}

// A failed write of the compiled model, with the file system's error number when there
// is one (a full or read-only disk).
[[noreturn]] void cannotWrite(const fs::path& path, int code) {
    throw ModelError("cannot write " + path.string() +
                         (code != 0 ? ": " + std::string(std::strerror(code)) : ""),
                     code);
}

// Checks the package and writes folder/model.bin.
void writeCompiled(const fs::path& package, const fs::path& folder) {
    const Manifest m = Manifest::read(package);
    const std::string where = package.filename().string();
    if (!fs::is_regular_file(package / m.weights))
        throw ModelError(where + ": the weights file " + m.weights + " is missing");
    const safetensors::File weights(package / m.weights);
    const auto specs = tensorSpecs(m.arch);

    // Check everything before writing anything.
    std::string table = "[";
    std::uint64_t offset = 0;
    for (const auto& s : specs) {
        for (const auto& src : s.sources) {
            const auto* t = weights.find(src);
            if (!t) throw ModelError(where + ": the tensor " + src + " is missing");
            if (t->shape != s.sourceShape)
                throw ModelError(where + ": the tensor " + src + " has the shape " +
                                 shapeText(t->shape) + ", expected " + shapeText(s.sourceShape));
            if (t->dtype != safetensors::DType::F32 && t->dtype != safetensors::DType::F16 &&
                t->dtype != safetensors::DType::BF16)
                throw ModelError(where + ": the tensor " + src + " has the dtype " +
                                 safetensors::dtypeName(t->dtype) + "; F32, F16 or BF16 is needed");
        }
        std::uint64_t count = 1;
        for (auto d : s.shape) count *= static_cast<std::uint64_t>(d);
        table += std::string(table.size() > 1 ? "," : "") + "{\"name\":\"" + s.name +
                 "\",\"offset\":" + std::to_string(offset) + ",\"count\":" + std::to_string(count) +
                 (splitTensor(m, s) ? ",\"split\":true" : "") + "}";
        offset += (count * 4 + 63) / 64 * 64;
    }
    table += "]";
    const std::string json = "{\"manifest\":" + m.toJson() + ",\"tensors\":" + table + "}";
    const std::uint64_t jsonOffset = 64;
    const std::uint64_t dataOffset = (jsonOffset + json.size() + 4095) / 4096 * 4096;

    const fs::path path = folder / kCompiledFile;
    errno = 0;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) cannotWrite(path, errno);
    // Each write is checked at once, while errno still holds the file system's answer.
    const auto put = [&](const void* data, std::size_t size) {
        errno = 0;
        out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
        if (!out) cannotWrite(path, errno);
    };
    std::array<std::byte, 64> head{};
    std::memcpy(head.data(), kMagic, 8);
    head[8] = static_cast<std::byte>(kCompiledVersion);
    putU64(head.data() + 16, jsonOffset);
    putU64(head.data() + 24, json.size());
    putU64(head.data() + 32, dataOffset);
    putU64(head.data() + 40, offset);
    put(head.data(), head.size());
    put(json.data(), json.size());
    const std::string padding(dataOffset - jsonOffset - json.size(), '\0');
    put(padding.data(), padding.size());
    std::vector<float> buf;
    for (const auto& s : specs) {
        std::vector<const safetensors::TensorInfo*> parts;
        std::size_t count = 0;
        for (const auto& src : s.sources) {
            const auto* t = weights.find(src);
            if (!t) throw ModelError(where + ": the tensor " + src + " is missing");
            parts.push_back(t);
            count += t->count();
        }
        buf.assign((count + 15) / 16 * 16, 0.0f);
        std::size_t at = 0;
        for (const auto* t : parts) {
            weights.readFloats(*t, buf.data() + at);
            at += t->count();
        }
        if (s.transpose) {
            const std::size_t rows = static_cast<std::size_t>(s.shape[1]),
                              cols = static_cast<std::size_t>(s.shape[0]);
            std::vector<float> t(buf.size(), 0.0f);
            for (std::size_t r0 = 0; r0 < rows; r0 += 64)
                for (std::size_t c0 = 0; c0 < cols; c0 += 64)
                    for (std::size_t r = r0; r < std::min(rows, r0 + 64); ++r)
                        for (std::size_t c = c0; c < std::min(cols, c0 + 64); ++c)
                            t[c * rows + r] = buf[r * cols + c];
            buf.swap(t);
        }
        if (splitTensor(m, s)) {
            // Upper halves of all values, then lower halves; as many bytes as in float32.
            std::vector<std::uint16_t> halves(buf.size() * 2, 0);
            for (std::size_t i = 0; i < count; ++i) {
                std::uint32_t bits;
                std::memcpy(&bits, &buf[i], 4);
                halves[i] = upperHalf(bits);
                halves[count + i] = static_cast<std::uint16_t>(bits & 0xffffu);
            }
            put(halves.data(), halves.size() * 2);
        } else {
            put(buf.data(), buf.size() * 4);
        }
    }
    errno = 0;
    out.close();
    if (!out) cannotWrite(path, errno);
}

// Removes a half-written folder when compiling fails.
struct RemoveOnFailure {
    fs::path path;
    bool keep = false;
    ~RemoveOnFailure() {
        if (!keep) {
            std::error_code ec;
            fs::remove_all(path, ec);
        }
    }
};

// Sets the calling thread's OpenMP thread count, which the GEMM engine follows, for one call.
struct ThreadCount {
    int old;
    explicit ThreadCount(int n) : old(omp_get_max_threads()) { omp_set_num_threads(n); }
    ~ThreadCount() { omp_set_num_threads(old); }
};

}  // namespace

// ---- Scratch ----

namespace {
// The scratch of predictions that do not bring their own: one per thread, kept for its life.
Scratch& threadScratch() {
    thread_local Scratch scratch;
    return scratch;
}
}  // namespace

Scratch::~Scratch() {
    if (data_) ::munmap(data_, mappedBytes_);
}

float* Scratch::reserve(std::size_t floats) {
    if (floats <= capacity_ && data_) return data_;
    if (data_) ::munmap(data_, mappedBytes_);
    data_ = nullptr;
    capacity_ = 0;
    const std::size_t huge = std::size_t{2} << 20;
    const std::size_t bytes =
        (std::max<std::size_t>(floats, 16) * sizeof(float) + huge - 1) / huge * huge;
    void* p = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) throw std::bad_alloc();
    ::madvise(p, bytes, MADV_HUGEPAGE);  // fewer page faults where the kernel allows it
    data_ = static_cast<float*>(p);
    mappedBytes_ = bytes;
    capacity_ = bytes / sizeof(float);
    return data_;
}

// ---- Model ----

struct Model::Impl {
    const std::byte* map = nullptr;
    std::size_t mapSize = 0;
    Manifest manifest;
    ModelDescription description;
    struct Tensor {
        const std::byte* data;
        std::uint64_t count;
        bool split;
        const float* joined = nullptr;  // a split tensor's float32 values, when rejoined
    };
    std::unordered_map<std::string, Tensor> tensors;
    std::optional<towers::Vision> vision;
    std::optional<towers::Text> text;
    Precision precision = Precision::float32;
    float* joined = nullptr;  // the float32 values of the split tensors, for float32 products
    std::size_t joinedBytes = 0;

    ~Impl() {
        if (map) ::munmap(const_cast<std::byte*>(map), mapSize);
        if (joined) ::munmap(joined, joinedBytes);
    }
    // Rejoins every split tensor into float32 (for float32 products).
    void joinSplitTensors();
    Features run(const MultiArray& input, Scratch& scratch, int threads) const;
};

Model::Model(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Model::~Model() = default;

const ModelDescription& Model::description() const noexcept {
    return impl_->description;
}

void Model::compile(const fs::path& package, const fs::path& target) {
    if (fs::exists(fs::symlink_status(target)))
        throw ModelError("cannot compile to " + target.string() + ": something exists there");
    static std::atomic<unsigned> counter{0};
    const fs::path temp =
        target.parent_path() / ("." + target.filename().string() + ".derleniyor-" +
                                std::to_string(::getpid()) + "-" + std::to_string(counter++));
    fs::create_directory(temp);
    RemoveOnFailure guard{temp};
    writeCompiled(package, temp);
    fs::rename(temp, target);
    guard.keep = true;
}

namespace {
bool makeTemporaryFolder(const fs::path& in, std::string& folder) {
    folder = (in / ".sakvel-derleme-XXXXXX").string();
    return ::mkdtemp(folder.data()) != nullptr;
}
}  // namespace

fs::path Model::compileToTemporary(const fs::path& package, const fs::path& near) {
    std::string folder;
    // Where `near` is not writable, the system's temporary folder serves.
    if (!(!near.empty() && makeTemporaryFolder(near, folder)) &&
        !makeTemporaryFolder(fs::temp_directory_path(), folder))
        throw ModelError(std::string("cannot make a temporary folder: ") + std::strerror(errno));
    RemoveOnFailure guard{folder};
    writeCompiled(package, folder);
    guard.keep = true;
    return folder;
}

void Model::Impl::joinSplitTensors() {
    std::vector<Tensor*> split;
    std::size_t floats = 0;
    for (auto& [name, t] : tensors)
        if (t.split) {
            split.push_back(&t);
            floats += (t.count + 15) / 16 * 16;
        }
    if (split.empty()) return;
    joinedBytes = floats * sizeof(float);
    void* p =
        ::mmap(nullptr, joinedBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) throw ModelError("not enough memory for the model's float32 weights");
    joined = static_cast<float*>(p);
    float* at = joined;
    for (Tensor* t : split) {
        t->joined = at;
        at += (t->count + 15) / 16 * 16;
    }
    // Values are independent: pieces of 1 M values over the compute pool.
    constexpr std::size_t kPiece = std::size_t{1} << 20;
    for (Tensor* t : split) {
        const auto* upper = reinterpret_cast<const std::uint16_t*>(t->data);
        const std::uint16_t* lower = upper + t->count;
        float* out = const_cast<float*>(t->joined);
        const std::size_t n = t->count;
        parallel::forEach(static_cast<int>((n + kPiece - 1) / kPiece), [&](int i) {
            const std::size_t a = static_cast<std::size_t>(i) * kPiece, b = std::min(n, a + kPiece);
            for (std::size_t k = a; k < b; ++k) {
                const std::uint32_t bits = joinHalves(upper[k], lower[k]);
                std::memcpy(out + k, &bits, 4);
            }
        });
        // The file's pages of this tensor are not read again: let them go from this process.
        const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
        const auto from = (reinterpret_cast<std::uintptr_t>(t->data) + page - 1) / page * page;
        const auto to = (reinterpret_cast<std::uintptr_t>(t->data) + n * 4) / page * page;
        if (to > from)
            ::madvise(reinterpret_cast<void*>(from), static_cast<std::size_t>(to - from),
                      MADV_DONTNEED);
    }
}

bool Model::bfloat16Available() {
    return kernels::bfloat16Products();
}

bool Model::needsRecompiling(const fs::path& compiled) {
    std::ifstream in(compiled / kCompiledFile, std::ios::binary);
    char head[12] = {};
    if (!in.read(head, sizeof head)) return false;
    return std::memcmp(head, kMagic, 8) == 0 &&
           static_cast<std::uint8_t>(head[8]) != kCompiledVersion;
}

Precision Model::precision() const noexcept {
    return impl_->precision;
}

std::shared_ptr<const Model> Model::load(const fs::path& compiled, Precision wanted) {
    const fs::path path = compiled / kCompiledFile;
    const std::string where = compiled.filename().string();
    auto impl = std::make_unique<Impl>();
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        throw ModelError(where + ": no compiled model (" + path.string() + " cannot be opened)");
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < 64) {
        ::close(fd);
        throw ModelError(where + ": the compiled model is damaged (too short)");
    }
    impl->mapSize = static_cast<std::size_t>(st.st_size);
    void* p = ::mmap(nullptr, impl->mapSize, PROT_READ, MAP_SHARED, fd, 0);
    ::close(fd);
    if (p == MAP_FAILED) throw ModelError(where + ": cannot map the compiled model");
    impl->map = static_cast<const std::byte*>(p);
    const std::byte* m = impl->map;
    const std::size_t size = impl->mapSize;
    auto damaged = [&](const std::string& what) {
        return ModelError(where + ": the compiled model is damaged (" + what + ")");
    };
    if (std::memcmp(m, kMagic, 8) != 0) throw damaged("wrong signature");
    if (static_cast<std::uint8_t>(m[8]) != kCompiledVersion)
        throw ModelError(where + ": the compiled model has the format version " +
                         std::to_string(static_cast<std::uint8_t>(m[8])) + "; this version reads " +
                         std::to_string(kCompiledVersion) + " (compile it again)");
    const std::uint64_t jo = getU64(m + 16), js = getU64(m + 24), dOff = getU64(m + 32),
                        ds = getU64(m + 40);
    if (jo > size || js > size - jo || dOff > size || ds > size - dOff || dOff % 64 != 0)
        throw damaged("truncated");

    simdjson::dom::parser parser;
    simdjson::padded_string text(reinterpret_cast<const char*>(m + jo),
                                 static_cast<std::size_t>(js));
    simdjson::dom::element root, man;
    simdjson::dom::array list;
    if (parser.parse(text).get(root) || root["manifest"].get(man) ||
        root["tensors"].get_array().get(list))
        throw damaged("bad table of contents");
    impl->manifest = Manifest::parse(simdjson::minify(man), where);
    for (auto e : list) {
        std::string_view name;
        std::uint64_t off = 0, count = 0;
        bool split = false;
        if (e["name"].get_string().get(name) || e["offset"].get_uint64().get(off) ||
            e["count"].get_uint64().get(count) || off % 64 != 0 || off > ds ||
            count > (ds - off) / 4)
            throw damaged("bad tensor entry");
        if (e["split"].error() != simdjson::NO_SUCH_FIELD && e["split"].get_bool().get(split))
            throw damaged("bad tensor entry");
        impl->tensors[std::string(name)] = {m + dOff + off, count, split};
    }
    for (const auto& s : tensorSpecs(impl->manifest.arch)) {
        std::uint64_t want = 1;
        for (auto d : s.shape) want *= static_cast<std::uint64_t>(d);
        const auto it = impl->tensors.find(s.name);
        if (it == impl->tensors.end()) throw damaged("tensor " + s.name + " is missing");
        if (it->second.count != want) throw damaged("tensor " + s.name + " has the wrong size");
        if (it->second.split != splitTensor(impl->manifest, s))
            throw damaged("tensor " + s.name + " has the wrong kind");
    }
    const Manifest& mf = impl->manifest;
    // The image tower's large products in bfloat16 where the processor has them, unless
    // SAKVEL_FLOAT32=1 or the caller asks for float32; the text tower always in float32.
    const char* forced = std::getenv("SAKVEL_FLOAT32");
    const bool bfloat16 = mf.arch.tower == "vision" && (wanted == Precision::bfloat16 ||
                                                        (wanted == Precision::automatic &&
                                                         !(forced && std::string(forced) == "1") &&
                                                         kernels::bfloat16Products()));
    if (bfloat16 && !kernels::bfloat16Products())
        throw ModelError(where + ": this processor has no bfloat16 products");
    impl->precision = bfloat16 ? Precision::bfloat16 : Precision::float32;
    if (!bfloat16) impl->joinSplitTensors();
    const auto& tensors = impl->tensors;
    const towers::Lookup lookup = [&tensors](const std::string& n) {
        const Impl::Tensor& t = tensors.at(n);
        return t.split ? t.joined : reinterpret_cast<const float*>(t.data);
    };
    const towers::HalfLookup half = [&tensors](const std::string& n) -> const std::uint16_t* {
        const Impl::Tensor& t = tensors.at(n);
        return t.split && !t.joined ? reinterpret_cast<const std::uint16_t*>(t.data) : nullptr;
    };
    if (mf.arch.tower == "vision")
        impl->vision.emplace(mf.arch, lookup, half);
    else
        impl->text.emplace(mf.arch, static_cast<int>(mf.input.shape[1]), lookup);
    impl->description = {mf.arch.tower, {mf.input}, {mf.output}};
    return std::shared_ptr<const Model>(new Model(std::move(impl)));
}

std::size_t Model::scratchFloats(int threads) const noexcept {
    return impl_->vision ? impl_->vision->scratchFloats(threads)
                         : impl_->text->scratchFloats(threads);
}

double Model::flops() const noexcept {
    return impl_->vision ? impl_->vision->flops() : impl_->text->flops();
}

Features Model::predict(const Features& inputs, Scratch& scratch, int threads) const {
    const auto it = inputs.find(impl_->manifest.input.name);
    if (it == inputs.end())
        throw ModelError("the input feature " + impl_->manifest.input.name + " is missing");
    return impl_->run(it->second, scratch, threads);
}

Features Model::predict(const std::string& name, const MultiArray& input, int threads) const {
    if (name != impl_->manifest.input.name)
        throw ModelError("the input feature " + impl_->manifest.input.name + " is missing");
    return impl_->run(input, threadScratch(), threads);
}

Features Model::Impl::run(const MultiArray& in, Scratch& scratch, int threads) const {
    const Manifest& mf = manifest;
    if (in.shape() != mf.input.shape)
        throw ModelError("the input feature " + mf.input.name + " has the shape " +
                         shapeText(in.shape()) + ", expected " + shapeText(mf.input.shape));
    threads = std::max(threads, 1);
    ThreadCount tc(1);  // the GEMM engine runs single-threaded inside our own parallel loops
    float* s =
        scratch.reserve(vision ? vision->scratchFloats(threads) : text->scratchFloats(threads));
    MultiArray out(mf.output.shape, ElementType::Float32);
    float* o = out.values<float>().data();
    if (vision) {
        if (in.type() == ElementType::Int32)
            throw ModelError("the input feature " + mf.input.name +
                             " must hold float16 or float32 values");
        vision->forward(in.data(), in.type() == ElementType::Float16, s, threads, o);
    } else {
        if (in.type() != ElementType::Int32)
            throw ModelError("the input feature " + mf.input.name + " must hold int32 values");
        text->forward(in.values<std::int32_t>().data(), s, threads, o);
    }
    Features result;
    result.emplace(mf.output.name, std::move(out));
    return result;
}

Features Model::predict(const Features& inputs, int threads) const {
    return predict(inputs, threadScratch(), threads);
}

}  // namespace platform
