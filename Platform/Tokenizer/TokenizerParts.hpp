// Internal building blocks of the tokenizer: UTF-8 and Unicode character classes, the regex
// wrapper, hash tables for the vocabulary and the merges, and the four stages of the pipeline
// (normalizer, pre-tokenizer, model, post-processor) as small interfaces. Every stage is
// immutable after loading, so one tokenizer serves any number of threads.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform::tok {

// ---- UTF-8 and character classes ----

// Decodes the code point at `i` of valid UTF-8; `len` receives its byte length.
char32_t decodeAt(std::string_view s, std::size_t i, std::size_t& len);
void appendUtf8(std::string& out, char32_t c);
// Valid UTF-8 copy of `s`, each maximal invalid subpart replaced by one U+FFFD (the WHATWG rule).
std::string sanitizeUtf8(std::string_view s);

bool isWhitespace(char32_t c);     // White_Space property
bool isAlphanumeric(char32_t c);   // Alphabetic or a number
bool isNumeric(char32_t c);        // general categories Nd, Nl, No
bool isPunctuation(char32_t c);    // general categories P*
bool isOther(char32_t c);          // general categories C*
bool isCombiningMark(char32_t c);  // general categories M*
bool isWordChar(char32_t c);       // what a regex \w matches

// Lower-cases each code point alone (no context), full mappings.
std::string lowercaseEachChar(std::string_view s);

// Calls work(begin, end) for consecutive parts of [0, count), each of at least `minPerThread`
// items, on the process's compute pool (the calling thread included); one part when count is
// below `minPerThread`.
void parallelFor(std::size_t count, std::size_t minPerThread,
                 const std::function<void(std::size_t, std::size_t)>& work);

// ---- Regex (Oniguruma, Ruby syntax, UTF-8) ----

class Regex {
public:
    // Throws std::runtime_error with Oniguruma's message when the pattern does not compile.
    explicit Regex(const std::string& pattern);
    static std::string escape(std::string_view literal);
    Regex(const Regex&) = delete;
    Regex& operator=(const Regex&) = delete;
    ~Regex();
    // Successive non-overlapping matches (begin, end) in byte offsets.
    std::vector<std::pair<std::size_t, std::size_t>> findAll(std::string_view text) const;

private:
    void* regex_ = nullptr;
};

// ---- Hash tables ----

// Token text -> id, open addressing; texts of up to 12 bytes sit in the slot itself, longer
// ones in one arena.
class VocabMap {
public:
    void reserve(std::size_t n);
    // False when the text is already present (the first id stays).
    bool insert(std::string_view text, std::int32_t id);
    // Inserts many at once, in order (a text given twice keeps its first id); faster than one
    // by one because it fetches the slots ahead.
    void insertAll(const std::vector<std::pair<std::string_view, std::int32_t>>& entries);
    std::int32_t find(std::string_view text) const;  // -1 when absent
    // Starts loading the slot where `text` would be; returns the hash for find() soon after.
    std::uint32_t prefetch(std::string_view text) const;
    std::int32_t find(std::string_view text, std::uint32_t hash) const;
    std::size_t size() const { return count_; }

private:
    static constexpr std::size_t kInline = 12;
    struct Slot {
        std::uint32_t hash = 0;  // 0: empty
        std::int32_t id = -1;
        std::uint32_t length = 0;
        union {
            std::uint32_t offset;
            char text[kInline];
        };
    };
    std::string_view textOf(const Slot& s) const {
        return s.length <= kInline ? std::string_view(s.text, s.length)
                                   : std::string_view(arena_).substr(s.offset, s.length);
    }
    void grow();
    bool insertHashed(std::string_view text, std::uint32_t hash, std::int32_t id);
    std::vector<Slot> slots_;
    std::string arena_;
    std::size_t count_ = 0;
};

// (left id, right id) -> (rank, merged id): the merges grouped by their left id, each group
// sorted by the right id. Built once from the whole list.
class MergeMap {
public:
    struct Entry {
        std::int32_t left;
        std::int32_t right;
        std::uint32_t rank;
        std::int32_t merged;
    };
    // `idCount`: one more than the largest id. A pair given twice keeps its last rank.
    void build(std::vector<Entry> entries, std::size_t idCount);
    // False when the pair has no merge.
    bool find(std::int32_t left, std::int32_t right, std::uint32_t& rank,
              std::int32_t& merged) const;

private:
    struct Item {
        std::int32_t right;
        std::uint32_t rank;
        std::int32_t merged;
    };
    std::vector<std::uint32_t> offsets_;
    std::vector<Item> items_;
};

// ---- Pipeline pieces ----

// A part of the text on its way through the pipeline. `first`: it starts at the beginning of
// the original text. `id` >= 0: already an added token, left alone by the later stages.
struct Piece {
    std::string text;
    bool first = false;
    std::int32_t id = -1;
};

enum class SplitBehavior { Removed, Isolated, MergedWithPrevious, MergedWithNext, Contiguous };

// A match list covering a whole text: (begin, end, is a match), in order.
struct Span {
    std::size_t begin;
    std::size_t end;
    bool match;
};
// Spans from non-overlapping match ranges.
std::vector<Span> spansFromMatches(std::string_view text,
                                   const std::vector<std::pair<std::size_t, std::size_t>>& matches);
// Spans where each character satisfying `pred` is a match of its own.
template <class Pred>
std::vector<Span> spansFromChars(std::string_view text, Pred pred) {
    std::vector<Span> spans;
    if (text.empty()) {
        spans.push_back({0, 0, false});
        return spans;
    }
    std::size_t last = 0;
    for (std::size_t i = 0; i < text.size();) {
        std::size_t len = 0;
        char32_t c = decodeAt(text, i, len);
        if (pred(c)) {
            if (last < i) spans.push_back({last, i, false});
            spans.push_back({i, i + len, true});
            last = i + len;
        }
        i += len;
    }
    if (last < text.size()) spans.push_back({last, text.size(), false});
    return spans;
}
// Splits `piece` by `spans` with `behavior`, appending the non-empty parts to `out`.
void splitPiece(const Piece& piece, std::vector<Span> spans, SplitBehavior behavior,
                std::vector<Piece>& out);

class Normalizer {
public:
    virtual ~Normalizer() = default;
    virtual void normalize(std::string& text) const = 0;
};

class PreTokenizer {
public:
    virtual ~PreTokenizer() = default;
    // Splits each piece without an id further; pieces with ids pass through unchanged.
    virtual void split(std::vector<Piece>& pieces) const = 0;
};

class Model {
public:
    virtual ~Model() = default;
    virtual void tokenize(std::string_view word, std::vector<std::int32_t>& out) const = 0;
    virtual std::int32_t tokenId(std::string_view token) const = 0;
    virtual std::size_t size() const = 0;
};

class PostProcessor {
public:
    virtual ~PostProcessor() = default;
    // Number of ids added around a single sequence.
    virtual std::size_t addedTokens() const = 0;
    virtual void process(std::vector<std::int32_t>& ids) const = 0;
};

}  // namespace platform::tok
