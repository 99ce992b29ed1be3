// Loading tokenizer files and the encoding pipeline: added tokens are cut out of the raw text
// first, the rest is normalized piece by piece, cut again at the added tokens that match the
// normalized text, pre-tokenized into words, turned into ids by the model, then truncated,
// wrapped in special tokens and padded as the file says.
#include "Platform/Tokenizer/Tokenizer.hpp"

#include <unicode/unistr.h>
#include <unicode/ustring.h>

#include <algorithm>
#include <unordered_map>

#include "Platform/Tokenizer/TokenizerJson.hpp"

namespace platform {

using namespace tok;

namespace tok {

// Messages name the file and, when set, the section. For example, Where{"tokenizer.json", "model"}
// with "missing \"vocab\"" gives tokenizer.json (model): missing "vocab".
[[noreturn]] void fail(const Where& where, const std::string& what) {
    std::string message = where.file;
    if (!where.section.empty()) message += " (" + where.section + ")";
    throw TokenizerError(message + ": " + what);
}

// A key present with a JSON null counts as absent, so an optional section written as null is
// skipped. A value that is not an object never has fields.
bool hasField(Json object, std::string_view key) {
    if (!object.is_object()) return false;
    auto v = object[key];
    return v.error() == simdjson::SUCCESS && !v.is_null();
}

// Returns the value only after hasField has accepted it, so a missing key and a null key both fail
// with the same message.
Json field(Json object, std::string_view key, const Where& w) {
    if (!hasField(object, key)) fail(w, "missing \"" + std::string(key) + "\"");
    return object[key].value();
}

// The string_view points into the parser's buffer, so the text is copied into a std::string that
// outlives the parse.
std::string stringField(Json object, std::string_view key, const Where& w) {
    std::string_view s;
    if (field(object, key, w).get(s) != simdjson::SUCCESS)
        fail(w, "\"" + std::string(key) + "\" is not a text");
    return std::string(s);
}

// The fallback is used only when the key is absent or null. A present value of the wrong type
// still fails.
std::string stringOr(Json object, std::string_view key, const std::string& fallback,
                     const Where& w) {
    return hasField(object, key) ? stringField(object, key, w) : fallback;
}

// Same rule as stringOr: absent or null gives the fallback, while a value that is not a boolean
// fails.
bool boolOr(Json object, std::string_view key, bool fallback, const Where& w) {
    if (!hasField(object, key)) return fallback;
    bool b = false;
    if (object[key].get(b) != simdjson::SUCCESS)
        fail(w, "\"" + std::string(key) + "\" is not true or false");
    return b;
}

// A number with a fraction, or one outside the int64 range, is not accepted as an integer and
// fails.
std::int64_t intField(Json object, std::string_view key, const Where& w) {
    std::int64_t v = 0;
    if (field(object, key, w).get(v) != simdjson::SUCCESS)
        fail(w, "\"" + std::string(key) + "\" is not an integer");
    return v;
}

// Every section must be an object carrying a "type" text, which the makers use to choose the kind
// of step.
std::string typeOf(Json object, const Where& w) {
    if (!object.is_object()) fail(w, "section is not an object");
    return stringField(object, "type", w);
}

}  // namespace tok

namespace {

// normalized decides which trie the token goes into. When the file leaves it out, it defaults to
// the opposite of special.
struct AddedToken {
    std::string content;
    std::int32_t id = 0;
    bool special = false;
    bool normalized = false;
    bool lstrip = false;
    bool rstrip = false;
    bool singleWord = false;
};

// Byte trie over the added tokens of one kind, matched leftmost-longest.
class TokenTrie {
public:
    // Nodes are indices into terminal_, and node 0 is the root. An edge key packs the parent node
    // above the low 8 bits and the byte in them, so a single hash map holds every edge. A new
    // child adds a -1 slot.
    void add(std::string_view text, std::size_t token) {
        // An empty token could never be matched and would otherwise mark the root itself as
        // terminal.
        if (text.empty()) return;
        std::uint32_t node = 0;
        for (char c : text) {
            std::uint64_t key = (std::uint64_t(node) << 8) | static_cast<unsigned char>(c);
            auto it = edges_.find(key);
            if (it == edges_.end()) {
                terminal_.push_back(-1);
                it = edges_.emplace(key, static_cast<std::uint32_t>(terminal_.size() - 1)).first;
            }
            node = it->second;
        }
        // For duplicate texts, the first token added keeps the node, so the earlier index wins.
        if (terminal_[node] < 0) terminal_[node] = static_cast<std::int64_t>(token);
        // Records the first byte of the token, so longestAt can turn away a position with one
        // lookup when no token starts with that byte.
        starts_[static_cast<unsigned char>(text[0])] = true;
    }
    bool empty() const { return edges_.empty(); }

