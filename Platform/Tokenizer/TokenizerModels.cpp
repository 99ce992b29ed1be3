// The models that turn one pre-tokenized word into ids: BPE (ranked merges, byte fallback,
// unknown-token fusing, subword prefix and word suffix, whole-word lookup), Unigram (Viterbi
// over the piece scores), WordPiece (greedy longest match) and WordLevel (whole-word lookup).
#include <algorithm>
#include <cstdio>
#include <limits>
#include <mutex>
#include <optional>
#include <queue>

#include "Platform/Tokenizer/TokenizerJson.hpp"

namespace platform::tok {
namespace {

// Formats a byte as the byte-fallback token text, "<0x" plus two upper-case hex digits plus ">",
// for example 10 gives "<0x0A>"; the six characters and the terminator fit in the eight-byte
// buffer.
std::string byteToken(unsigned char b) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "<0x%02X>", b);
    return buf;
}

// Vocabulary given as an object {"token": id, ...}.
std::size_t readVocabObject(Json section, const Where& w, VocabMap& vocab) {
    // Returns one more than the largest id rather than the number of entries, so ids {0, 5} give 6
    // and an empty object gives 0; a text listed twice keeps its first id through insertAll.
    simdjson::dom::object obj;
    if (field(section, "vocab", w).get(obj) != simdjson::SUCCESS)
        fail(w, "\"vocab\" is not an object");
    std::vector<std::pair<std::string_view, std::int32_t>> entries;
    entries.reserve(obj.size());
    std::int64_t maxId = -1;
    for (auto [key, value] : obj) {
        std::int64_t id = 0;
        // Ids must be integers in [0, INT32_MAX]; anything else, including a non-integer value,
        // fails loading with the token's text in the message.
        if (value.get(id) != simdjson::SUCCESS || id < 0 ||
            id > std::numeric_limits<std::int32_t>::max())
            fail(w, "vocabulary entry \"" + std::string(key) + "\" has no valid id");
        entries.emplace_back(key, static_cast<std::int32_t>(id));
        maxId = std::max(maxId, id);
    }
    vocab.insertAll(entries);
    return static_cast<std::size_t>(maxId + 1);
}

// ---- BPE ----

class Bpe final : public Model {
public:
    // The order of steps matters: the vocabulary must be read before byteIds_ and unkId_ are
    // looked up, and prefix_ and size_ must be set before readMerges, which strips the prefix from
    // merge texts and passes size_ to MergeMap::build.
    Bpe(Json section, const Where& w) {
        if (hasField(section, "dropout")) {
            double dropout = 0;
            if (section["dropout"].get(dropout) != simdjson::SUCCESS)
                fail(w, "\"dropout\" is not a number");
            // A dropout of exactly 0.0 is accepted, because it changes nothing.
            if (dropout != 0.0) fail(w, "BPE dropout is not supported (it makes encoding random)");
        }
        size_ = readVocabObject(section, w, vocab_);
        // size_ is later the id count given to MergeMap::build, so it is bounded by the entry
        // count: 1000 entries allow ids up to 4000 + 2^20, and larger ids fail loading.
        if (size_ > 4 * vocab_.size() + (1u << 20)) fail(w, "the vocabulary ids are not dense");
        if (hasField(section, "unk_token")) {
            unk_ = stringField(section, "unk_token", w);
        }
        if (hasField(section, "continuing_subword_prefix"))
            prefix_ = stringField(section, "continuing_subword_prefix", w);
        if (hasField(section, "end_of_word_suffix"))
            suffix_ = stringField(section, "end_of_word_suffix", w);
        fuseUnk_ = boolOr(section, "fuse_unk", false, w);
        byteFallback_ = boolOr(section, "byte_fallback", false, w);
        ignoreMerges_ = boolOr(section, "ignore_merges", false, w);
        // Each of the 256 bytes gets the id of its "<0xHH>" token, or -1 when the vocabulary lacks
        // it.
        for (int b = 0; b < 256; ++b)
            byteIds_[b] = vocab_.find(byteToken(static_cast<unsigned char>(b)));
        // unkId_ stays -1 when the unknown token is named but absent; this only raises an error in
        // tokenize, when an unknown character actually occurs.
        if (unk_) unkId_ = vocab_.find(*unk_);
        readMerges(section, w);
    }

