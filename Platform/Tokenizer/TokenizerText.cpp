// Text helpers of the tokenizer: UTF-8 decoding, Unicode character classes (ICU), the
// Oniguruma regex wrapper, the vocabulary and merge hash tables, and splitting a piece by a
// match list with one of the split behaviours.
#include <unicode/uchar.h>
#include <unicode/ustring.h>

// Stops oniguruma.h from defining its own UChar, which would clash with the UChar type of the ICU
// headers above.
#define ONIG_ESCAPE_UCHAR_COLLISION 1
#include <oniguruma.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <stdexcept>

#include "Platform/Parallel.hpp"
#include "Platform/Tokenizer/TokenizerParts.hpp"

namespace platform::tok {

// ---- UTF-8 ----

char32_t decodeAt(std::string_view s, std::size_t i, std::size_t& len) {
    // Takes the length from the lead byte alone and checks neither the continuation bytes nor the
    // end of s, so i must start a complete character; a lone continuation byte (0x80 to 0xBF) is
    // read as a two-byte lead. Example: C3 A9 gives (0x03 << 6) | 0x29 = 0xE9 with len 2.
    auto b = static_cast<unsigned char>(s[i]);
    if (b < 0x80) {
        len = 1;
        return b;
    }
    if (b < 0xE0) {
        len = 2;
        return (char32_t(b & 0x1F) << 6) | (static_cast<unsigned char>(s[i + 1]) & 0x3F);
    }
    if (b < 0xF0) {
        len = 3;
        return (char32_t(b & 0x0F) << 12) |
               (char32_t(static_cast<unsigned char>(s[i + 1]) & 0x3F) << 6) |
               (static_cast<unsigned char>(s[i + 2]) & 0x3F);
    }
    len = 4;
    return (char32_t(b & 0x07) << 18) |
           (char32_t(static_cast<unsigned char>(s[i + 1]) & 0x3F) << 12) |
           (char32_t(static_cast<unsigned char>(s[i + 2]) & 0x3F) << 6) |
           (static_cast<unsigned char>(s[i + 3]) & 0x3F);
}

void appendUtf8(std::string& out, char32_t c) {
    // Inverse of decodeAt: one to four bytes depending on the size of c, so U+00E9 becomes C3 A9.
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// The WHATWG (and Unicode "best practice") rule: one U+FFFD for each maximal subpart of
// an ill-formed sequence, that is, a lead byte followed by as many continuation bytes as
// are still allowed after it; the byte that breaks the sequence starts over. So
// "ED A0 80" (a surrogate) gives three U+FFFD and a truncated "E2 82" one.
std::string sanitizeUtf8(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    std::size_t i = 0;
    while (i < s.size()) {
        const auto b = static_cast<unsigned char>(s[i]);
        if (b < 0x80) {
            out += static_cast<char>(b);
            ++i;
            continue;
        }
        std::size_t gereken = 0;               // continuation bytes after the lead
        unsigned char alt = 0x80, ust = 0xBF;  // the range allowed for the first of them
        if (b >= 0xC2 && b <= 0xDF) {
            gereken = 1;
        } else if (b >= 0xE0 && b <= 0xEF) {
            gereken = 2;
            if (b == 0xE0) alt = 0xA0;  // no overlong form
            if (b == 0xED) ust = 0x9F;  // no surrogate
        } else if (b >= 0xF0 && b <= 0xF4) {
            gereken = 3;
            if (b == 0xF0) alt = 0x90;  // no overlong form
            if (b == 0xF4) ust = 0x8F;  // nothing above U+10FFFF
        }
        // n counts the lead byte, so a complete sequence has n == gereken + 1. For a lead of 0x80
        // to 0xC1 or 0xF5 to 0xFF, gereken stays 0, the loop never runs and that single byte
        // becomes one U+FFFD.
        std::size_t n = 1;  // bytes of the sequence that fit so far
        // The loop stops at the end of s, so a sequence cut off there yields one U+FFFD for the
        // bytes that were present.
        while (n <= gereken && i + n < s.size()) {
            const auto c = static_cast<unsigned char>(s[i + n]);
            if (c < alt || c > ust) break;
            // Only the first continuation byte has a narrowed range; the others take the full
            // 0x80..0xBF.
            alt = 0x80;
            ust = 0xBF;
            ++n;
        }
        if (gereken > 0 && n == gereken + 1) {
            out.append(s.substr(i, n));
        } else {
            appendUtf8(out, 0xFFFD);
        }
        // i advances by n even on failure, so the byte that broke the sequence is read again as
        // the start of a new one.
        i += n;
    }
    return out;
}

// ---- character classes ----

bool isWhitespace(char32_t c) {
    // In ASCII this means the space and 0x09 through 0x0D; other code points use the Unicode
    // White_Space property.
    if (c < 0x80) return c == ' ' || (c >= 0x09 && c <= 0x0D);
    return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_WHITE_SPACE);
}

bool isNumeric(char32_t c) {
    // In ASCII only 0-9 count; beyond it decimal, letter and other numbers all count.
    if (c < 0x80) return c >= '0' && c <= '9';
    auto mask = U_GET_GC_MASK(static_cast<UChar32>(c));
    return (mask & (U_GC_ND_MASK | U_GC_NL_MASK | U_GC_NO_MASK)) != 0;
}

bool isAlphanumeric(char32_t c) {
    if (c < 0x80) return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    // Beyond ASCII a character counts if it is Alphabetic or numeric by isNumeric.
    return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_ALPHABETIC) || isNumeric(c);
}

