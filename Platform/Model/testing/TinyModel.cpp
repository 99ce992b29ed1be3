// Random SigLIP 2 checkpoints of any size with a small Gemma-style tokenizer: byte fallback,
// spaces replaced by "▁", a few dozen words merged, "<eos>" appended.

#include "Platform/Model/testing/TinyModel.hpp"

#include <cmath>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "Platform/Model/Checkpoint.hpp"
#include "Platform/Model/Manifest.hpp"

namespace platform::testing {

namespace fs = std::filesystem;

namespace {

// Each word gets its characters and every prefix as tokens, always with a leading "▁". The
// non-ASCII entries bring multi-byte characters into the vocabulary and the merges.
const char* const kWords[] = {"a",        "the",      "photo", "of",  "red",     "blue",  "cat",
                              "dog",      "on",       "sea",   "car", "beach",   "at",    "night",
                              "kedi",     "deniz",    "bir",   "ve",  "kırmızı", "araba", "gece",
                              "i̇stanbul", "mountain", "snow",  "in",  "with",    "and",   "sunset"};

// Token ids are positions in `tokens`. `merges` is in the order each joined token first appeared.
struct Vocab {
    std::vector<std::string> tokens;
    std::vector<std::pair<std::string, std::string>> merges;
};

// UTF-8 characters of a text.
std::vector<std::string> chars(const std::string& s) {
    std::vector<std::string> out;
    for (std::size_t i = 0; i < s.size();) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        // The length comes from the lead byte alone: below 0x80 one byte, below 0xE0 two, below
        // 0xF0 three, otherwise four. For example "ı" (0xC4 0xB1) is taken as two. Continuation
        // bytes are not checked.
        const std::size_t n = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
        out.push_back(s.substr(i, n));
        i += n;
    }
    return out;
}

const Vocab& vocab() {
    // Built once, on the first call, as a function-local static. Id order: the four specials are
    // 0–3, the 256 byte tokens "<0x00>".."<0xFF>" are 4–259, and "▁" is 260. Then come the
    // letters, digits and punctuation, and then each word's new characters and prefixes.
    static const Vocab v = [] {
        Vocab r;
        r.tokens = {"<pad>", "<eos>", "<bos>", "<unk>"};
        char buf[8];
        for (int b = 0; b < 256; ++b) {
            std::snprintf(buf, sizeof buf, "<0x%02X>", b);
            r.tokens.push_back(buf);
        }
        // `have` keeps each token to one id; operator[] on an unseen key inserts false.
        std::map<std::string, bool> have;
        auto add = [&](const std::string& t) {
            if (!have[t]) {
                have[t] = true;
                r.tokens.push_back(t);
            }
        };
        add("\xE2\x96\x81");  // "▁"
        for (char c = 'a'; c <= 'z'; ++c) add(std::string(1, c));
        for (char c = '0'; c <= '9'; ++c) add(std::string(1, c));
        for (const char* p : {".", ",", "!", "?", "-", "'"}) add(p);
        for (const char* w : kWords) {
            auto cs = chars(std::string("\xE2\x96\x81") + w);
            for (const auto& c : cs) add(c);
            // Merges join the prefix so far with the next character. "▁cat" gives ("▁","c"),
            // ("▁c","a"), ("▁ca","t"). A pair is recorded only when the joined token is new, so
            // the "▁c" shared by "cat" and "car" gives one merge. A one-letter word like "a" gives
            // just ("▁","a").
            std::string acc = cs[0];
            for (std::size_t i = 1; i < cs.size(); ++i) {
                if (!have[acc + cs[i]]) r.merges.emplace_back(acc, cs[i]);
                add(acc + cs[i]);
                acc += cs[i];
            }
        }
        return r;
    }();
    return v;
}

// Escapes only '"' and '\\'. The vocabulary's strings hold no other character that JSON needs
// escaped.
std::string jsonString(const std::string& s) {
    std::string o = "\"";
    for (char c : s) {
        if (c == '"' || c == '\\') o += '\\';
        o += c;
    }
    return o + "\"";
}

// The four specials are listed as added tokens with ids 0–3, which match the first four vocabulary
// entries. The normalizer replaces each space with "▁". The post processor appends "<eos>" (id 1)
// after each sequence. The BPE model uses byte fallback and "<unk>".
std::string tokenizerJson() {
    const Vocab& v = vocab();
    std::string added = "[";
    const char* specials[] = {"<pad>", "<eos>", "<bos>", "<unk>"};
    for (int i = 0; i < 4; ++i)
        added += std::string(i ? "," : "") + "{\"id\":" + std::to_string(i) + ",\"content\":\"" +
                 specials[i] +
                 "\",\"single_word\":false,\"lstrip\":false,\"rstrip\":false,\"normalized\":false,"
                 "\"special\":true}";
    added += "]";
    std::string vocabJson = "{";
    for (std::size_t i = 0; i < v.tokens.size(); ++i)
        vocabJson += (i ? "," : "") + jsonString(v.tokens[i]) + ":" + std::to_string(i);
    vocabJson += "}";
    std::string merges = "[";
    for (std::size_t i = 0; i < v.merges.size(); ++i)
        merges += (i ? "," : "") + jsonString(v.merges[i].first + " " + v.merges[i].second);
    merges += "]";
    return "{\"version\":\"1.0\",\"truncation\":null,\"padding\":null,\"added_tokens\":" + added +
           ",\"normalizer\":{\"type\":\"Replace\",\"pattern\":{\"String\":\" "
           "\"},\"content\":\"\xE2\x96\x81\"}"
           ",\"pre_tokenizer\":null"
           ",\"post_processor\":{\"type\":\"TemplateProcessing\","
           "\"single\":[{\"Sequence\":{\"id\":\"A\",\"type_id\":0}},{\"SpecialToken\":{\"id\":\"<"
           "eos>\",\"type_id\":0}}],"
           "\"pair\":[{\"Sequence\":{\"id\":\"A\",\"type_id\":0}},{\"SpecialToken\":{\"id\":\"<eos>"
           "\",\"type_id\":0}},"
           "{\"Sequence\":{\"id\":\"B\",\"type_id\":1}},{\"SpecialToken\":{\"id\":\"<eos>\",\"type_"
           "id\":1}}],"
           "\"special_tokens\":{\"<eos>\":{\"id\":\"<eos>\",\"ids\":[1],\"tokens\":[\"<eos>\"]}}}"
           ",\"decoder\":null"
           ",\"model\":{\"type\":\"BPE\",\"dropout\":null,\"unk_token\":\"<unk>\",\"continuing_"
           "subword_prefix\":null,"
           "\"end_of_word_suffix\":null,\"fuse_unk\":true,\"byte_fallback\":true,\"ignore_merges\":"
           "false,"
           "\"vocab\":" +
           vocabJson + ",\"merges\":" + merges + "}}\n";
}

// Throws ModelError if the file could not be opened or written, since the stream state is checked
// after the write.
void writeText(const fs::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    if (!out) throw ModelError("cannot write " + path.string());
}

}  // namespace