    // Starts with one symbol per code point (the prefix added to every character but the first,
    // the suffix to the last), then byte fallback, then the unknown token; a character matching
    // none of these and with no unk_ set is dropped. mergeAll then joins symbols by rank. decodeAt
    // expects valid UTF-8, which the sanitized text of encode provides.
    void tokenize(std::string_view word, std::vector<std::int32_t>& out) const override {
        if (word.empty()) return;
        // The whole word is looked up as it stands, without prefix or suffix; on a miss the normal
        // merge path runs.
        if (ignoreMerges_) {
            std::int32_t id = vocab_.find(word);
            if (id >= 0) {
                out.push_back(id);
                return;
            }
        }
        std::vector<Symbol> symbols;
        symbols.reserve(word.size());
        // Appends a symbol linked to its left neighbour; len is the byte count the symbol covers,
        // and mergeAll sets it to 0 to mark a symbol absorbed into its left neighbour.
        auto add = [&](std::int32_t id, std::size_t len) {
            int index = static_cast<int>(symbols.size());
            symbols.push_back(Symbol{id, index - 1, -1, len});
            if (index > 0) symbols[static_cast<std::size_t>(index - 1)].next = index;
        };
        // An unknown is held back so that the next unknown can be fused into it: with fuseUnk_,
        // two unknown 3-byte characters become one unknown id covering 6 bytes, without it two
        // unknown ids. A known character flushes the pending unknown before itself.
        std::int32_t pendingUnk = -1;  // unknown token waiting to be added, with its byte length
        std::size_t pendingLen = 0;
        std::string s;
        for (std::size_t i = 0; i < word.size();) {
            std::size_t len = 0;
            decodeAt(word, i, len);
            bool isFirst = i == 0;
            bool isLast = i + len == word.size();
            s.clear();
            if (!isFirst && prefix_) s += *prefix_;
            s.append(word.substr(i, len));
            if (isLast && suffix_) s += *suffix_;
            i += len;
            std::int32_t id = vocab_.find(s);
            if (id >= 0) {
                if (pendingUnk >= 0) {
                    add(pendingUnk, pendingLen);
                    pendingUnk = -1;
                }
                add(id, len);
                continue;
            }
            // Fallback applies only when every byte of s, prefix and suffix bytes included, has a
            // byte token; otherwise the character goes to the unknown path.
            if (byteFallback_) {
                bool all = std::all_of(s.begin(), s.end(), [&](char c) {
                    return byteIds_[static_cast<unsigned char>(c)] >= 0;
                });
                if (all) {
                    for (char c : s) add(byteIds_[static_cast<unsigned char>(c)], 1);
                    continue;
                }
            }
            if (unk_) {
                if (unkId_ < 0)
                    throw TokenizerError("unknown token \"" + *unk_ +
                                         "\" is not in the vocabulary");
                if (pendingUnk >= 0 && fuseUnk_) {
                    pendingLen += len;
                } else {
                    if (pendingUnk >= 0) add(pendingUnk, pendingLen);
                    pendingUnk = unkId_;
                    pendingLen = len;
                }
            }
        }
        if (pendingUnk >= 0) add(pendingUnk, pendingLen);
        // Symbols absorbed by a merge have len 0 and are skipped, so the output holds only the
        // surviving, left-to-right linked symbols in vector order.
        mergeAll(symbols);
        for (const Symbol& sym : symbols)
            if (sym.len != 0) out.push_back(sym.id);
    }

    std::int32_t tokenId(std::string_view token) const override { return vocab_.find(token); }
    std::size_t size() const override { return size_; }

private:
    // prev and next are indices into the symbol vector, -1 at either end of the word.
    struct Symbol {
        std::int32_t id;
        int prev;
        int next;
        std::size_t len;
    };
    // merged records the result expected when the candidate was pushed, so that mergeAll can
    // recognize candidates made stale by later merges.
    struct Candidate {
        std::uint32_t rank;
        std::size_t pos;
        std::int32_t merged;
        // Lowest rank first, then leftmost.
        bool operator<(const Candidate& o) const {
            // std::priority_queue pops its largest element, so the comparison is reversed to make
            // the lowest rank, then the smallest position, come out first.
            return rank != o.rank ? rank > o.rank : pos > o.pos;
        }
    };