bool isPunctuation(char32_t c) {
    return (U_GET_GC_MASK(static_cast<UChar32>(c)) & U_GC_P_MASK) != 0;
}

bool isOther(char32_t c) {
    return (U_GET_GC_MASK(static_cast<UChar32>(c)) & U_GC_C_MASK) != 0;
}

bool isCombiningMark(char32_t c) {
    return (U_GET_GC_MASK(static_cast<UChar32>(c)) & U_GC_M_MASK) != 0;
}

bool isWordChar(char32_t c) {
    // In ASCII only letters, digits and "_" count; beyond it Alphabetic characters, marks, decimal
    // digits, connector punctuation and join controls do.
    if (c < 0x80) return isAlphanumeric(c) || c == '_';
    auto mask = U_GET_GC_MASK(static_cast<UChar32>(c));
    return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_ALPHABETIC) ||
           (mask & (U_GC_M_MASK | U_GC_ND_MASK | U_GC_PC_MASK)) != 0 ||
           u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_JOIN_CONTROL);
}

// Lower-cases each code point alone with the root locale, so the result never depends on
// neighbouring characters; ASCII A-Z just gets 32 added.
std::string lowercaseEachChar(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size();) {
        std::size_t len = 0;
        char32_t c = decodeAt(s, i, len);
        i += len;
        if (c < 0x80) {
            out += static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
            continue;
        }
        UChar src[2];
        int32_t srcLen = 0;
        // A code point above U+FFFF needs two UTF-16 units, hence src[2]; dst leaves room for a
        // lower-case form longer than one unit.
        U16_APPEND_UNSAFE(src, srcLen, static_cast<UChar32>(c));
        UChar dst[8];
        UErrorCode status = U_ZERO_ERROR;
        int32_t n = u_strToLower(dst, 8, src, srcLen, "", &status);
        // On an ICU error the original character is kept.
        if (U_FAILURE(status)) {
            appendUtf8(out, c);
            continue;
        }
        for (int32_t k = 0; k < n;) {
            UChar32 d;
            U16_NEXT(dst, k, n, d);
            appendUtf8(out, static_cast<char32_t>(d));
        }
    }
    return out;
}