    // Longest token starting at `pos`: its index and length, or false.
    bool longestAt(std::string_view text, std::size_t pos, std::size_t& token,
                   std::size_t& length) const {
        // Requires pos < text.size(). It walks edges from the root and remembers the last terminal
        // passed. With tokens "<a" and "<ab", the text "<abc" gives "<ab" with length 3.
        if (!starts_[static_cast<unsigned char>(text[pos])]) return false;
        std::uint32_t node = 0;
        bool found = false;
        for (std::size_t i = pos; i < text.size(); ++i) {
            auto it = edges_.find((std::uint64_t(node) << 8) | static_cast<unsigned char>(text[i]));
            if (it == edges_.end()) break;
            node = it->second;
            if (terminal_[node] >= 0) {
                token = static_cast<std::size_t>(terminal_[node]);
                length = i + 1 - pos;
                found = true;
            }
        }
        return found;
    }

private:
    std::unordered_map<std::uint64_t, std::uint32_t> edges_;
    // Starts with one slot, for the root, which is never terminal.
    std::vector<std::int64_t> terminal_{-1};
    bool starts_[256] = {};
};

// Steps back over UTF-8 continuation bytes, those of the form 10xxxxxx, to the start of the last
// code point, then decodes that one.
bool endsWithWordChar(std::string_view s) {
    if (s.empty()) return false;
    std::size_t start = s.size() - 1;
    while (start > 0 && (static_cast<unsigned char>(s[start]) & 0xC0) == 0x80) --start;
    std::size_t len = 0;
    return isWordChar(decodeAt(s, start, len));
}

bool startsWithWordChar(std::string_view s) {
    if (s.empty()) return false;
    std::size_t len = 0;
    return isWordChar(decodeAt(s, 0, len));
}

}  // namespace

// Filled once by load and only read after that, which is why encode can be const.
struct Tokenizer::Impl {
    std::string file;
    std::vector<AddedToken> added;
    TokenTrie rawTrie;         // added tokens matched in the original text
    TokenTrie normalizedTrie;  // added tokens matched in the normalized text
    std::unique_ptr<Normalizer> normalizer;
    std::unique_ptr<PreTokenizer> preTokenizer;
    std::unique_ptr<Model> model;
    std::unique_ptr<PostProcessor> postProcessor;
    bool truncate = false;
    // Counts the special tokens the post-processor adds too; encode keeps that much room free.
    std::size_t maxLength = 0;
    bool truncateLeft = false;
    bool pad = false;
    bool padFixed = false;
    std::size_t padLength = 0;
    // Zero means no rounding up to a multiple.
    std::size_t padMultiple = 0;
    bool padLeft = false;
    std::int32_t padId = 0;

