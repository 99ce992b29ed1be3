// Manifest reading, writing and checking, and the weight tensors of each tower kind with the
// checkpoint tensor names they come from.

#include "Manifest.hpp"

#include <simdjson.h>
#include <fstream>
#include <sstream>

namespace platform {

namespace {

// Every check below ends here: the message is `where`, a colon and the fault, thrown as
// ModelError, so no caller sees a half-filled Manifest.
[[noreturn]] void fail(const std::string& where, const std::string& what) {
    throw ModelError(where + ": " + what);
}

// Formats a shape for messages, e.g. {1, 3, 224, 224} becomes "[1, 3, 224, 224]".
std::string shapeText(const std::vector<std::int64_t>& s) {
    std::string t = "[";
    for (std::size_t i = 0; i < s.size(); ++i) t += (i ? ", " : "") + std::to_string(s[i]);
    return t + "]";
}

// Only these three names are accepted. Any other name throws through fail, which never returns, so
// nothing is needed after it.
ElementType elementType(std::string_view name, const std::string& where) {
    if (name == "float16") return ElementType::Float16;
    if (name == "float32") return ElementType::Float32;
    if (name == "int32") return ElementType::Int32;
    fail(where, "unknown element type " + std::string(name));
}

// A feature needs all three fields with the right JSON types, and a wrongly typed field counts as
// missing. An empty shape array passes here and is left for validate to judge against the tower's
// expected shape.
FeatureDescription feature(simdjson::dom::element e, const std::string& where) {
    FeatureDescription f;
    std::string_view name, type;
    simdjson::dom::array shape;
    if (e["name"].get_string().get(name) || e["type"].get_string().get(type) ||
        e["shape"].get_array().get(shape))
        fail(where, "a feature needs name, shape and type");
    f.name = std::string(name);
    f.type = elementType(type, where);
    for (auto d : shape) {
        std::int64_t v;
        // Each dimension must lie in 1..2^20, so a zero or negative size never reaches the size
        // arithmetic later.
        if (d.get_int64().get(v) || v <= 0 || v > (1 << 20)) fail(where, "bad shape of " + f.name);
        f.shape.push_back(v);
    }
    return f;
}

// Writes the same three keys that feature reads, so toJson output can be parsed back.
std::string featureJson(const FeatureDescription& f) {
    std::string s = "{\"name\": \"" + f.name + "\", \"shape\": [";
    for (std::size_t i = 0; i < f.shape.size(); ++i)
        s += (i ? ", " : "") + std::to_string(f.shape[i]);
    return s + "], \"type\": \"" + elementTypeName(f.type) + "\"}";
}

}  // namespace

// `where` names the manifest as "package/manifest.json" for every later message. The missing-file
// error names only the folder and the full path.
Manifest Manifest::read(const std::filesystem::path& package) {
    const auto path = package / kFileName;
    const std::string where = package.filename().string() + "/" + kFileName;
    std::ifstream in(path, std::ios::binary);
    if (!in)
        fail(package.filename().string(),
             "no model package here (" + path.string() + " is missing)");
    std::stringstream ss;
    ss << in.rdbuf();
    return parse(ss.str(), where);
}

// Steps run in order: format version, tower kind, architecture numbers, features, weights name,
// then validate. The first failure stops parsing.
Manifest Manifest::parse(std::string_view json, const std::string& where) {
    simdjson::dom::parser parser;
    simdjson::padded_string text(json);
    simdjson::dom::element root;
    if (parser.parse(text).get(root) || !root.is_object()) fail(where, "not a JSON object");
    Manifest m;
    std::int64_t version = 0;
    if (root["formatVersion"].get_int64().get(version)) fail(where, "no formatVersion");
    // Only kFormatVersion itself is accepted; other versions, older or newer, are refused.
    if (version != kFormatVersion)
        fail(where, "format version " + std::to_string(version) + " is not supported");
    m.formatVersion = static_cast<int>(version);
    std::string_view tower, act, weights;
    if (root["tower"].get_string().get(tower)) fail(where, "no tower kind");
    m.arch.tower = std::string(tower);
    if (m.arch.tower != "vision" && m.arch.tower != "text")
        fail(where, "unknown tower kind " + m.arch.tower);
    simdjson::dom::object a;
    if (root["architecture"].get_object().get(a)) fail(where, "no architecture");
    // A key that is absent or not an integer fails only when `required`; otherwise the field keeps
    // its default, e.g. channels stays 3. Present values must lie in 0..2^24.
    auto num = [&](const char* key, int& out, bool required) {
        std::int64_t v;
        if (a[key].get_int64().get(v)) {
            if (required) fail(where, std::string("architecture has no ") + key);
            return;
        }
        if (v < 0 || v > (1 << 24))
            fail(where, std::string("architecture ") + key + " out of range");
        out = static_cast<int>(v);
    };
    num("hiddenSize", m.arch.hiddenSize, true);
    num("intermediateSize", m.arch.intermediateSize, true);
    num("layers", m.arch.layers, true);
    num("heads", m.arch.heads, true);
    // A vision tower must give imageSize and patchSize, and a text tower must give vocabSize and
    // maxPositions. The other tower's numbers are optional for each.
    const bool vision = m.arch.tower == "vision";
    num("imageSize", m.arch.imageSize, vision);
    num("patchSize", m.arch.patchSize, vision);
    num("channels", m.arch.channels, false);
    num("vocabSize", m.arch.vocabSize, !vision);
    num("maxPositions", m.arch.maxPositions, !vision);
    num("projectionSize", m.arch.projectionSize, false);
    double eps;
    // Both are optional and keep their defaults when absent or mistyped. validate then refuses any
    // activation other than gelu_pytorch_tanh.
    if (!a["layerNormEps"].get_double().get(eps)) m.arch.layerNormEps = eps;
    if (!a["activation"].get_string().get(act)) m.arch.activation = std::string(act);
    simdjson::dom::array inputs, outputs;
    // Exactly one input and one output are required, whichever tower is named.
    if (root["inputs"].get_array().get(inputs) || inputs.size() != 1)
        fail(where, "exactly one input is needed");
    if (root["outputs"].get_array().get(outputs) || outputs.size() != 1)
        fail(where, "exactly one output is needed");
    // The unchecked access is covered by the size checks above, which guarantee element 0 exists.
    m.input = feature(inputs.at(0).value_unsafe(), where);
    m.output = feature(outputs.at(0).value_unsafe(), where);
    // An absent name keeps the default "weights.safetensors". Names containing '/' and the names
    // "." and ".." are refused, so the weights name a single entry inside the package folder.
    if (!root["weights"].get_string().get(weights)) m.weights = std::string(weights);
    if (m.weights.empty() || m.weights.find('/') != std::string::npos || m.weights == ".." ||
        m.weights == ".")
        fail(where, "the weights file must be a plain file name");
    // The cross-field rules live in validate, so a manifest built in code can be checked the same
    // way.
    m.validate(where);
    return m;
}

void Manifest::validate(const std::string& where) const {
    const auto& A = arch;
    if (A.tower != "vision" && A.tower != "text") fail(where, "unknown tower kind " + A.tower);
    // The width must split evenly into heads, e.g. 768 wide with 12 heads gives 64 columns per
    // head.
    if (A.hiddenSize <= 0 || A.intermediateSize <= 0 || A.layers <= 0 || A.heads <= 0 ||
        A.hiddenSize % A.heads != 0)
        fail(where,
             "hidden size, MLP size, layers and heads must be positive, heads dividing the width");
    // Sizes far beyond any published tower are refused before any arithmetic on them.
    if (A.hiddenSize > 65536 || A.intermediateSize > 262144 || A.layers > 1024 ||
        A.imageSize > 8192 || A.vocabSize > (1 << 22) || A.maxPositions > 65536 ||
        A.projectionSize > 65536 || (A.patchSize > 0 && (A.imageSize / A.patchSize) > 256))
        fail(where, "architecture sizes out of range");
    if (A.activation != "gelu_pytorch_tanh") fail(where, "unsupported activation " + A.activation);
    if (!(A.layerNormEps > 0)) fail(where, "layerNormEps must be positive");
    if (A.tower == "vision") {
        // A remainder is allowed: the patch convolution (stride = patch, no padding) leaves the
        // last image size % patch size rows and columns out.
        if (A.patchSize <= 0 || A.imageSize < A.patchSize || A.channels != 3)
            fail(where, "the image must hold at least one patch, with 3 channels");
        // The image input must be [1, 3, imageSize, imageSize]. Int32 is refused, so only float16
        // or float32 pass.
        const std::vector<std::int64_t> want{1, 3, A.imageSize, A.imageSize};
        if (input.shape != want || input.type == ElementType::Int32)
            fail(where,
                 "input " + input.name + " must be float16 or float32 of shape " + shapeText(want));
    } else {
        if (A.vocabSize <= 0 || A.maxPositions <= 0)
            fail(where, "vocabSize and maxPositions must be positive");
        // The token input is [1, n] in int32, where n may be shorter than maxPositions but not
        // longer.
        if (input.shape.size() != 2 || input.shape[0] != 1 || input.shape[1] > A.maxPositions ||
            input.type != ElementType::Int32)
            fail(where, "input " + input.name + " must be int32 of shape [1, n] with n at most " +
                            std::to_string(A.maxPositions));
    }
    // A text tower with a projectionSize outputs that width; every other case outputs hiddenSize.
    // For example, a text tower with hidden size 768 and projectionSize 0 must output [1, 768].
    const int outWidth = A.tower == "text" && A.projectionSize ? A.projectionSize : A.hiddenSize;
    if (output.shape != std::vector<std::int64_t>{1, outWidth} ||
        output.type != ElementType::Float32)
        fail(where, "output " + output.name + " must be float32 of shape [1, " +
                        std::to_string(outWidth) + "]");
}

std::string Manifest::toJson() const {
    const auto& A = arch;
    std::ostringstream o;
    // Seventeen significant digits let layerNormEps round-trip exactly through parse.
    o.precision(17);
    o << "{\n  \"formatVersion\": " << formatVersion << ",\n  \"tower\": \"" << A.tower
      << "\",\n  \"architecture\": {\"hiddenSize\": " << A.hiddenSize
      << ", \"intermediateSize\": " << A.intermediateSize << ", \"layers\": " << A.layers
      << ", \"heads\": " << A.heads << ", \"layerNormEps\": " << A.layerNormEps
      << ", \"activation\": \"" << A.activation << "\"";
    // Only the current tower's fields are written, and these are exactly the ones parse requires
    // for it. The other tower's numbers are dropped.
    if (A.tower == "vision")
        o << ", \"imageSize\": " << A.imageSize << ", \"patchSize\": " << A.patchSize
          << ", \"channels\": " << A.channels;
    else
        o << ", \"vocabSize\": " << A.vocabSize << ", \"maxPositions\": " << A.maxPositions
          << ", \"projectionSize\": " << A.projectionSize;
    o << "},\n  \"inputs\": [" << featureJson(input) << "],\n  \"outputs\": ["
      << featureJson(output) << "],\n  \"weights\": \"" << weights << "\"\n}\n";
    return o.str();
}

// Lists every stored tensor, giving its compiled shape, the checkpoint names it is built from and
// their shape. Model.cpp writes and checks tensors in this order, so the order fixes the layout of
// the data area.
std::vector<TensorSpec> tensorSpecs(const Architecture& A) {
    using V = std::vector<std::int64_t>;
    const std::int64_t D = A.hiddenSize, F = A.intermediateSize;
    std::vector<TensorSpec> s;
    // A tensor copied unchanged from the checkpoint tensor of the same name. Its source shape
    // defaults to its stored shape.
    auto one = [&](const std::string& name, V shape, V sourceShape = {}) {
        s.push_back({name, shape, {name}, sourceShape.empty() ? shape : sourceShape, false});
    };
    // A linear weight [out, in] (or stacked [out, ...]) stored as [in, out].
    auto weight = [&](const std::string& name, std::vector<std::string> sources, std::int64_t out,
                      std::int64_t in, V sourceShape) {
        s.push_back({name, {in, out}, std::move(sources), std::move(sourceShape), true});
    };
    const std::string p = A.tower == "vision" ? "vision_model." : "text_model.";
    auto norm = [&](const std::string& n) {
        one(n + ".weight", {D});
        one(n + ".bias", {D});
    };
    auto linear = [&](const std::string& n, std::int64_t out, std::int64_t in) {
        weight(n + ".weight", {n + ".weight"}, out, in, {out, in});
        one(n + ".bias", {out});
    };
    if (A.tower == "vision") {
        const std::int64_t P = A.patchSize, C = A.channels;
        // The [D, C, P, P] convolution weight is read as a [D, C*P*P] matrix and stored as [C*P*P,
        // D]. For example, P = 16 and C = 3 give 768 rows.
        weight(p + "embeddings.patch_embedding.weight", {p + "embeddings.patch_embedding.weight"},
               D, C * P * P, {D, C, P, P});
        one(p + "embeddings.patch_embedding.bias", {D});
        // One row per patch, e.g. image size 224 and patch size 16 give 14 * 14 = 196 rows.
        one(p + "embeddings.position_embedding.weight", {A.patches(), D});
    } else {
        one(p + "embeddings.token_embedding.weight", {A.vocabSize, D});
        one(p + "embeddings.position_embedding.weight", {A.maxPositions, D});
    }
    for (int l = 0; l < A.layers; ++l) {
        const std::string L = p + "encoder.layers." + std::to_string(l) + ".";
        norm(L + "layer_norm1");
        const std::string a = L + "self_attn.";
        // The three [D, D] projections are stacked into [3D, D], then transposed to the stored [D,
        // 3D], with q, k and v side by side.
        weight(a + "qkv_proj.weight",
               {a + "q_proj.weight", a + "k_proj.weight", a + "v_proj.weight"}, 3 * D, D, {D, D});
        // The three [D] biases are concatenated into one [3D] vector in q, k, v order. There is no
        // transpose, matching the qkv weight's columns.
        s.push_back({a + "qkv_proj.bias",
                     {3 * D},
                     {a + "q_proj.bias", a + "k_proj.bias", a + "v_proj.bias"},
                     {D},
                     false});
        linear(a + "out_proj", D, D);
        norm(L + "layer_norm2");
        linear(L + "mlp.fc1", F, D);
        linear(L + "mlp.fc2", D, F);
    }
    // The image tower's pooling head: a [1, 1, D] probe query, an attention whose input projection
    // the checkpoint already holds stacked as [3D, D], its output projection, a norm and an MLP.
    if (A.tower == "vision") {
        norm(p + "post_layernorm");
        const std::string h = p + "head.";
        one(h + "probe", {1, 1, D});
        weight(h + "attention.in_proj_weight", {h + "attention.in_proj_weight"}, 3 * D, D,
               {3 * D, D});
        one(h + "attention.in_proj_bias", {3 * D});
        linear(h + "attention.out_proj", D, D);
        norm(h + "layernorm");
        linear(h + "mlp.fc1", F, D);
        linear(h + "mlp.fc2", D, F);
    } else {
        norm(p + "final_layer_norm");
        // The text head's output width follows the same rule as outWidth in validate, so the
        // stored head matches the declared output shape.
        linear(p + "head", A.projectionSize ? A.projectionSize : D, D);
    }
    return s;
}

}  // namespace platform