void parallelFor(std::size_t count, std::size_t minPerThread,
                 const std::function<void(std::size_t, std::size_t)>& work) {
    // Splits [0, count) into contiguous ranges, one per minPerThread items, at least one and at
    // most the thread count; a minPerThread of 0 is treated as 1. Example: count 10000 and
    // minPerThread 4096 on eight threads give 2 parts, [0, 5000) and [5000, 10000); count 100
    // gives one part.
    const auto most = static_cast<std::size_t>(platform::parallel::threads());
    const std::size_t parts =
        std::clamp<std::size_t>(count / std::max<std::size_t>(1, minPerThread), 1, most);
    platform::parallel::forEach(static_cast<int>(parts), [&](int p) {
        const auto part = static_cast<std::size_t>(p);
        // The bounds of neighbouring parts meet exactly, so every index goes to exactly one call.
        work(count * part / parts, count * (part + 1) / parts);
    });
}

// ---- Regex ----

namespace {
void initOniguruma() {
    // onig_initialize runs once per process, on whichever thread builds the first Regex.
    static std::once_flag once;
    std::call_once(once, [] {
        OnigEncoding encodings[] = {ONIG_ENCODING_UTF8};
        onig_initialize(encodings, 1);
    });
}
}  // namespace

Regex::Regex(const std::string& pattern) {
    initOniguruma();
    OnigRegex re = nullptr;
    OnigErrorInfo info;
    const auto* p = reinterpret_cast<const OnigUChar*>(pattern.data());
    // Patterns use Oniguruma's default syntax on UTF-8 with no options; on an error, Oniguruma's
    // message goes into the thrown runtime_error.
    int r = onig_new(&re, p, p + pattern.size(), ONIG_OPTION_NONE, ONIG_ENCODING_UTF8,
                     ONIG_SYNTAX_DEFAULT, &info);
    if (r != ONIG_NORMAL) {
        OnigUChar message[ONIG_MAX_ERROR_MESSAGE_LEN];
        onig_error_code_to_str(message, r, &info);
        throw std::runtime_error("invalid regular expression \"" + pattern +
                                 "\": " + reinterpret_cast<const char*>(message));
    }
    regex_ = re;
}

Regex::~Regex() {
    if (regex_ != nullptr) onig_free(static_cast<OnigRegex>(regex_));
}

std::string Regex::escape(std::string_view literal) {
    std::string out;
    for (char ch : literal) {
        // A NUL byte is kept out of the check because strchr would match the set's own terminator.
        if (ch != '\0' && std::strchr("\\.+*?()|[]{}^$", ch) != nullptr) out += '\\';
        out += ch;
    }
    return out;
}

// Returns byte ranges [start, end) of successive leftmost matches, each search starting where the
// previous match ended.
std::vector<std::pair<std::size_t, std::size_t>> Regex::findAll(std::string_view text) const {
    std::vector<std::pair<std::size_t, std::size_t>> found;
    auto re = static_cast<OnigRegex>(regex_);
    OnigRegion* region = onig_region_new();
    const auto* begin = reinterpret_cast<const OnigUChar*>(text.data());
    const auto* end = begin + text.size();
    std::size_t from = 0;
    bool haveLast = false;
    std::size_t lastEnd = 0;
    // Example: "a*" on "baa" yields (0,0) and then (1,3); the empty match at 3 is skipped, and the
    // loop ends there.
    while (from <= text.size()) {
        int r = onig_search(re, begin, end, begin + from, end, region, ONIG_OPTION_NONE);
        // A negative result means no further match or a search error; either way the search stops.
        if (r < 0) break;
        auto s = static_cast<std::size_t>(region->beg[0]);
        auto e = static_cast<std::size_t>(region->end[0]);
        if (s == e && haveLast && lastEnd == e) {
            // No empty match right after the previous match: step one character on.
            if (from >= text.size()) break;
            std::size_t len = 0;
            decodeAt(text, from, len);
            from += len;
            continue;
        }
        from = e;
        lastEnd = e;
        haveLast = true;
        found.emplace_back(s, e);
        // After an empty match, from stays put, so the next search finds the same empty match and
        // the branch above steps past it; at the end of the text there is nothing left to step
        // over.
        if (s == e) {
            if (from >= text.size()) break;
        }
    }
    // The second argument 1 frees the region struct itself along with its arrays.
    onig_region_free(region, 1);
    return found;
}

