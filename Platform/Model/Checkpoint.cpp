// Turning a Hugging Face SigLIP checkpoint folder into the model folder's two packages.

#include "Checkpoint.hpp"

#include <simdjson.h>
#include <fstream>
#include <sstream>

namespace platform::checkpoint {

namespace fs = std::filesystem;

namespace {

// Starts from the defaults of the tower and overrides only what the config's object under key
// gives. A missing or non-object key returns the defaults unchanged. Each integer field that is
// present must lie in 1 to 16777216 (1 << 24), or a ModelError names it, such as "config.json:
// vision_config.patch_size out of range".
Architecture towerConfig(simdjson::dom::element root, const char* key, const std::string& tower) {
    Architecture a = defaultArchitecture(tower);
    simdjson::dom::object c;
    // simdjson's get returns a non-zero error when the key is absent or not an object.
    if (root[key].get_object().get(c)) return a;
    auto num = [&](const char* k, int& out) {
        std::int64_t v;
        // An absent field, or one that is not an integer, leaves the default untouched.
        if (!c[k].get_int64().get(v)) {
            if (v <= 0 || v > (1 << 24))
                throw ModelError(std::string("config.json: ") + key + "." + k + " out of range");
            out = static_cast<int>(v);
        }
    };
    num("hidden_size", a.hiddenSize);
    num("intermediate_size", a.intermediateSize);
    num("num_hidden_layers", a.layers);
    num("num_attention_heads", a.heads);
    num("image_size", a.imageSize);
    num("patch_size", a.patchSize);
    num("num_channels", a.channels);
    num("vocab_size", a.vocabSize);
    num("max_position_embeddings", a.maxPositions);
    // This has to follow the hidden_size read, so that a config giving hidden_size 1152 and no
    // projection_size projects to 1152 rather than the default 768.
    a.projectionSize = a.hiddenSize;
    num("projection_size", a.projectionSize);
    double eps;
    // Epsilon and activation are only overwritten when present with the right JSON type; otherwise
    // they keep whatever Architecture itself starts with.
    if (!c["layer_norm_eps"].get_double().get(eps)) a.layerNormEps = eps;
    std::string_view act;
    if (!c["hidden_act"].get_string().get(act)) a.activation = std::string(act);
    return a;
}

// A required file that is missing or not a regular file throws; an existing target is overwritten.
void copyFile(const fs::path& from, const fs::path& to) {
    if (!fs::is_regular_file(from))
        throw ModelError("the checkpoint has no " + from.filename().string());
    fs::copy_file(from, to, fs::copy_options::overwrite_existing);
}

void writeText(const fs::path& path, const std::string& text) {
    // Truncating means a shorter text leaves no tail from an earlier file.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    out.flush();
    // Checked after the flush so that a failed write surfaces here and not silently at close.
    if (!out) throw ModelError("cannot write " + path.string());
}

}  // namespace

// The values that towerConfig falls back to for any field the checkpoint's config leaves out.
Architecture defaultArchitecture(const std::string& tower) {
    Architecture a;
    a.tower = tower;
    a.hiddenSize = 768;
    a.intermediateSize = 3072;
    a.layers = 12;
    a.heads = 12;
    a.imageSize = 224;
    a.patchSize = 16;
    a.channels = 3;
    a.vocabSize = 32000;
    a.maxPositions = 64;
    return a;
}

std::pair<Architecture, Architecture> readConfig(const fs::path& folder) {
    const fs::path path = folder / "config.json";
    std::ifstream in(path, std::ios::binary);
    // The whole file is read into a padded_string because simdjson's parser needs padding past the
    // end of its input.
    if (!in) throw ModelError("the checkpoint has no config.json (" + path.string() + ")");
    std::stringstream ss;
    ss << in.rdbuf();
    simdjson::dom::parser parser;
    const simdjson::padded_string text(ss.str());
    simdjson::dom::element root;
    if (parser.parse(text).get(root) || !root.is_object())
        throw ModelError("config.json is not a JSON object");
    auto vision = towerConfig(root, "vision_config", "vision");
    auto textArch = towerConfig(root, "text_config", "text");
    return {vision, textArch};
}

Manifest visionManifest(const Architecture& a) {
    Manifest m;
    m.arch = a;
    m.arch.tower = "vision";
    m.input = {"pixel_values", {1, 3, a.imageSize, a.imageSize}, ElementType::Float16};
    m.output = {"vektor", {1, a.hiddenSize}, ElementType::Float32};
    return m;
}

Manifest textManifest(const Architecture& a) {
    Manifest m;
    m.arch = a;
    m.arch.tower = "text";
    if (!m.arch.projectionSize) m.arch.projectionSize = a.hiddenSize;
    m.input = {"input_ids", {1, kTextLength}, ElementType::Int32};
    m.output = {"vektor", {1, m.arch.projectionSize}, ElementType::Float32};
    return m;
}

// Each tensor is read, shape-checked and converted into memory before its package folder is
// touched. A missing or misshaped tensor therefore throws while any earlier package of that tower
// is still in place.
void writePackages(const fs::path& checkpoint, const fs::path& out, safetensors::DType dtype) {
    const auto [va, ta] = readConfig(checkpoint);
    const safetensors::File weights(checkpoint / "model.safetensors");
    fs::create_directories(out);
    for (const Manifest& m : {visionManifest(va), textManifest(ta)}) {
        m.validate(m.arch.tower == "vision" ? "vision_config" : "text_config");
        std::vector<safetensors::OutTensor> tensors;
        std::vector<float> buf;
        for (const auto& spec : tensorSpecs(m.arch))
            for (const auto& src : spec.sources) {
                const auto* t = weights.find(src);
                if (!t) throw ModelError("model.safetensors: the tensor " + src + " is missing");
                if (t->shape != spec.sourceShape)
                    throw ModelError("model.safetensors: the tensor " + src +
                                     " does not have the shape config.json gives");
                // One buffer is reused and only grows to the largest tensor count.
                buf.resize(t->count());
                weights.readFloats(*t, buf.data());
                tensors.push_back({src, dtype, t->shape, safetensors::encodeFloats(buf, dtype)});
            }
        const fs::path pkg =
            out / (m.arch.tower == "vision" ? "goruntu.mlpackage" : "metin.mlpackage");
        // The folder is emptied first so that no file from an earlier conversion survives beside
        // the new weights and manifest.
        fs::remove_all(pkg);
        fs::create_directories(pkg);
        safetensors::write(pkg / m.weights, tensors);
        writeText(pkg / Manifest::kFileName, m.toJson());
    }
}

void writeModelFolder(const fs::path& checkpoint, const fs::path& out, safetensors::DType dtype) {
    writePackages(checkpoint, out, dtype);
    // The three tokenizer files are required; a missing one throws after the packages are already
    // written.
    for (const char* f : {"tokenizer.json", "tokenizer_config.json", "special_tokens_map.json"})
        copyFile(checkpoint / f, out / f);
    // Only the first name present is copied; a checkpoint with none gets no licence file and no
    // error.
    for (const char* f :
         {"LICENSE", "LICENSE.txt", "LICENSE.md", "LICENCE", "licence.txt", "license.txt"})
        if (fs::is_regular_file(checkpoint / f)) {
            copyFile(checkpoint / f, out / "MODEL_LISANSI.txt");
            break;
        }
}

}  // namespace platform::checkpoint