    // Each merge is either the text "a b", split at its first space, or a two-element list; its
    // rank is its position in the list. The merged text is a followed by b without the subword
    // prefix, so with prefix "##", "un" and "##able" must merge to "unable" in the vocabulary. The
    // string_views point into the parsed JSON and are only used within this call.
    void readMerges(Json section, const Where& w) {
        simdjson::dom::array merges;
        if (!hasField(section, "merges")) return;
        if (section["merges"].get(merges) != simdjson::SUCCESS) fail(w, "\"merges\" is not a list");
        // First the two texts of every merge, then their ids, looked up on several threads.
        std::vector<std::pair<std::string_view, std::string_view>> texts;
        texts.reserve(merges.size());
        for (Json m : merges) {
            std::string_view a;
            std::string_view b;
            std::string_view text;
            simdjson::dom::array pair;
            if (m.get(text) == simdjson::SUCCESS) {
                auto space = text.find(' ');
                if (space == std::string_view::npos)
                    fail(w, "merge \"" + std::string(text) +
                                "\" is not two tokens separated by a space");
                a = text.substr(0, space);
                b = text.substr(space + 1);
            } else if (!(m.get(pair) == simdjson::SUCCESS && pair.size() == 2 &&
                         pair.at(0).get(a) == simdjson::SUCCESS &&
                         pair.at(1).get(b) == simdjson::SUCCESS)) {
                fail(w, "merge " + std::to_string(texts.size()) +
                            " is neither \"a b\" nor a pair of texts");
            }
            texts.emplace_back(a, b);
        }
        std::vector<MergeMap::Entry> entries(texts.size());
        const std::size_t prefixLen = prefix_ ? prefix_->size() : 0;
        // Per chunk: the index of its first bad merge and what is wrong with it.
        auto resolve = [&](std::size_t begin, std::size_t end, std::size_t& badIndex,
                           std::string& problem) {
            // In blocks: first the joined texts and a prefetch of all their slots, then the
            // look-ups, so that the memory latencies overlap.
            constexpr std::size_t kBlock = 32;
            // The joined texts of one block are reused from block to block, so their buffers are
            // not reallocated for every merge.
            std::string joined[kBlock];
            std::uint32_t hashes[kBlock][3];
            for (std::size_t blockStart = begin; blockStart < end; blockStart += kBlock) {
                const std::size_t blockEnd = std::min(end, blockStart + kBlock);
                for (std::size_t i = blockStart; i < blockEnd; ++i) {
                    const auto& [a, b] = texts[i];
                    std::string& j = joined[i - blockStart];
                    j.assign(a);
                    if (b.size() >= prefixLen) j.append(b.substr(prefixLen));
                    hashes[i - blockStart][0] = vocab_.prefetch(a);
                    hashes[i - blockStart][1] = vocab_.prefetch(b);
                    hashes[i - blockStart][2] = vocab_.prefetch(j);
                }
                for (std::size_t i = blockStart; i < blockEnd; ++i) {
                    const auto& [a, b] = texts[i];
                    std::int32_t left = vocab_.find(a, hashes[i - blockStart][0]);
                    std::int32_t right = vocab_.find(b, hashes[i - blockStart][1]);
                    // Each chunk stops at its first bad merge; the rest of that chunk is not
                    // checked.
                    if (left < 0 || right < 0) {
                        badIndex = i;
                        problem = "merge token \"" + std::string(left < 0 ? a : b) +
                                  "\" is not in the vocabulary";
                        return;
                    }
                    if (b.size() < prefixLen) {
                        badIndex = i;
                        problem = "merge token \"" + std::string(b) + "\" lacks the subword prefix";
                        return;
                    }
                    std::int32_t merged =
                        vocab_.find(joined[i - blockStart], hashes[i - blockStart][2]);
                    if (merged < 0) {
                        badIndex = i;
                        problem = "merged token \"" + joined[i - blockStart] +
                                  "\" is not in the vocabulary";
                        return;
                    }
                    entries[i] =
                        MergeMap::Entry{left, right, static_cast<std::uint32_t>(i), merged};
                }
            }
        };
        std::mutex lock;
        std::size_t badIndex = SIZE_MAX;
        std::string problem;
        // Chunks of at least 20000 merges write disjoint slots of entries, so only the error
        // report needs the mutex.
        parallelFor(texts.size(), 20000, [&](std::size_t begin, std::size_t end) {
            std::size_t bad = SIZE_MAX;
            std::string what;
            resolve(begin, end, bad, what);
            std::lock_guard<std::mutex> guard(lock);
            // Keeping the smallest bad index makes the reported error the same one a sequential
            // scan would find, whatever the thread timing.
            if (bad < badIndex) {
                badIndex = bad;
                problem = std::move(what);
            }
        });
        // Loading fails before build, so entries are only built when every slot was filled.
        if (badIndex != SIZE_MAX) fail(w, problem);
        merges_.build(std::move(entries), size_);
    }