// ---- hash tables ----

namespace {
std::uint32_t hashText(std::string_view s) {
    // Mixes in the length, then eight bytes at a time, then the zero-padded tail, and keeps the
    // low 32 bits.
    std::uint64_t h = 0x9E3779B97F4A7C15ull ^ s.size();
    std::size_t i = 0;
    for (; i + 8 <= s.size(); i += 8) {
        std::uint64_t chunk;
        std::memcpy(&chunk, s.data() + i, 8);
        h = (h ^ chunk) * 0xff51afd7ed558ccdull;
        h ^= h >> 32;
    }
    std::uint64_t tail = 0;
    // Copies the remaining 0 to 7 bytes into a zeroed word, so the input needs no padding.
    std::memcpy(&tail, s.data() + i, s.size() - i);
    h = (h ^ tail) * 0xc4ceb3f99e7c4bd3ull;
    h ^= h >> 29;
    h *= 0xbf58476d1ce4e5b9ull;
    h ^= h >> 32;
    return static_cast<std::uint32_t>(h) | 1u;  // 0 marks an empty slot
}

// Returns the smallest power of two, at least 16, that is at least 2n, which keeps the load at or
// below one half; n = 10 gives 32 and n = 8 gives 16. The power of two lets masking replace a
// modulo.
std::size_t capacityFor(std::size_t n) {
    std::size_t cap = 16;
    while (cap < n * 2) cap *= 2;
    return cap;
}
}  // namespace

void VocabMap::reserve(std::size_t n) {
    // Never shrinks. On growth, each stored slot is placed again by linear probing; its inline
    // text or arena offset moves with it, so arena_ is unchanged.
    if (slots_.size() >= capacityFor(n)) return;
    std::vector<Slot> old = std::move(slots_);
    slots_.assign(capacityFor(n), Slot{});
    std::size_t mask = slots_.size() - 1;
    for (const Slot& s : old) {
        if (s.hash == 0) continue;
        std::size_t i = s.hash & mask;
        while (slots_[i].hash != 0) i = (i + 1) & mask;
        slots_[i] = s;
    }
}

void VocabMap::grow() {
    // Called when one more entry would push the load past one half.
    reserve(std::max<std::size_t>(16, count_ * 2 + 2));
}

bool VocabMap::insert(std::string_view text, std::int32_t id) {
    // Keeping the load at or below one half means probing always reaches an empty slot; an empty
    // table first grows to 32 slots.
    if ((count_ + 1) * 2 > slots_.size()) grow();
    return insertHashed(text, hashText(text), id);
}

void VocabMap::insertAll(const std::vector<std::pair<std::string_view, std::int32_t>>& entries) {
    // The table is sized once up front, so no growth happens in the loop. Hashing everything first
    // lets the slot kAhead entries ahead be prefetched while the current entry is placed.
    reserve(count_ + entries.size());
    std::vector<std::uint32_t> hashes(entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i) hashes[i] = hashText(entries[i].first);
    const std::size_t mask = slots_.size() - 1;
    constexpr std::size_t kAhead = 16;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (i + kAhead < entries.size()) __builtin_prefetch(&slots_[hashes[i + kAhead] & mask], 1);
        insertHashed(entries[i].first, hashes[i], entries[i].second);
    }
}

// Returns the hash so a later find(text, h) need not hash again, after the slot has started
// loading into cache.
std::uint32_t VocabMap::prefetch(std::string_view text) const {
    std::uint32_t h = hashText(text);
    if (!slots_.empty()) __builtin_prefetch(&slots_[h & (slots_.size() - 1)]);
    return h;
}

