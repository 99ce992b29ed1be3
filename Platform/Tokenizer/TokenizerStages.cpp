// The normalizers (Unicode forms through ICU, replacing, prepending, lower-casing, stripping,
// the BERT clean-up), the pre-tokenizers that cut a text into words, and the post-processors
// that put special tokens around the ids, each built from its section of tokenizer.json.
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <map>

#include "Platform/Tokenizer/TokenizerJson.hpp"

namespace platform::tok {
namespace {

// ---- normalizers ----

class UnicodeForm final : public Normalizer {
public:
    enum Form { NFC, NFD, NFKC, NFKD };
    explicit UnicodeForm(Form form) {
        UErrorCode status = U_ZERO_ERROR;
        switch (form) {
            case NFC:
                normalizer_ = icu::Normalizer2::getNFCInstance(status);
                break;
            case NFD:
                normalizer_ = icu::Normalizer2::getNFDInstance(status);
                break;
            case NFKC:
                normalizer_ = icu::Normalizer2::getNFKCInstance(status);
                break;
            case NFKD:
                normalizer_ = icu::Normalizer2::getNFKDInstance(status);
                break;
        }
        // Failing here means ICU could not load the data for that form, so a constructed object
        // never holds a null normalizer_. The getters return a shared instance owned by ICU, which
        // is why normalizer_ is never deleted here.
        if (U_FAILURE(status)) throw std::runtime_error("ICU normalization data is missing");
    }
    void normalize(std::string& text) const override {
        bool ascii = true;
        // ASCII text is unchanged by all four forms, so text made only of bytes below 0x80 skips
        // the UTF-16 round trip through ICU.
        for (char c : text) ascii = ascii && static_cast<unsigned char>(c) < 0x80;
        if (ascii) return;
        UErrorCode status = U_ZERO_ERROR;
        icu::UnicodeString out = normalizer_->normalize(icu::UnicodeString::fromUTF8(text), status);
        // On an ICU error the text is left as it was rather than cleared.
        if (U_FAILURE(status)) return;
        // toUTF8String appends, so the old contents must be cleared first.
        text.clear();
        out.toUTF8String(text);
    }

private:
    const icu::Normalizer2* normalizer_ = nullptr;
};

class Lowercase final : public Normalizer {
public:
    // Lower-cases one code point at a time with lowercaseEachChar, so a character can become
    // several.
    void normalize(std::string& text) const override { text = lowercaseEachChar(text); }
};

class Strip final : public Normalizer {
public:
    // left_ and right_ choose which ends are trimmed; with both false the text is left as it is.
    Strip(bool left, bool right) : left_(left), right_(right) {}
    void normalize(std::string& text) const override {
        std::size_t begin = 0;
        std::size_t end = text.size();
        if (left_) {
            // Walks forward one decoded character at a time while it is whitespace, so begin
            // always lands on a character boundary.
            while (begin < end) {
                std::size_t len = 0;
                if (!isWhitespace(decodeAt(text, begin, len))) break;
                begin += len;
            }
        }
        if (right_) {
            while (end > begin) {
                std::size_t start = end - 1;
                // Steps back over continuation bytes (10xxxxxx) to the lead byte of the last
                // character, never going below begin, so the two trims cannot cross. For text
                // ending in a two-byte whitespace character, end - 1 is its continuation byte and
                // start moves back one to the lead.
                while (start > begin && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80)
                    --start;
                std::size_t len = 0;
                if (!isWhitespace(decodeAt(text, start, len))) break;
                end = start;
            }
        }
        // With "  ab\n" and both sides on, begin becomes 2 and end 4, giving "ab"; an
        // all-whitespace text ends with begin == end and becomes empty.
        text = text.substr(begin, end - begin);
    }

private:
    bool left_;
    bool right_;
};

class StripAccents final : public Normalizer {
public:
    // Drops every code point of general category M (non-spacing, spacing and enclosing marks) and
    // copies the rest byte for byte. It does not decompose first, so a precomposed accented letter
    // survives unless an NFD normalizer runs before it in a sequence.
    void normalize(std::string& text) const override {
        std::string out;
        out.reserve(text.size());
        for (std::size_t i = 0; i < text.size();) {
            std::size_t len = 0;
            char32_t c = decodeAt(text, i, len);
            if (!isCombiningMark(c)) out.append(text, i, len);
            i += len;
        }
        text = std::move(out);
    }
};

class Prepend final : public Normalizer {
public:
    explicit Prepend(std::string prefix) : prefix_(std::move(prefix)) {}
    // An empty text gets no prefix, so "" stays "".
    void normalize(std::string& text) const override {
        if (!text.empty()) text.insert(0, prefix_);
    }

private:
    std::string prefix_;
};

// Builds the regex of a Replace or Split section from "pattern": {"String": s} is escaped so s
// matches literally, and {"Regex": r} is used as given.
std::unique_ptr<Regex> patternRegex(Json section, const Where& w) {
    Json pattern = field(section, "pattern", w);
    try {
        if (hasField(pattern, "String"))
            return std::make_unique<Regex>(Regex::escape(stringField(pattern, "String", w)));
        if (hasField(pattern, "Regex"))
            return std::make_unique<Regex>(stringField(pattern, "Regex", w));
    } catch (const TokenizerError&) {
        throw;
    } catch (const std::exception& e) {
        fail(w, e.what());
    }
    fail(w, "\"pattern\" is neither {\"String\": ...} nor {\"Regex\": ...}");
}

class Replace final : public Normalizer {
public:
    // Both "pattern" and "content" are required; an empty content deletes every match.
    Replace(Json section, const Where& w)
        : regex_(patternRegex(section, w)), content_(stringField(section, "content", w)) {}
    void normalize(std::string& text) const override {
        // findAll returns ordered, non-overlapping matches, so copying the gaps and the content
        // alternately rebuilds the text. Example: pattern "a*", content "-", text "baa" gives
        // matches (0,0) and (1,3), so the result is "-" + "b" + "-" = "-b-".
        auto matches = regex_->findAll(text);
        if (matches.empty()) return;
        std::string out;
        std::size_t prev = 0;
        // An empty match inserts the content where it is.
        for (const auto& [s, e] : matches) {
            out.append(text, prev, s - prev);
            out += content_;
            prev = e;
        }
        out.append(text, prev, std::string::npos);
        text = std::move(out);
    }

private:
    std::unique_ptr<Regex> regex_;
    std::string content_;
};

// True for code points in eight fixed ranges; BertNormalizer pads such characters with spaces.
bool isChineseChar(char32_t c) {
    return (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0x3400 && c <= 0x4DBF) ||
           (c >= 0x20000 && c <= 0x2A6DF) || (c >= 0x2A700 && c <= 0x2B73F) ||
           (c >= 0x2B740 && c <= 0x2B81F) || (c >= 0x2B920 && c <= 0x2CEAF) ||
           (c >= 0xF900 && c <= 0xFAFF) || (c >= 0x2F800 && c <= 0x2FA1F);
}

class BertNormalizer final : public Normalizer {
public:
    // clean_text, handle_chinese_chars and lowercase each default to true when absent.
    BertNormalizer(Json section, const Where& w)
        : clean_(boolOr(section, "clean_text", true, w)),
          chinese_(boolOr(section, "handle_chinese_chars", true, w)),
          lowercase_(boolOr(section, "lowercase", true, w)) {
        // When absent, strip_accents follows lowercase, so {"lowercase": false} also turns accent
        // stripping off; an explicit "strip_accents" overrides this either way.
        stripAccents_ = hasField(section, "strip_accents")
                            ? boolOr(section, "strip_accents", false, w)
                            : lowercase_;
    }
    void normalize(std::string& text) const override {
        std::string out;
        out.reserve(text.size());
        // Each code point is cleaned, then padded, then re-encoded; accent stripping and
        // lower-casing run afterwards on the whole result.
        for (std::size_t i = 0; i < text.size();) {
            std::size_t len = 0;
            char32_t c = decodeAt(text, i, len);
            i += len;
            if (clean_) {
                // Tab, newline and carriage return are in category C but are kept here and turned
                // into spaces below; every other category-C code point, NUL and U+FFFD are
                // dropped.
                bool control = c != '\t' && c != '\n' && c != '\r' && isOther(c);
                if (c == 0 || c == 0xFFFD || control) continue;
                if (c == '\t' || c == '\n' || c == '\r' || isWhitespace(c)) c = ' ';
            }
            // A space on each side lets a later whitespace split make each such character its own
            // word: two of them, XY, become " X  Y ".
            if (chinese_ && isChineseChar(c)) {
                out += ' ';
                appendUtf8(out, c);
                out += ' ';
            } else {
                appendUtf8(out, c);
            }
        }
        // Decomposing to NFD first splits an accented letter into its base letter and marks, so
        // dropping the marks below leaves the base letter.
        if (stripAccents_) {
            // Only non-spacing marks go here (enclosing marks stay), unlike StripAccents.
            nfd_.normalize(out);
            std::string kept;
            kept.reserve(out.size());
            for (std::size_t i = 0; i < out.size();) {
                std::size_t len = 0;
                if (u_charType(static_cast<UChar32>(decodeAt(out, i, len))) != U_NON_SPACING_MARK)
                    kept.append(out, i, len);
                i += len;
            }
            out = std::move(kept);
        }
        // Lower-casing comes last, so it sees the accent-stripped text.
        if (lowercase_) out = lowercaseEachChar(out);
        text = std::move(out);
    }

private:
    bool clean_;
    bool chinese_;
    bool lowercase_;
    bool stripAccents_;
    // Each BertNormalizer holds its own NFD wrapper, built even when stripAccents_ is false.
    UnicodeForm nfd_{UnicodeForm::NFD};
};

class NormalizerSequence final : public Normalizer {
public:
    explicit NormalizerSequence(std::vector<std::unique_ptr<Normalizer>> parts)
        : parts_(std::move(parts)) {}
    // Each part sees the text the previous one left; an empty list leaves the text unchanged.
    void normalize(std::string& text) const override {
        for (const auto& p : parts_) p->normalize(text);
    }

private:
    std::vector<std::unique_ptr<Normalizer>> parts_;
};

// ---- pre-tokenizers ----

// Applies `splitOne` to every piece without an id.
template <class F>
void splitEach(std::vector<Piece>& pieces, F splitOne) {
    // Pieces that already carry an id (id >= 0) pass through untouched and keep their place; only
    // the rest are cut. The vector is replaced only at the end, so splitOne never sees its own
    // output.
    std::vector<Piece> out;
    out.reserve(pieces.size() * 2);
    for (Piece& p : pieces) {
        if (p.id >= 0) {
            out.push_back(std::move(p));
        } else {
            splitOne(p, out);
        }
    }
    pieces = std::move(out);
}

// Maps the "behavior" name to a SplitBehavior and returns fallback when the field is absent; any
// other name is an error.
SplitBehavior behaviorOf(Json section, const Where& w, SplitBehavior fallback) {
    if (!hasField(section, "behavior")) return fallback;
    std::string b = stringField(section, "behavior", w);
    if (b == "Removed") return SplitBehavior::Removed;
    if (b == "Isolated") return SplitBehavior::Isolated;
    if (b == "MergedWithPrevious") return SplitBehavior::MergedWithPrevious;
    if (b == "MergedWithNext") return SplitBehavior::MergedWithNext;
    if (b == "Contiguous") return SplitBehavior::Contiguous;
    fail(w, "unsupported split behavior \"" + b + "\"");
}

class Split final : public PreTokenizer {
public:
    Split(Json section, const Where& w)
        : regex_(patternRegex(section, w)),
          behavior_(behaviorOf(section, w, SplitBehavior::Removed)),
          invert_(boolOr(section, "invert", false, w)) {
        // Split requires an explicit "behavior", so the Removed fallback passed to behaviorOf
        // above never takes effect for it.
        if (!hasField(section, "behavior")) fail(w, "Split has no \"behavior\"");
    }
    void split(std::vector<Piece>& pieces) const override {
        splitEach(pieces, [&](const Piece& p, std::vector<Piece>& out) {
            // Spans alternate between the pattern's matches and the gaps around them. invert swaps
            // the two, so the gaps become the delimiters that behavior_ acts on.
            auto spans = spansFromMatches(p.text, regex_->findAll(p.text));
            if (invert_)
                for (Span& s : spans) s.match = !s.match;
            splitPiece(p, std::move(spans), behavior_, out);
        });
    }

private:
    std::unique_ptr<Regex> regex_;
    SplitBehavior behavior_;
    bool invert_;
};

class WhitespaceSplit final : public PreTokenizer {
public:
    void split(std::vector<Piece>& pieces) const override {
        splitEach(pieces, [](const Piece& p, std::vector<Piece>& out) {
            // Whitespace characters are the delimiters and are removed, so runs of whitespace
            // vanish and everything else is kept.
            splitPiece(p, spansFromChars(p.text, isWhitespace), SplitBehavior::Removed, out);
        });
    }
};

class Whitespace final : public PreTokenizer {
public:
    // The regex matches runs of word characters and runs of other non-space characters. Flipping
    // the match flags below makes those runs the kept parts and the whitespace between them the
    // removed delimiters, so "hi, you" becomes "hi", "," and "you".
    Whitespace() : regex_("\\w+|[^\\w\\s]+") {}
    void split(std::vector<Piece>& pieces) const override {
        splitEach(pieces, [&](const Piece& p, std::vector<Piece>& out) {
            auto spans = spansFromMatches(p.text, regex_.findAll(p.text));
            for (Span& s : spans) s.match = !s.match;
            splitPiece(p, std::move(spans), SplitBehavior::Removed, out);
        });
    }

private:
    Regex regex_;
};

// In ASCII, every byte from 0x21 to 0x7E that is not a letter or digit counts, which includes
// symbols such as "$" or "+" that Unicode puts outside category P; above ASCII only category P
// counts.
bool isBertPunctuation(char32_t c) {
    return (c < 0x80 && c > 0x20 && c != 0x7F && !isAlphanumeric(c)) || isPunctuation(c);
}

class Punctuation final : public PreTokenizer {
public:
    explicit Punctuation(SplitBehavior behavior) : behavior_(behavior) {}
    void split(std::vector<Piece>& pieces) const override {
        splitEach(pieces, [&](const Piece& p, std::vector<Piece>& out) {
            splitPiece(p, spansFromChars(p.text, isBertPunctuation), behavior_, out);
        });
    }

private:
    SplitBehavior behavior_;
};

class BertPreTokenizer final : public PreTokenizer {
public:
    void split(std::vector<Piece>& pieces) const override {
        // Order matters: whitespace is split off and removed first, then punctuation is isolated
        // inside each word, so "Hi!you there" becomes "Hi", "!", "you" and "there".
        WhitespaceSplit().split(pieces);
        Punctuation(SplitBehavior::Isolated).split(pieces);
    }
};

class Digits final : public PreTokenizer {
public:
    explicit Digits(bool individual) : individual_(individual) {}
    void split(std::vector<Piece>& pieces) const override {
        splitEach(pieces, [&](const Piece& p, std::vector<Piece>& out) {
            // With individual_, each span from spansFromChars stays its own piece (Isolated).
            // Otherwise Contiguous merges neighbouring spans with the same flag, so a run of
            // digits and a run of non-digits each stay whole.
            splitPiece(p, spansFromChars(p.text, isNumeric),
                       individual_ ? SplitBehavior::Isolated : SplitBehavior::Contiguous, out);
        });
    }

private:
    bool individual_;
};

class Metaspace final : public PreTokenizer {
public:
    enum Scheme { Always, Never, First };
    Metaspace(Json section, const Where& w) {
        // replacement_ keeps the decoded code point and text_ its UTF-8 bytes, because splitting
        // compares code points while replacing appends bytes.
        std::string replacement = stringOr(section, "replacement", "\xE2\x96\x81", w);
        std::size_t len = 0;
        // The comma expression decodes the first character only to learn its byte length; the
        // replacement is accepted only when that length equals the whole string.
        if (replacement.empty() || (decodeAt(replacement, 0, len), len != replacement.size()))
            fail(w, "Metaspace \"replacement\" must be one character");
        replacement_ = decodeAt(replacement, 0, len);
        text_ = replacement;
        // An explicit prepend_scheme wins; otherwise add_prefix_space (default true) maps true to
        // Always and false to Never.
        if (hasField(section, "prepend_scheme")) {
            std::string s = stringField(section, "prepend_scheme", w);
            if (s == "always") {
                scheme_ = Always;
            } else if (s == "never") {
                scheme_ = Never;
            } else if (s == "first") {
                scheme_ = First;
            } else {
                fail(w, "unsupported Metaspace prepend_scheme \"" + s + "\"");
            }
        } else {
            scheme_ = boolOr(section, "add_prefix_space", true, w) ? Always : Never;
        }
        split_ = boolOr(section, "split", true, w);
    }
    void split(std::vector<Piece>& pieces) const override {
        splitEach(pieces, [&](const Piece& p, std::vector<Piece>& out) {
            Piece q;
            q.first = p.first;
            q.text.reserve(p.text.size() + 8);
            // Only the ASCII space is replaced; other whitespace is copied as it is.
            for (char c : p.text) {
                if (c == ' ') {
                    q.text += text_;
                } else {
                    q.text += c;
                }
            }
            // The prefix is added only when the text does not already start with the replacement.
            // Under First it is added only to a piece marked first, and splitPiece keeps that mark
            // only on the part at the start of the original piece.
            bool startsWith = q.text.compare(0, text_.size(), text_) == 0;
            if (!startsWith && (scheme_ == Always || (scheme_ == First && p.first)))
                q.text.insert(0, text_);
            // MergedWithNext joins each replacement character to the text after it: with R as the
            // replacement, "RaRb" becomes "Ra" and "Rb".
            if (split_) {
                char32_t r = replacement_;
                splitPiece(q, spansFromChars(q.text, [r](char32_t c) { return c == r; }),
                           SplitBehavior::MergedWithNext, out);
            } else if (!q.text.empty()) {
                out.push_back(std::move(q));
            }
        });
    }

private:
    char32_t replacement_ = 0x2581;
    std::string text_;
    Scheme scheme_ = Always;
    bool split_ = true;
};

// Byte -> printable character of the byte-level alphabet.
const std::vector<std::string>& byteAlphabet() {
    // Built once, on the first call; C++ static initialization makes that single construction
    // thread-safe.
    static const std::vector<std::string> table = [] {
        std::vector<std::string> t(256);
        int n = 0;
        for (int b = 0; b < 256; ++b) {
            // Printable bytes map to the code point of the same value; the other bytes, in
            // increasing order, take successive code points from 256 on. Byte 0 gets 256, and the
            // space byte 32, the 33rd such byte, gets 288; the 68 non-printable bytes use 256 to
            // 323.
            bool printable =
                (b >= 33 && b <= 126) || (b >= 161 && b <= 172) || (b >= 174 && b <= 255);
            char32_t c = printable ? char32_t(b) : char32_t(256 + n++);
            appendUtf8(t[static_cast<std::size_t>(b)], c);
        }
        return t;
    }();
    return table;
}

class ByteLevel final : public PreTokenizer {
public:
    // Both flags default to true. The regex is built only when use_regex is on, so regex_ stays
    // null otherwise.
    ByteLevel(Json section, const Where& w)
        : addPrefixSpace_(boolOr(section, "add_prefix_space", true, w)),
          useRegex_(boolOr(section, "use_regex", true, w)) {
        if (useRegex_)
            regex_ = std::make_unique<Regex>(
                "'s|'t|'re|'ve|'m|'ll|'d| ?\\p{L}+| ?\\p{N}+| "
                "?[^\\s\\p{L}\\p{N}]+|\\s+(?!\\S)|\\s+");
    }
    void split(std::vector<Piece>& pieces) const override {
        splitEach(pieces, [&](const Piece& p, std::vector<Piece>& out) {
            Piece q = p;
            // The prefix space is added only when the text does not already start with one, and an
            // empty text becomes " ".
            if (addPrefixSpace_ && (q.text.empty() || q.text[0] != ' ')) q.text.insert(0, " ");
            // Records where this piece's output starts, so the loop below byte-maps only the new
            // pieces and not ones already mapped.
            std::size_t from = out.size();
            if (useRegex_) {
                // Isolated keeps both the matches and any gaps between them, so no byte of the
                // text is lost.
                splitPiece(q, spansFromMatches(q.text, regex_->findAll(q.text)),
                           SplitBehavior::Isolated, out);
            } else if (!q.text.empty()) {
                out.push_back(std::move(q));
            }
            const auto& alphabet = byteAlphabet();
            for (std::size_t i = from; i < out.size(); ++i) {
                std::string mapped;
                mapped.reserve(out[i].text.size() * 2);
                // Every byte, including each byte of a multi-byte character, is replaced by its
                // alphabet string. Mapped pieces therefore contain no raw space or control byte,
                // and every byte from 0x80 up becomes a two-byte character.
                for (char c : out[i].text) mapped += alphabet[static_cast<unsigned char>(c)];
                out[i].text = std::move(mapped);
            }
        });
    }

private:
    bool addPrefixSpace_;
    bool useRegex_;
    std::unique_ptr<Regex> regex_;
};

class PreTokenizerSequence final : public PreTokenizer {
public:
    explicit PreTokenizerSequence(std::vector<std::unique_ptr<PreTokenizer>> parts)
        : parts_(std::move(parts)) {}
    void split(std::vector<Piece>& pieces) const override {
        // Each pre-tokenizer works on the whole piece list the previous one produced.
        for (const auto& p : parts_) p->split(pieces);
    }

private:
    std::vector<std::unique_ptr<PreTokenizer>> parts_;
};

// ---- post-processors ----

class Template final : public PostProcessor {
public:
    // Only the "single" template is read. Each "special_tokens" entry must give an "ids" list
    // whose ids lie in 0..INT32_MAX.
    Template(Json section, const Where& w) {
        std::map<std::string, std::vector<std::int32_t>> special;
        if (hasField(section, "special_tokens")) {
            simdjson::dom::object tokens;
            if (section["special_tokens"].get(tokens) != simdjson::SUCCESS)
                fail(w, "\"special_tokens\" is not an object");
            for (auto [key, value] : tokens) {
                simdjson::dom::array ids;
                if (value["ids"].get(ids) != simdjson::SUCCESS)
                    fail(w, "special token \"" + std::string(key) + "\" has no \"ids\"");
                std::vector<std::int32_t> list;
                for (Json id : ids) {
                    std::int64_t v = 0;
                    if (id.get(v) != simdjson::SUCCESS || v < 0 || v > INT32_MAX)
                        fail(w, "special token \"" + std::string(key) + "\" has an invalid id");
                    list.push_back(static_cast<std::int32_t>(v));
                }
                special[std::string(key)] = std::move(list);
            }
        }
        Json single = field(section, "single", w);
        // A special token named in the template but not listed under "special_tokens" is an error.
        auto addSpecial = [&](const std::string& name) {
            auto it = special.find(name);
            if (it == special.end())
                fail(w, "template names special token \"" + name + "\" without ids");
            pieces_.push_back(it->second);
        };
        simdjson::dom::array list;
        if (single.get(list) != simdjson::SUCCESS)
            fail(w,
                 "\"single\" is not a list of {\"Sequence\": ...} and {\"SpecialToken\": ...} "
                 "pieces");
        // In template order, each $A becomes an empty entry in pieces_ and each special token a
        // copy of its ids; "A" is the only sequence id accepted.
        for (Json item : list) {
            if (hasField(item, "Sequence")) {
                std::string id = stringField(item["Sequence"].value(), "id", w);
                if (id != "A") fail(w, "single template refers to sequence \"" + id + "\"");
                pieces_.push_back({});
                hasSequence_ = true;
            } else if (hasField(item, "SpecialToken")) {
                addSpecial(stringField(item["SpecialToken"].value(), "id", w));
            } else {
                fail(w, "template piece is neither Sequence nor SpecialToken");
            }
        }
        // Example: special tokens S = [1] and E = [2] with template S, $A, E give pieces_ {[1],
        // {}, [2]} and added_ 2, and process then turns [7, 8] into [1, 7, 8, 2].
        if (!hasSequence_) fail(w, "single template has no $A");
        for (const auto& p : pieces_) added_ += p.size();
    }
    std::size_t addedTokens() const override { return added_; }
    // Entries are emitted in order, and each empty entry stands for the whole input, so a template
    // with two $A copies the input twice.
    void process(std::vector<std::int32_t>& ids) const override {
        std::vector<std::int32_t> out;
        out.reserve(ids.size() + added_);
        for (const auto& p : pieces_) {
            if (p.empty()) {
                out.insert(out.end(), ids.begin(), ids.end());
            } else {
                out.insert(out.end(), p.begin(), p.end());
            }
        }
        ids = std::move(out);
    }

private:
    std::vector<std::vector<std::int32_t>> pieces_;  // empty = the sequence
    bool hasSequence_ = false;
    std::size_t added_ = 0;
};

// [first] $A [last]: BertProcessing (cls, sep) and RobertaProcessing (cls, sep).
class Around final : public PostProcessor {
public:
    // The output is always first_, then the ids, then last_, which is why addedTokens returns a
    // fixed 2.
    Around(Json section, const Where& w)
        : first_(idOf(section, "cls", w)), last_(idOf(section, "sep", w)) {}
    std::size_t addedTokens() const override { return 2; }
    void process(std::vector<std::int32_t>& ids) const override {
        std::vector<std::int32_t> out;
        out.reserve(ids.size() + 2);
        out.push_back(first_);
        out.insert(out.end(), ids.begin(), ids.end());
        out.push_back(last_);
        ids = std::move(out);
    }

private:
    // The value must be a two-element array; only its second element is read, as an id in
    // 0..INT32_MAX.
    static std::int32_t idOf(Json section, std::string_view key, const Where& w) {
        simdjson::dom::array pair;
        std::int64_t id = 0;
        if (field(section, key, w).get(pair) != simdjson::SUCCESS || pair.size() != 2 ||
            pair.at(1).get(id) != simdjson::SUCCESS || id < 0 || id > INT32_MAX)
            fail(w, "\"" + std::string(key) + "\" is not [token, id]");
        return static_cast<std::int32_t>(id);
    }
    std::int32_t first_;
    std::int32_t last_;
};

class NoSpecialTokens final : public PostProcessor {
public:
    // The byte-level post-processor adds nothing, so the ids pass through untouched.
    std::size_t addedTokens() const override { return 0; }
    void process(std::vector<std::int32_t>&) const override {}
};

class PostSequence final : public PostProcessor {
public:
    explicit PostSequence(std::vector<std::unique_ptr<PostProcessor>> parts)
        : parts_(std::move(parts)) {}
    // The count is the sum over the parts, matching process, which runs every part in order on the
    // ids the previous part returned.
    std::size_t addedTokens() const override {
        std::size_t n = 0;
        for (const auto& p : parts_) n += p->addedTokens();
        return n;
    }
    void process(std::vector<std::int32_t>& ids) const override {
        for (const auto& p : parts_) p->process(ids);
    }

private:
    std::vector<std::unique_ptr<PostProcessor>> parts_;
};

// Fails unless the key holds a JSON array; each Sequence reads its parts through it.
simdjson::dom::array listField(Json section, std::string_view key, const Where& w) {
    simdjson::dom::array list;
    if (field(section, key, w).get(list) != simdjson::SUCCESS)
        fail(w, "\"" + std::string(key) + "\" is not a list");
    return list;
}

}  // namespace

// Dispatches on the section's type. A Sequence recurses into each part with the same w, so an
// error in a nested part reports the location of the outer section.
std::unique_ptr<Normalizer> makeNormalizer(Json section, const Where& w) {
    std::string type = typeOf(section, w);
    if (type == "Sequence") {
        std::vector<std::unique_ptr<Normalizer>> parts;
        for (Json part : listField(section, "normalizers", w))
            parts.push_back(makeNormalizer(part, w));
        return std::make_unique<NormalizerSequence>(std::move(parts));
    }
    if (type == "NFC") return std::make_unique<UnicodeForm>(UnicodeForm::NFC);
    if (type == "NFD") return std::make_unique<UnicodeForm>(UnicodeForm::NFD);
    if (type == "NFKC") return std::make_unique<UnicodeForm>(UnicodeForm::NFKC);
    if (type == "NFKD") return std::make_unique<UnicodeForm>(UnicodeForm::NFKD);
    if (type == "Lowercase") return std::make_unique<Lowercase>();
    if (type == "StripAccents") return std::make_unique<StripAccents>();
    // Strip trims both ends unless strip_left or strip_right is set to false.
    if (type == "Strip")
        return std::make_unique<Strip>(boolOr(section, "strip_left", true, w),
                                       boolOr(section, "strip_right", true, w));
    if (type == "Prepend") return std::make_unique<Prepend>(stringField(section, "prepend", w));
    if (type == "Replace") return std::make_unique<Replace>(section, w);
    if (type == "BertNormalizer") return std::make_unique<BertNormalizer>(section, w);
    fail(w, "unsupported normalizer type \"" + type + "\"");
}

// Same dispatch for pre-tokenizers: Punctuation defaults to Isolated, and Digits keeps runs whole
// unless individual_digits is true.
std::unique_ptr<PreTokenizer> makePreTokenizer(Json section, const Where& w) {
    std::string type = typeOf(section, w);
    if (type == "Sequence") {
        std::vector<std::unique_ptr<PreTokenizer>> parts;
        for (Json part : listField(section, "pretokenizers", w))
            parts.push_back(makePreTokenizer(part, w));
        return std::make_unique<PreTokenizerSequence>(std::move(parts));
    }
    if (type == "Metaspace") return std::make_unique<Metaspace>(section, w);
    if (type == "Split") return std::make_unique<Split>(section, w);
    if (type == "WhitespaceSplit") return std::make_unique<WhitespaceSplit>();
    if (type == "Whitespace") return std::make_unique<Whitespace>();
    if (type == "Punctuation")
        return std::make_unique<Punctuation>(behaviorOf(section, w, SplitBehavior::Isolated));
    if (type == "Digits")
        return std::make_unique<Digits>(boolOr(section, "individual_digits", false, w));
    if (type == "ByteLevel") return std::make_unique<ByteLevel>(section, w);
    if (type == "BertPreTokenizer") return std::make_unique<BertPreTokenizer>();
    fail(w, "unsupported pre-tokenizer type \"" + type + "\"");
}

// As a post-processor, ByteLevel adds no tokens; BertProcessing and RobertaProcessing share Around
// and read only cls and sep.
std::unique_ptr<PostProcessor> makePostProcessor(Json section, const Where& w) {
    std::string type = typeOf(section, w);
    if (type == "Sequence") {
        std::vector<std::unique_ptr<PostProcessor>> parts;
        for (Json part : listField(section, "processors", w))
            parts.push_back(makePostProcessor(part, w));
        return std::make_unique<PostSequence>(std::move(parts));
    }
    if (type == "TemplateProcessing") return std::make_unique<Template>(section, w);
    if (type == "BertProcessing" || type == "RobertaProcessing")
        return std::make_unique<Around>(section, w);
    if (type == "ByteLevel") return std::make_unique<NoSpecialTokens>();
    fail(w, "unsupported post-processor type \"" + type + "\"");
}

}  // namespace platform::tok