// Copies only the sizes of checkpoint::defaultArchitecture("vision"); seed, scale and the dtypes
// keep the TinyOptions defaults.
TinyOptions TinyOptions::base() {
    const Architecture a = checkpoint::defaultArchitecture("vision");
    TinyOptions o;
    o.imageSize = a.imageSize;
    o.patchSize = a.patchSize;
    o.width = a.hiddenSize;
    o.layers = a.layers;
    o.heads = a.heads;
    o.mlp = a.intermediateSize;
    return o;
}

int tinyVocabularySize() {
    return static_cast<int>(vocab().tokens.size());
}

// config.json is written first because checkpoint::readConfig parses it back. The tensor shapes
// therefore come from the same reading as a real checkpoint. The text tower gets 64 positions and
// a projection as wide as `width`.
void writeTinyCheckpoint(const fs::path& folder, const TinyOptions& o) {
    fs::create_directories(folder);
    const int vocabSize = tinyVocabularySize();
    const std::string common = "\"hidden_size\": " + std::to_string(o.width) +
                               ", \"intermediate_size\": " + std::to_string(o.mlp) +
                               ", \"num_hidden_layers\": " + std::to_string(o.layers) +
                               ", \"num_attention_heads\": " + std::to_string(o.heads) +
                               ", \"layer_norm_eps\": 1e-06, \"hidden_act\": \"gelu_pytorch_tanh\"";
    writeText(
        folder / "config.json",
        "{\n  \"architectures\": [\"SiglipModel\"],\n  \"model_type\": \"siglip\",\n"
        "  \"text_config\": {\"model_type\": \"siglip_text_model\", " +
            common + ", \"vocab_size\": " + std::to_string(vocabSize) +
            ", \"max_position_embeddings\": 64, \"projection_size\": " + std::to_string(o.width) +
            "},\n  \"vision_config\": {\"model_type\": \"siglip_vision_model\", " + common +
            ", \"image_size\": " + std::to_string(o.imageSize) +
            ", \"patch_size\": " + std::to_string(o.patchSize) + ", \"num_channels\": 3}\n}\n");

    const auto [va, ta] = checkpoint::readConfig(folder);
    // Seeded from the options, so equal options give equal weights.
    std::mt19937 rng(o.seed);
    std::vector<safetensors::OutTensor> tensors;
    std::vector<float> buf;
    // Vision tensors come first, then text, each source name in tensorSpecs order with the spec's
    // source shape.
    for (const Architecture& a : {va, ta})
        for (const auto& spec : tensorSpecs(a))
            for (const auto& src : spec.sources) {
                std::size_t n = 1;
                for (auto d : spec.sourceShape) n *= static_cast<std::size_t>(d);
                buf.resize(n);
                const bool isNorm = src.find("norm") != std::string::npos;
                const bool isBias = src.size() > 5 && src.compare(src.size() - 5, 5, ".bias") == 0;
                // For shapes of two or more dimensions, fan-in is the element count divided by the
                // first dimension. For example [32, 64] gives 64, and [32, 3, 8, 8] gives 192.
                // One-dimensional tensors use 1.
                const std::size_t fanIn =
                    spec.sourceShape.size() >= 2 ? n / spec.sourceShape[0] : 1;
                // A uniform spread on [-r, r] with r = scale·sqrt(3/fanIn) has standard deviation
                // scale/sqrt(fanIn). With scale 0.2 and fan-in 64, r ≈ 0.0433.
                float r =
                    o.scale * std::sqrt(3.0f / static_cast<float>(std::max<std::size_t>(fanIn, 1)));
                // Biases, embeddings and the probe get the plain range scale instead.
                if (isBias || src.find("embedding") != std::string::npos ||
                    src.find("probe") != std::string::npos)
                    r = o.scale;
                std::uniform_real_distribution<float> u(-r, r);
                // Norm weights (names holding "norm" but not ending in ".bias") are centred on 1;
                // everything else, norm biases included, is centred on 0.
                for (auto& x : buf) x = (isNorm && !isBias ? 1.0f : 0.0f) + u(rng);
                tensors.push_back({src, o.checkpointType, spec.sourceShape,
                                   safetensors::encodeFloats(buf, o.checkpointType)});
            }
    // logit_scale and logit_bias are one-element tensors of 1.0 that tensorSpecs does not list.
    for (const char* extra : {"logit_scale", "logit_bias"}) {
        buf.assign(1, 1.0f);
        tensors.push_back(
            {extra, o.checkpointType, {1}, safetensors::encodeFloats(buf, o.checkpointType)});
    }
    safetensors::write(folder / "model.safetensors", tensors);

    writeText(folder / "tokenizer.json", tokenizerJson());
    writeText(
        folder / "tokenizer_config.json",
        "{\n  \"add_bos_token\": false,\n  \"add_eos_token\": true,\n  \"bos_token\": \"<bos>\",\n"
        "  \"eos_token\": \"<eos>\",\n  \"pad_token\": \"<pad>\",\n  \"unk_token\": \"<unk>\",\n"
        "  \"model_max_length\": 64,\n  \"tokenizer_class\": \"GemmaTokenizer\"\n}\n");
    writeText(
        folder / "special_tokens_map.json",
        "{\n  \"bos_token\": \"<bos>\",\n  \"eos_token\": \"<eos>\",\n  \"pad_token\": \"<pad>\",\n"
        "  \"unk_token\": \"<unk>\"\n}\n");
    writeText(folder / "LICENSE", "Random test weights; no rights reserved.\n");
}

void writeTinyModelFolder(const fs::path& folder, const TinyOptions& o) {
    // The checkpoint goes into a ".checkpoint" subfolder and is converted into packages of
    // `packageType`. The subfolder is then removed, so only the model folder's files remain.
    const fs::path hf = folder / ".checkpoint";
    writeTinyCheckpoint(hf, o);
    checkpoint::writeModelFolder(hf, folder, o.packageType);
    fs::remove_all(hf);
}

// Sums a·b, a·a and b·b in double and divides the dot product by the product of the norms. `b`
// must hold at least a.size() values, and a zero vector gives NaN.
double cosine(std::span<const float> a, std::span<const float> b) {
    double ab = 0, aa = 0, bb = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const double x = a[i], y = b[i];
        ab += x * y;
        aa += x * x;
        bb += y * y;
    }
    return ab / std::sqrt(aa * bb);
}

}  // namespace platform::testing