bool VocabMap::insertHashed(std::string_view text, std::uint32_t h, std::int32_t id) {
    std::size_t mask = slots_.size() - 1;
    std::size_t i = h & mask;
    while (slots_[i].hash != 0) {
        const Slot& s = slots_[i];
        // A text already present keeps its first id; false is returned and count_ is unchanged.
        if (s.hash == h && textOf(s) == text) return false;
        i = (i + 1) & mask;
    }
    Slot& slot = slots_[i];
    slot.hash = h;
    slot.id = id;
    slot.length = static_cast<std::uint32_t>(text.size());
    // Texts of up to kInline bytes live in the slot itself; longer ones are appended to arena_ and
    // located by offset.
    if (text.size() <= kInline) {
        std::memcpy(slot.text, text.data(), text.size());
    } else {
        slot.offset = static_cast<std::uint32_t>(arena_.size());
        arena_.append(text);
    }
    ++count_;
    return true;
}

std::int32_t VocabMap::find(std::string_view text) const {
    return find(text, hashText(text));
}

std::int32_t VocabMap::find(std::string_view text, std::uint32_t h) const {
    // A table with no slots yet finds nothing; -1 is the not-found result.
    if (slots_.empty()) return -1;
    std::size_t mask = slots_.size() - 1;
    for (std::size_t i = h & mask;; i = (i + 1) & mask) {
        const Slot& s = slots_[i];
        if (s.hash == 0) return -1;
        // Comparing hash and length first avoids most byte comparisons; the probe stops at the
        // first empty slot, which exists because the load stays at or below one half.
        if (s.hash == h && s.length == text.size()) {
            const char* stored = s.length <= kInline ? s.text : arena_.data() + s.offset;
            bool same = true;
            for (std::size_t k = 0; k < text.size() && same; ++k) same = stored[k] == text[k];
            if (same) return s.id;
        }
    }
}

// Builds a compressed table in which offsets_[l] to offsets_[l + 1] is the range in items_ of
// merges whose left id is l; every entry's left must be below idCount.
void MergeMap::build(std::vector<Entry> entries, std::size_t idCount) {
    offsets_.assign(idCount + 1, 0);
    // Counts go one slot to the right so the prefix sum below turns them into start offsets; fill
    // then serves as a write cursor for each group.
    for (const Entry& e : entries) ++offsets_[static_cast<std::size_t>(e.left) + 1];
    for (std::size_t i = 1; i < offsets_.size(); ++i) offsets_[i] += offsets_[i - 1];
    std::vector<std::uint32_t> fill(offsets_.begin(), offsets_.end() - 1);
    items_.assign(entries.size(), Item{});
    for (const Entry& e : entries)
        items_[fill[static_cast<std::size_t>(e.left)]++] = Item{e.right, e.rank, e.merged};
    // Sort each group by right id (groups in parallel); then, of duplicates, keep the last given.
    parallelFor(idCount, 4096, [&](std::size_t first, std::size_t last) {
        for (std::size_t id = first; id < last; ++id)
            std::sort(items_.begin() + offsets_[id], items_.begin() + offsets_[id + 1],
                      [](const Item& a, const Item& b) {
                          // Ties on right are ordered by rank, so among duplicates the highest
                          // rank ends up last and is the one the compaction keeps. Example: for
                          // one left id, (7, rank 2), (3, rank 9), (7, rank 4) sort to (3, 9), (7,
                          // 2), (7, 4) and compact to (3, 9), (7, 4).
                          return a.right != b.right ? a.right < b.right : a.rank < b.rank;
                      });
    });
    // Compacts in place; out never passes k, so no item is overwritten before it is read. begin
    // and end are read before offsets_[id] is rewritten, and offsets_[id + 1] is rewritten only on
    // the next id, after its old value has served as end.
    std::size_t out = 0;
    for (std::size_t id = 0; id < idCount; ++id) {
        const std::uint32_t begin = offsets_[id];
        const std::uint32_t end = offsets_[id + 1];
        offsets_[id] = static_cast<std::uint32_t>(out);
        for (std::uint32_t k = begin; k < end; ++k) {
            if (out > offsets_[id] && items_[out - 1].right == items_[k].right) {
                items_[out - 1] = items_[k];
            } else {
                items_[out++] = items_[k];
            }
        }
    }
    offsets_[idCount] = static_cast<std::uint32_t>(out);
    items_.resize(out);
}