    // Greedy BPE with lazy deletion: all adjacent pairs with a merge are queued, the lowest-rank
    // leftmost one is applied, and the new pairs with the left and right neighbours are queued.
    // For a b c with (a,b) rank 0 and (ab,c) rank 1, the first pop gives ab and queues (ab,c), and
    // the second gives abc.
    void mergeAll(std::vector<Symbol>& symbols) const {
        std::priority_queue<Candidate> queue;
        std::uint32_t rank = 0;
        std::int32_t merged = 0;
        for (std::size_t i = 0; i + 1 < symbols.size(); ++i)
            if (merges_.find(symbols[i].id, symbols[i + 1].id, rank, merged))
                queue.push({rank, i, merged});
        while (!queue.empty()) {
            Candidate top = queue.top();
            queue.pop();
            Symbol& cur = symbols[top.pos];
            // Skips a candidate whose left symbol was absorbed earlier or now has nothing to its
            // right.
            if (cur.len == 0 || cur.next == -1) continue;
            auto nextPos = static_cast<std::size_t>(cur.next);
            Symbol right = symbols[nextPos];
            // The pair at this position may have changed since the push; the candidate is used
            // only when the current pair still merges to the same id.
            if (!merges_.find(cur.id, right.id, rank, merged) || merged != top.merged) continue;
            cur.id = top.merged;
            cur.len += right.len;
            cur.next = right.next;
            symbols[nextPos].len = 0;
            if (right.next >= 0)
                symbols[static_cast<std::size_t>(right.next)].prev = static_cast<int>(top.pos);
            if (cur.prev >= 0) {
                const Symbol& prev = symbols[static_cast<std::size_t>(cur.prev)];
                if (merges_.find(prev.id, cur.id, rank, merged))
                    queue.push({rank, static_cast<std::size_t>(cur.prev), merged});
            }
            if (cur.next >= 0) {
                const Symbol& next = symbols[static_cast<std::size_t>(cur.next)];
                if (merges_.find(cur.id, next.id, rank, merged))
                    queue.push({rank, top.pos, merged});
            }
        }
    }

    VocabMap vocab_;
    MergeMap merges_;
    std::size_t size_ = 0;
    std::optional<std::string> unk_;
    std::int32_t unkId_ = -1;
    std::optional<std::string> prefix_;
    std::optional<std::string> suffix_;
    bool fuseUnk_ = false;
    bool byteFallback_ = false;
    bool ignoreMerges_ = false;
    std::int32_t byteIds_[256];
};

// ---- Unigram ----

class Unigram final : public Model {
public:
    // An entry's position in the list is its id, and its score is stored at the same index; a
    // piece listed twice keeps its first id in the lookup. maxPieceLen_ is in bytes and bounds the
    // lengths tried in tokenize.
    Unigram(Json section, const Where& w) {
        simdjson::dom::array vocab;
        if (field(section, "vocab", w).get(vocab) != simdjson::SUCCESS)
            fail(w, "\"vocab\" is not a list");
        vocab_.reserve(vocab.size());
        scores_.reserve(vocab.size());
        std::int32_t id = 0;
        for (Json entry : vocab) {
            simdjson::dom::array pair;
            std::string_view piece;
            double score = 0;
            if (entry.get(pair) != simdjson::SUCCESS || pair.size() != 2 ||
                pair.at(0).get(piece) != simdjson::SUCCESS ||
                pair.at(1).get(score) != simdjson::SUCCESS)
                fail(w,
                     "Unigram vocabulary entry " + std::to_string(id) + " is not [piece, score]");
            vocab_.insert(piece, id);
            maxPieceLen_ = std::max(maxPieceLen_, piece.size());
            scores_.push_back(score);
            minScore_ = std::min(minScore_, score);
            ++id;
        }
        if (hasField(section, "unk_id")) {
            std::int64_t unk = intField(section, "unk_id", w);
            if (unk < 0 || unk >= id)
                fail(w, "\"unk_id\" " + std::to_string(unk) + " is outside the vocabulary");
            unkId_ = static_cast<std::int32_t>(unk);
        }
        byteFallback_ = boolOr(section, "byte_fallback", false, w);
    }