    void load(Json root);
    void loadAddedTokens(Json root, const Where& w);
    void loadTruncation(Json section, const Where& w);
    void loadPadding(Json section, const Where& w);
    // Cuts `piece` at the added tokens of `trie`, appending the parts to `out`.
    void cutAtAddedTokens(const Piece& piece, const TokenTrie& trie, std::vector<Piece>& out) const;
};

// Only the model is required. Added tokens are loaded after the normalizer, since normalized
// tokens are run through it before they go into their trie.
void Tokenizer::Impl::load(Json root) {
    Where w{file, ""};
    if (!root.is_object()) fail(w, "the file is not a JSON object");
    {
        Where m{file, "model"};
        model = makeModel(field(root, "model", w), m);
    }
    if (hasField(root, "normalizer"))
        normalizer = makeNormalizer(root["normalizer"].value(), {file, "normalizer"});
    if (hasField(root, "pre_tokenizer"))
        preTokenizer = makePreTokenizer(root["pre_tokenizer"].value(), {file, "pre_tokenizer"});
    if (hasField(root, "post_processor"))
        postProcessor = makePostProcessor(root["post_processor"].value(), {file, "post_processor"});
    loadAddedTokens(root, {file, "added_tokens"});
    if (hasField(root, "truncation"))
        loadTruncation(root["truncation"].value(), {file, "truncation"});
    if (hasField(root, "padding")) loadPadding(root["padding"].value(), {file, "padding"});
}

// Tokens keep their file order, and a token's trie index is its position in added.
void Tokenizer::Impl::loadAddedTokens(Json root, const Where& w) {
    if (!hasField(root, "added_tokens")) return;
    simdjson::dom::array list;
    if (root["added_tokens"].get(list) != simdjson::SUCCESS)
        fail(w, "\"added_tokens\" is not a list");
    for (Json item : list) {
        AddedToken t;
        t.content = stringField(item, "content", w);
        std::int64_t id = intField(item, "id", w);
        // Ids must fit an int32 and must not be negative.
        if (id < 0 || id > INT32_MAX) fail(w, "token \"" + t.content + "\" has an invalid id");
        t.id = static_cast<std::int32_t>(id);
        t.special = boolOr(item, "special", false, w);
        t.normalized = boolOr(item, "normalized", !t.special, w);
        t.lstrip = boolOr(item, "lstrip", false, w);
        t.rstrip = boolOr(item, "rstrip", false, w);
        t.singleWord = boolOr(item, "single_word", false, w);
        added.push_back(std::move(t));
    }
    // Normalized tokens are stored in normalized form, so they match text after the same
    // normalizer has run over it.
    for (std::size_t i = 0; i < added.size(); ++i) {
        const AddedToken& t = added[i];
        if (!t.normalized) {
            rawTrie.add(t.content, i);
        } else {
            std::string text = t.content;
            if (normalizer) normalizer->normalize(text);
            normalizedTrie.add(text, i);
        }
    }
}

// encode takes one text, so both accepted strategies truncate it the same way. Only the direction
// changes which end is cut.
void Tokenizer::Impl::loadTruncation(Json section, const Where& w) {
    truncate = true;
    std::int64_t n = intField(section, "max_length", w);
    if (n < 0) fail(w, "\"max_length\" is negative");
    maxLength = static_cast<std::size_t>(n);
    std::string direction = stringOr(section, "direction", "Right", w);
    if (direction != "Right" && direction != "Left")
        fail(w, "unsupported direction \"" + direction + "\"");
    truncateLeft = direction == "Left";
    std::string strategy = stringOr(section, "strategy", "LongestFirst", w);
    if (strategy != "LongestFirst" && strategy != "OnlyFirst")
        fail(w, "unsupported strategy \"" + strategy + "\" for single texts");
}

// The strategy is either the text "BatchLongest" or an object such as {"Fixed": 32}. For a single
// text, BatchLongest pads only up to pad_to_multiple_of.
void Tokenizer::Impl::loadPadding(Json section, const Where& w) {
    pad = true;
    Json strategy = field(section, "strategy", w);
    std::string_view name;
    if (strategy.get(name) == simdjson::SUCCESS && name == "BatchLongest") {
        padFixed = false;
    } else if (hasField(strategy, "Fixed")) {
        padFixed = true;
        std::int64_t n = intField(strategy, "Fixed", w);
        if (n < 0) fail(w, "fixed length is negative");
        padLength = static_cast<std::size_t>(n);
    } else {
        fail(w, "unsupported padding strategy");
    }
    std::string direction = stringOr(section, "direction", "Right", w);
    if (direction != "Right" && direction != "Left")
        fail(w, "unsupported direction \"" + direction + "\"");
    padLeft = direction == "Left";
    if (hasField(section, "pad_to_multiple_of")) {
        std::int64_t m = intField(section, "pad_to_multiple_of", w);
        if (m < 0) fail(w, "\"pad_to_multiple_of\" is negative");
        padMultiple = static_cast<std::size_t>(m);
    }
    // pad_id defaults to 0 when it is absent.
    std::int64_t id = hasField(section, "pad_id") ? intField(section, "pad_id", w) : 0;
    if (id < 0 || id > INT32_MAX) fail(w, "\"pad_id\" is invalid");
    padId = static_cast<std::int32_t>(id);
}

// Scans bytes left to right. Where no token starts, it moves on by one byte. Text between matches
// becomes pieces with id -1, and each match becomes a piece carrying the token id and its text,
// including any stripped whitespace.
void Tokenizer::Impl::cutAtAddedTokens(const Piece& piece, const TokenTrie& trie,
                                       std::vector<Piece>& out) const {
    const std::string& s = piece.text;
    auto emit = [&](std::size_t begin, std::size_t end, std::int32_t id) {
        // Empty spans are dropped, so a token at the very start or end adds no empty text piece.
        if (end <= begin) return;
        Piece p;
        p.text = s.substr(begin, end - begin);
        p.first = piece.first && begin == 0;
        p.id = id;
        out.push_back(std::move(p));
    };
    // With no added tokens of this kind, the piece passes through whole.
    if (trie.empty()) {
        emit(0, s.size(), -1);
        return;
    }
    std::size_t startOffset = 0;
    for (std::size_t pos = 0; pos < s.size();) {
        std::size_t index = 0;
        std::size_t length = 0;
        if (!trie.longestAt(s, pos, index, length)) {
            ++pos;
            continue;
        }
        const AddedToken& t = added[index];
        std::size_t start = pos;
        std::size_t stop = pos + length;
        // pos moves past a match before the single-word check. The bytes of a rejected match are
        // not tried again at later offsets and stay in the text around them.
        pos = stop;
        // Single-word tokens need no word character on either side. In "cab", a token "ab" is
        // rejected because 'c' comes before it.
        if (t.singleWord) {
            bool startOk = start == 0 || !endsWithWordChar(std::string_view(s).substr(0, start));
            bool stopOk = stop == s.size() || !startsWithWordChar(std::string_view(s).substr(stop));
            if (!startOk || !stopOk) continue;
        }
        // Walks back over whitespace code points. The clamp to startOffset stops it from taking
        // back text the previous token already took. In "x  <m>", a token at byte 3 grows to start
        // at byte 1.
        if (t.lstrip) {
            std::size_t newStart = start;
            while (newStart > 0) {
                std::size_t b = newStart - 1;
                while (b > 0 && (static_cast<unsigned char>(s[b]) & 0xC0) == 0x80) --b;
                std::size_t len = 0;
                if (!isWhitespace(decodeAt(s, b, len))) break;
                newStart = b;
            }
            start = std::max(newStart, startOffset);
        }
        // Takes the whitespace after the token forward, one code point at a time, into the token's
        // piece.
        if (t.rstrip) {
            while (stop < s.size()) {
                std::size_t len = 0;
                if (!isWhitespace(decodeAt(s, stop, len))) break;
                stop += len;
            }
        }
        if (startOffset < start) emit(startOffset, start, -1);
        Piece p;
        p.text = s.substr(start, stop - start);
        // Only a token at offset 0 of the first piece keeps the first mark.
        p.first = piece.first && start == 0;
        p.id = t.id;
        out.push_back(std::move(p));
        startOffset = stop;
    }
    if (startOffset < s.size()) emit(startOffset, s.size(), -1);
}

// Defined here, where Impl is complete, since destroying the unique_ptr<Impl> needs its full type.
Tokenizer::Tokenizer(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Tokenizer::Tokenizer(Tokenizer&&) noexcept = default;
Tokenizer& Tokenizer::operator=(Tokenizer&&) noexcept = default;
Tokenizer::~Tokenizer() = default;

namespace {
// Parses and loads while the local parser is alive, since every Json value handed to load points
// into that parser.
std::unique_ptr<Tokenizer::Impl> parseTokenizer(const simdjson::padded_string& text,
                                                const std::string& fileName) {
    auto impl = std::make_unique<Tokenizer::Impl>();
    impl->file = fileName;
    simdjson::dom::parser parser;
    Json root;
    auto error = parser.parse(text).get(root);
    if (error != simdjson::SUCCESS)
        throw TokenizerError(fileName + ": not valid JSON (" + simdjson::error_message(error) +
                             ")");
    impl->load(root);
    return impl;
}
}  // namespace

// padded_string copies the view into the padded buffer simdjson needs.
Tokenizer Tokenizer::fromJson(std::string_view json, const std::string& fileName) {
    return Tokenizer(parseTokenizer(simdjson::padded_string(json), fileName));
}

Tokenizer Tokenizer::fromFolder(const std::filesystem::path& folder) {
    const auto path = folder / "tokenizer.json";
    std::error_code ec;
    // The error_code keeps a filesystem error from throwing. Any failure then reads as no such
    // file.
    if (!std::filesystem::is_regular_file(path, ec))
        throw TokenizerError(path.string() + ": no such file");
    // tokenizer_config.json and special_tokens_map.json only carry settings for other libraries
    // (chat templates, model limits, class names); the ids come from tokenizer.json alone.
    simdjson::padded_string text;
    if (simdjson::padded_string::load(path.string()).get(text) != simdjson::SUCCESS)
        throw TokenizerError(path.string() + ": cannot be read");
    return Tokenizer(parseTokenizer(text, path.string()));
}

// The stages run in a fixed order: raw added tokens, normalizing, normalized added tokens,
// pre-tokenizing, the model, truncation, special tokens and padding.
std::vector<std::int32_t> Tokenizer::encode(std::string_view text, bool addSpecialTokens) const {
    const Impl& d = *impl_;
    std::vector<Piece> pieces;
    {
        Piece whole;
        // The input is made valid UTF-8 first, so later code-point decoding never meets broken
        // sequences.
        whole.text = sanitizeUtf8(text);
        whole.first = true;
        d.cutAtAddedTokens(whole, d.rawTrie, pieces);
    }
    {
        std::vector<Piece> next;
        next.reserve(pieces.size());
        for (Piece& p : pieces) {
            // Pieces that are already added tokens skip normalizing, so their text is never
            // changed.
            if (p.id >= 0) {
                next.push_back(std::move(p));
                continue;
            }
            // Each text piece is normalized on its own, and is then cut at the added tokens in
            // their normalized form.
            if (d.normalizer) d.normalizer->normalize(p.text);
            d.cutAtAddedTokens(p, d.normalizedTrie, next);
        }
        pieces = std::move(next);
    }
    if (d.preTokenizer) d.preTokenizer->split(pieces);
    std::vector<std::int32_t> ids;
    ids.reserve(text.size() / 2 + 4);
    for (const Piece& p : pieces) {
        if (p.id >= 0) {
            ids.push_back(p.id);
        } else {
            d.model->tokenize(p.text, ids);
        }
    }
    if (d.truncate) {
        // Room is kept for the special tokens. With max_length 10 and 2 added tokens, 8 ids are
        // kept before wrapping. When max_length is at most the number added, the limit is 0 and
        // every text id is dropped.
        std::size_t added =
            addSpecialTokens && d.postProcessor ? d.postProcessor->addedTokens() : 0;
        std::size_t limit = d.maxLength > added ? d.maxLength - added : 0;
        if (ids.size() > limit) {
            if (d.truncateLeft) {
                // Left truncation keeps the last limit ids.
                ids.erase(ids.begin(), ids.end() - static_cast<std::ptrdiff_t>(limit));
            } else {
                ids.resize(limit);
            }
        }
    }
    if (addSpecialTokens && d.postProcessor) d.postProcessor->process(ids);
    if (d.pad) {
        // For example, 13 ids with pad_to_multiple_of 8 give a target of 16 and 3 pad ids. Padding
        // never cuts: a fixed length shorter than the ids leaves them unchanged.
        std::size_t target = d.padFixed ? d.padLength : ids.size();
        if (d.padMultiple > 0 && target % d.padMultiple != 0)
            target += d.padMultiple - target % d.padMultiple;
        if (ids.size() < target) {
            if (d.padLeft) {
                ids.insert(ids.begin(), target - ids.size(), d.padId);
            } else {
                ids.resize(target, d.padId);
            }
        }
    }
    return ids;
}

// The model size is raised to cover added ids beyond it. A model of 100 with an added id 105 gives
// 106.
std::size_t Tokenizer::vocabularySize() const {
    std::size_t n = impl_->model->size();
    for (const auto& t : impl_->added) n = std::max(n, static_cast<std::size_t>(t.id) + 1);
    return n;
}

// Added tokens are checked first, by a linear scan, so an added token wins over a model entry with
// the same text.
std::int32_t Tokenizer::tokenId(std::string_view token) const {
    for (const auto& t : impl_->added)
        if (t.content == token) return t.id;
    return impl_->model->tokenId(token);
}

// Lowercases with ICU's root locale. Lowercasing can make text longer, so the first buffer has
// extra room. On overflow, n holds the length needed, and the call is repeated once. Any other
// failure returns the sanitized text unchanged.
std::string lowercase(std::string_view utf8) {
    std::string valid = sanitizeUtf8(utf8);
    icu::UnicodeString source = icu::UnicodeString::fromUTF8(valid);
    std::vector<UChar> buffer(static_cast<std::size_t>(source.length()) * 3 + 16);
    UErrorCode status = U_ZERO_ERROR;
    int32_t n = u_strToLower(buffer.data(), static_cast<int32_t>(buffer.size()), source.getBuffer(),
                             source.length(), "", &status);
    if (status == U_BUFFER_OVERFLOW_ERROR) {
        buffer.resize(static_cast<std::size_t>(n) + 1);
        status = U_ZERO_ERROR;
        n = u_strToLower(buffer.data(), static_cast<int32_t>(buffer.size()), source.getBuffer(),
                         source.length(), "", &status);
    }
    if (U_FAILURE(status)) return valid;
    std::string out;
    icu::UnicodeString(buffer.data(), n).toUTF8String(out);
    return out;
}

}  // namespace platform