bool MergeMap::find(std::int32_t left, std::int32_t right, std::uint32_t& rank,
                    std::int32_t& merged) const {
    auto l = static_cast<std::size_t>(left);
    // A left id beyond the table has no merges.
    if (l + 1 >= offsets_.size()) return false;
    auto begin = items_.begin() + offsets_[l];
    auto end = items_.begin() + offsets_[l + 1];
    // Each group is sorted by right id, so a binary search finds the pair.
    auto it = std::lower_bound(begin, end, right,
                               [](const Item& a, std::int32_t r) { return a.right < r; });
    if (it == end || it->right != right) return false;
    rank = it->rank;
    merged = it->merged;
    return true;
}

// ---- splitting ----

std::vector<Span> spansFromMatches(
    std::string_view text, const std::vector<std::pair<std::size_t, std::size_t>>& matches) {
    std::vector<Span> spans;
    // An empty text yields one empty non-match span, which splitPiece then drops, so an empty
    // piece produces no output.
    if (text.empty()) {
        spans.push_back({0, 0, false});
        return spans;
    }
    std::size_t prev = 0;
    for (const auto& [s, e] : matches) {
        // Gaps before, between and after the matches become non-match spans, and empty matches add
        // empty match spans. Example: "a b" with match (1,2) gives the gap [0,1), the match [1,2)
        // and the gap [2,3).
        if (prev != s) spans.push_back({prev, s, false});
        spans.push_back({s, e, true});
        prev = e;
    }
    if (prev != text.size()) spans.push_back({prev, text.size(), false});
    return spans;
}

void splitPiece(const Piece& piece, std::vector<Span> spans, SplitBehavior behavior,
                std::vector<Piece>& out) {
    // Each behavior turns spans into parts and marks the ones to drop; the loop at the end then
    // cuts the kept parts from the piece text.
    std::vector<std::pair<Span, bool>> parts;  // span, removed
    switch (behavior) {
        // Isolated keeps every span as its own part, matches and gaps alike.
        case SplitBehavior::Isolated:
            for (const Span& s : spans) parts.push_back({s, false});
            break;
        // Removed drops the matches and keeps the gaps.
        case SplitBehavior::Removed:
            for (const Span& s : spans) parts.push_back({s, s.match});
            break;
        case SplitBehavior::Contiguous: {
            // previous starts false and parts.empty() guards the first span, so the first span
            // always opens a part; flags F, T, T, F give the parts F, TT, F.
            bool previous = false;
            for (const Span& s : spans) {
                if (s.match == previous && !parts.empty()) {
                    parts.back().first.end = s.end;
                } else {
                    parts.push_back({s, false});
                }
                previous = s.match;
            }
            break;
        }
        case SplitBehavior::MergedWithPrevious: {
            bool previous = false;
            for (const Span& s : spans) {
                // A match joins the part before it unless that part ended with a match: "x" (gap),
                // "," (match), "y" (gap) give "x," and "y".
                if (s.match && !previous && !parts.empty()) {
                    parts.back().first.end = s.end;
                } else {
                    parts.push_back({s, false});
                }
                previous = s.match;
            }
            break;
        }
        case SplitBehavior::MergedWithNext: {
            bool previous = false;
            // Walks backwards so that a match joins the part after it, then reverses into text
            // order: "x", "_" (match), "y" give "x" and "_y".
            for (auto it = spans.rbegin(); it != spans.rend(); ++it) {
                if (it->match && !previous && !parts.empty()) {
                    parts.back().first.begin = it->begin;
                } else {
                    parts.push_back({*it, false});
                }
                previous = it->match;
            }
            std::reverse(parts.begin(), parts.end());
            break;
        }
    }
    for (const auto& [span, removed] : parts) {
        // Removed parts and empty parts produce no piece.
        if (removed || span.end <= span.begin) continue;
        Piece p;
        p.text = piece.text.substr(span.begin, span.end - span.begin);
        // Only a part starting at offset 0 of a first piece stays first.
        p.first = piece.first && span.begin == 0;
        out.push_back(std::move(p));
    }
}

}  // namespace platform::tok