    // Viterbi over byte offsets: best[k] holds the highest total score of a segmentation of the
    // first k bytes, its last piece's start and id, with start -1 for an offset not reached yet.
    // Each code point either has a piece of exactly its length or gets an unknown edge (or
    // throws), so every code-point boundary is reached before it is used as a start. Equal scores
    // keep the path found first.
    void tokenize(std::string_view text, std::vector<std::int32_t>& out) const override {
        if (text.empty()) return;
        struct Node {
            double score = 0;
            std::int64_t start = -1;
            std::int32_t id = -1;
        };
        // Unknown edges score 10 below the lowest piece score, so with a lowest score of -12 an
        // unknown character costs -22 and loses to any segmentation made of pieces.
        const double unkScore = minScore_ - 10.0;
        std::vector<Node> best(text.size() + 1);
        for (std::size_t start = 0; start < text.size();) {
            double here = best[start].score;
            std::size_t charLen = 0;
            decodeAt(text, start, charLen);
            bool single = false;
            std::size_t limit = std::min(text.size() - start, maxPieceLen_);
            for (std::size_t len = 1; len <= limit; ++len) {
                std::int32_t id = vocab_.find(text.substr(start, len));
                if (id < 0) continue;
                Node& target = best[start + len];
                double candidate = scores_[static_cast<std::size_t>(id)] + here;
                if (target.start < 0 || candidate > target.score) {
                    target = Node{candidate, static_cast<std::int64_t>(start), id};
                }
                if (len == charLen) single = true;
            }
            if (!single) {
                if (unkId_ < 0)
                    throw TokenizerError(
                        "Unigram model has no \"unk_id\" for an unknown character");
                Node& target = best[start + charLen];
                double candidate = unkScore + here;
                if (target.start < 0 || candidate > target.score)
                    target = Node{candidate, static_cast<std::int64_t>(start), unkId_};
            }
            start += charLen;
        }
        std::vector<std::string_view> pieces;
        std::size_t fusedEnd = 0;
        bool fusing = false;
        // Walks back from the end along the stored starts; a run of consecutive unknown nodes
        // becomes one piece spanning from the run's first start to fusedEnd.
        for (std::size_t end = text.size(); end > 0;) {
            const Node& node = best[end];
            auto start = static_cast<std::size_t>(node.start);
            if (unkId_ >= 0 && node.id == unkId_) {
                if (!fusing) {
                    fusing = true;
                    fusedEnd = end;
                }
            } else {
                if (fusing) {
                    pieces.push_back(text.substr(end, fusedEnd - end));
                    fusing = false;
                }
                pieces.push_back(text.substr(start, end - start));
            }
            end = start;
        }
        if (fusing) pieces.push_back(text.substr(0, fusedEnd));
        std::reverse(pieces.begin(), pieces.end());
        // A fused unknown run, such as two unknown characters in a row, is looked up again; when
        // it is absent it becomes its bytes' tokens under byte fallback (only if every byte has
        // one) or else a single unknown id.
        for (std::string_view piece : pieces) {
            std::int32_t id = vocab_.find(piece);
            if (id >= 0) {
                out.push_back(id);
                continue;
            }
            if (byteFallback_) {
                std::vector<std::int32_t> bytes;
                for (char c : piece) {
                    std::int32_t b = vocab_.find(byteToken(static_cast<unsigned char>(c)));
                    if (b < 0) break;
                    bytes.push_back(b);
                }
                if (bytes.size() == piece.size()) {
                    out.insert(out.end(), bytes.begin(), bytes.end());
                    continue;
                }
            }
            if (unkId_ < 0)
                throw TokenizerError("Unigram model has no \"unk_id\" for an unknown piece");
            out.push_back(unkId_);
        }
    }

    std::int32_t tokenId(std::string_view token) const override { return vocab_.find(token); }
    std::size_t size() const override { return scores_.size(); }

private:
    VocabMap vocab_;
    std::vector<double> scores_;
    double minScore_ = std::numeric_limits<double>::infinity();
    std::size_t maxPieceLen_ = 0;
    std::int32_t unkId_ = -1;
    bool byteFallback_ = false;
};

// ---- WordPiece ----

class WordPiece final : public Model {
public:
    // Defaults apply when fields are missing: "[UNK]", "##" and at most 100 characters per word.
    WordPiece(Json section, const Where& w) {
        size_ = readVocabObject(section, w, vocab_);
        unk_ = stringOr(section, "unk_token", "[UNK]", w);
        prefix_ = stringOr(section, "continuing_subword_prefix", "##", w);
        if (hasField(section, "max_input_chars_per_word")) {
            std::int64_t n = intField(section, "max_input_chars_per_word", w);
            if (n < 0) fail(w, "\"max_input_chars_per_word\" is negative");
            maxChars_ = static_cast<std::size_t>(n);
        }
    }

    // Characters are counted as bytes that are not UTF-8 continuation bytes; a word longer than
    // maxChars_ becomes one unknown id. Otherwise greedy longest match: from each start the
    // longest remainder found in the vocabulary is taken, shrinking by one code point at a time,
    // with the prefix before every piece but the first. So "unable" with "un" and "##able" gives
    // both ids, and an empty word gives nothing.
    void tokenize(std::string_view word, std::vector<std::int32_t>& out) const override {
        std::size_t chars = 0;
        for (char c : word)
            if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++chars;
        if (chars > maxChars_) {
            out.push_back(unkId());
            return;
        }
        std::vector<std::int32_t> found;
        std::string candidate;
        for (std::size_t start = 0; start < word.size();) {
            std::size_t end = word.size();
            std::int32_t id = -1;
            while (start < end) {
                candidate.clear();
                if (start > 0) candidate = prefix_;
                candidate.append(word.substr(start, end - start));
                id = vocab_.find(candidate);
                if (id >= 0) break;
                do --end;
                while (end > start && (static_cast<unsigned char>(word[end]) & 0xC0) == 0x80);
            }
            // When any position has no match the whole word becomes one unknown id and the pieces
            // found so far are discarded, which is why they are collected in found first.
            if (id < 0) {
                out.push_back(unkId());
                return;
            }
            found.push_back(id);
            start = end;
        }
        out.insert(out.end(), found.begin(), found.end());
    }

    std::int32_t tokenId(std::string_view token) const override { return vocab_.find(token); }
    std::size_t size() const override { return size_; }

private:
    // The unknown id is looked up only when needed, so a missing unknown token fails only for text
    // that requires it.
    std::int32_t unkId() const {
        std::int32_t id = vocab_.find(unk_);
        if (id < 0) throw TokenizerError("unknown token \"" + unk_ + "\" is not in the vocabulary");
        return id;
    }
    VocabMap vocab_;
    std::size_t size_ = 0;
    std::string unk_;
    std::string prefix_;
    std::size_t maxChars_ = 100;
};

// ---- WordLevel ----

class WordLevel final : public Model {
public:
    WordLevel(Json section, const Where& w) {
        size_ = readVocabObject(section, w, vocab_);
        unk_ = stringOr(section, "unk_token", "<unk>", w);
    }
    // Either the whole word or the unknown token; a word not in the vocabulary throws only when
    // the unknown token is missing too.
    void tokenize(std::string_view word, std::vector<std::int32_t>& out) const override {
        std::int32_t id = vocab_.find(word);
        if (id < 0) id = vocab_.find(unk_);
        if (id < 0) throw TokenizerError("unknown token \"" + unk_ + "\" is not in the vocabulary");
        out.push_back(id);
    }
    std::int32_t tokenId(std::string_view token) const override { return vocab_.find(token); }
    std::size_t size() const override { return size_; }

private:
    VocabMap vocab_;
    std::size_t size_ = 0;
    std::string unk_;
};

}  // namespace

// A section without "type" is read as BPE when it has "merges"; any other missing or unlisted type
// fails loading, and fail never returns.
std::unique_ptr<Model> makeModel(Json section, const Where& w) {
    std::string type;
    if (hasField(section, "type")) {
        type = typeOf(section, w);
    } else if (hasField(section, "merges")) {
        type = "BPE";  // older files leave the type out
    } else {
        fail(w, "the model has no \"type\"");
    }
    if (type == "BPE") return std::make_unique<Bpe>(section, w);
    if (type == "Unigram") return std::make_unique<Unigram>(section, w);
    if (type == "WordPiece") return std::make_unique<WordPiece>(section, w);
    if (type == "WordLevel") return std::make_unique<WordLevel>(section, w);
    fail(w, "unsupported model type \"" + type + "\"");
}

}  // namespace platform::tok
