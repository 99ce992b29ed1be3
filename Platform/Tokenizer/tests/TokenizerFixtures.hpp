// Small tokenizer.json files for the tests, one per pipeline kind. The models are built so that
// every split shows in the ids: a BPE or Unigram vocabulary of single characters and all their
// pairs, with byte tokens for the rest, so two neighbouring characters become one id exactly
// when no split lies between them.
#pragma once

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace fixtures {

inline std::string quote(const std::string& s) {
    std::string out = "\"";
    for (unsigned char c : s) {
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\t':
                out += "\\t";
                break;
            case '\r':
                out += "\\r";
                break;
            default:
                if (c < 0x20) {
                    char buf[8];
                    std::snprintf(buf, sizeof buf, "\\u%04x", c);
                    out += buf;
                } else {
                    out += static_cast<char>(c);
                }
        }
    }
    return out + "\"";
}

// Characters of the pair vocabularies, as UTF-8 strings.
inline std::vector<std::string> alphabet(bool withSpace) {
    // The result holds 26 letters, 10 digits and 15 further strings, so 51 entries, or 52 when
    // withSpace adds the space last. Callers build every pair from this list, so its size squared
    // sets the pair count.
    std::vector<std::string> chars;
    for (char c = 'a'; c <= 'z'; ++c) chars.emplace_back(1, c);
    for (char c = '0'; c <= '9'; ++c) chars.emplace_back(1, c);
    for (const char* s : {"-", ".", ",", "'", "\xE2\x96\x81", "\xC4\xB1", "\xC3\xA7", "\xC5\x9F",
                          "\xC4\x9F", "\xC3\xBC", "\xC3\xB6", "\xC3\xA9", "#", "<", ">"})
        chars.emplace_back(s);
    if (withSpace) chars.emplace_back(" ");
    return chars;
}

// Names a byte token with two upper-case hex digits, so 10 gives "<0x0A>". It is called only with
// 0..255, so the 7 characters plus terminator fit the buffer.
inline std::string byteToken(int b) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "<0x%02X>", b);
    return buf;
}

// One added_tokens entry. Brace initialisers fill the fields in declaration order (content,
// special, normalized, lstrip, rstrip, singleWord), and omitted ones keep these defaults. So
// {"##", false, false, true, true} is non-special, not normalized, with lstrip and rstrip set.
struct Added {
    std::string content;
    bool special = true;
    bool normalized = false;
    bool lstrip = false;
    bool rstrip = false;
    bool singleWord = false;
};

// A pipeline around a model: each part is a JSON value ("null" when absent).
struct Pipeline {
    std::string normalizer = "null";
    std::string preTokenizer = "null";
    std::string postProcessor = "null";
    std::string truncation = "null";
    std::string padding = "null";
    std::vector<Added> added;
};

// Vocabulary: ids 0..3 special ("<unk>", "<s>", "</s>", "<pad>"), then the byte tokens when
// `bytes`, then the characters, then their pairs. Returns (token, id) in id order.
inline std::vector<std::string> pairVocabulary(const std::vector<std::string>& chars, bool bytes,
                                               const std::string& pairPrefix = "") {
    // The result is a plain list in which each token's index is its id. With bytes and the
    // 52-character alphabet that is 4 + 256 + 52 + 2704 = 3016 entries. A non-empty pairPrefix
    // adds one prefixed copy per character before the pairs.
    std::vector<std::string> vocab = {"<unk>", "<s>", "</s>", "<pad>"};
    if (bytes)
        for (int b = 0; b < 256; ++b) vocab.push_back(byteToken(b));
    for (const auto& c : chars) vocab.push_back(c);
    if (!pairPrefix.empty())
        for (const auto& c : chars) vocab.push_back(pairPrefix + c);
    for (const auto& a : chars)
        for (const auto& b : chars) vocab.push_back(a + b);
    return vocab;
}

inline std::string vocabObject(const std::vector<std::string>& vocab) {
    std::string out = "{";
    // The comma goes before every entry but the first, and the id written is the list index. A
    // token listed twice therefore appears twice in the object with different ids.
    for (std::size_t i = 0; i < vocab.size(); ++i)
        out += (i ? "," : "") + quote(vocab[i]) + ":" + std::to_string(i);
    return out + "}";
}

// Each added token reuses the id of its content in the vocabulary. When several entries match, the
// last one wins. A token not in the vocabulary takes the next id past it, in list order.
inline std::string addedTokens(const std::vector<std::string>& vocab, const Pipeline& p) {
    std::string out = "[";
    std::size_t next = vocab.size();
    bool firstItem = true;
    for (const Added& a : p.added) {
        std::size_t id = next;
        for (std::size_t i = 0; i < vocab.size(); ++i)
            if (vocab[i] == a.content) id = i;
        // next only advances when a fresh id was handed out. Matched ids are always below
        // vocab.size(), so they can never equal next. Two unmatched tokens with the same content
        // still get two different ids.
        if (id == next) ++next;
        out += std::string(firstItem ? "" : ",") + "{\"id\":" + std::to_string(id) +
               ",\"content\":" + quote(a.content) +
               ",\"single_word\":" + (a.singleWord ? "true" : "false") +
               ",\"lstrip\":" + (a.lstrip ? "true" : "false") +
               ",\"rstrip\":" + (a.rstrip ? "true" : "false") +
               ",\"normalized\":" + (a.normalized ? "true" : "false") +
               ",\"special\":" + (a.special ? "true" : "false") + "}";
        firstItem = false;
    }
    return out + "]";
}

inline std::string document(const std::string& model, const std::vector<std::string>& vocab,
                            const Pipeline& p) {
    // The truncation, padding, normalizer, pre-tokenizer and post-processor strings are spliced in
    // verbatim, so each must already be valid JSON, "null" included. The decoder is always null.
    return "{\"version\":\"1.0\",\"truncation\":" + p.truncation + ",\"padding\":" + p.padding +
           ",\"added_tokens\":" + addedTokens(vocab, p) + ",\"normalizer\":" + p.normalizer +
           ",\"pre_tokenizer\":" + p.preTokenizer + ",\"post_processor\":" + p.postProcessor +
           ",\"decoder\":null,\"model\":" + model + "}";
}

// BPE over the pair vocabulary. `options` is spliced into the model object (leading comma).
inline std::string pairBpe(const Pipeline& p, bool withSpace = true,
                           const std::string& options = "", bool bytes = true,
                           const std::string& prefix = "", const std::string& suffix = "") {
    // Ids follow the same layout as pairVocabulary: specials, optional byte tokens, then
    // characters. The affix forms are interleaved per character, and the pairs follow.
    auto chars = alphabet(withSpace);
    std::vector<std::string> vocab = {"<unk>", "<s>", "</s>", "<pad>"};
    if (bytes)
        for (int b = 0; b < 256; ++b) vocab.push_back(byteToken(b));
    // Every character in each of its forms: plain, with the prefix, with the suffix, both.
    for (const auto& c : chars) {
        vocab.push_back(c);
        if (!prefix.empty()) vocab.push_back(prefix + c);
        if (!suffix.empty()) vocab.push_back(c + suffix);
        if (!prefix.empty() && !suffix.empty()) vocab.push_back(prefix + c + suffix);
    }
    std::string merges = "[";
    bool firstMerge = true;
    for (const auto& a : chars) {
        for (const auto& b : chars) {
            // The right side of each merge carries the continuing prefix, but the merged token
            // does not. With prefix "##", "a" and "##b" merge into "ab". With no prefix, right is
            // simply b.
            std::string right = prefix + b;
            std::string merged = a + b;
            vocab.push_back(merged);
            // Merges are written in the same a-major order as the pairs are added, so a pair's
            // merge rank matches its position among the pairs.
            merges +=
                std::string(firstMerge ? "" : ",") + "[" + quote(a) + "," + quote(right) + "]";
            firstMerge = false;
            // With a suffix, each pair gets a second merge whose right side ends in the suffix.
            // This lets a pair at the end of a word still merge, into merged + suffix.
            if (!suffix.empty()) {
                vocab.push_back(merged + suffix);
                merges += ",[" + quote(a) + "," + quote(right + suffix) + "]";
            }
        }
    }
    merges += "]";
    // These fields appear only when their affix is non-empty, so plain fixtures leave them unset.
    std::string affixes;
    if (!prefix.empty()) affixes += ",\"continuing_subword_prefix\":" + quote(prefix);
    if (!suffix.empty()) affixes += ",\"end_of_word_suffix\":" + quote(suffix);
    // options is inserted before the affixes, so it must begin with a comma or be empty.
    std::string model = "{\"type\":\"BPE\",\"dropout\":null,\"unk_token\":\"<unk>\"" + options +
                        affixes + ",\"vocab\":" + vocabObject(vocab) + ",\"merges\":" + merges +
                        "}";
    return document(model, vocab, p);
}

// Unigram over the pair vocabulary; pairs score higher than two single characters.
inline std::string pairUnigram(const Pipeline& p, bool byteFallback) {
    auto chars = alphabet(true);
    auto vocab = pairVocabulary(chars, byteFallback);
    std::string list = "[";
    for (std::size_t i = 0; i < vocab.size(); ++i) {
        // Scores are computed by vocabulary position. The four specials score 0. Any token longer
        // than one byte that doesn't start with '<' scores between -3.0 and -4.5. Everything else
        // scores -4.0, including single ASCII characters, byte tokens and pairs starting with '<'.
        // For i = 10, 10 % 7 = 3, giving -3.75. Even the worst pair, at -4.5, beats the -8.0 of
        // two singles.
        double score = i < 4                                       ? 0.0
                       : vocab[i].size() > 1 && vocab[i][0] != '<' ? -3.0 - double(i % 7) * 0.25
                                                                   : -4.0;
        char buf[32];
        // Every score is a multiple of 0.25, so two decimals write it exactly.
        std::snprintf(buf, sizeof buf, "%.2f", score);
        list += (i ? "," : "") + std::string("[") + quote(vocab[i]) + "," + buf + "]";
    }
    list += "]";
    // When byteFallback is false, pairVocabulary adds no byte tokens, so characters outside the
    // vocabulary can only map to unk_id 0.
    std::string model = "{\"type\":\"Unigram\",\"unk_id\":0,\"vocab\":" + list +
                        ",\"byte_fallback\":" + (byteFallback ? "true" : "false") + "}";
    return document(model, vocab, p);
}

// WordPiece over single characters, "##" characters and pairs.
inline std::string pairWordPiece(const Pipeline& p, int maxChars) {
    // The alphabet has no space. Each pair is pushed both plain and with "##", interleaved, so a
    // pair's continuation form sits at the id right after its plain form.
    auto chars = alphabet(false);
    std::vector<std::string> vocab = {"[UNK]", "[CLS]", "[SEP]", "[PAD]"};
    for (const auto& c : chars) vocab.push_back(c);
    for (const auto& c : chars) vocab.push_back("##" + c);
    for (const auto& a : chars)
        for (const auto& b : chars) {
            vocab.push_back(a + b);
            vocab.push_back("##" + a + b);
        }
    // maxChars becomes max_input_chars_per_word. The BERT fixture passes 6.
    std::string model =
        "{\"type\":\"WordPiece\",\"unk_token\":\"[UNK]\",\"continuing_subword_prefix\":\"##\","
        "\"max_input_chars_per_word\":" +
        std::to_string(maxChars) + ",\"vocab\":" + vocabObject(vocab) + "}";
    return document(model, vocab, p);
}

// WordLevel over the characters and their pairs.
inline std::string pairWordLevel(const Pipeline& p) {
    // Uses no byte tokens and no space, so the ids are 4 specials, 51 characters, then 2601 pairs.
    auto vocab = pairVocabulary(alphabet(false), false);
    std::string model =
        "{\"type\":\"WordLevel\",\"unk_token\":\"<unk>\",\"vocab\":" + vocabObject(vocab) + "}";
    return document(model, vocab, p);
}

// Byte-level BPE: the 256 characters of the byte alphabet and the pairs of the printable ASCII
// ones.
inline std::string byteLevelBpe(const Pipeline& p) {
    std::vector<std::string> chars;
    int n = 0;
    for (int b = 0; b < 256; ++b) {
        // Printable bytes keep their own code point. The other 68 bytes get 256, 257, ... in byte
        // order, so byte 0 maps to 256, and the highest value is 323.
        bool printable = (b >= 33 && b <= 126) || (b >= 161 && b <= 172) || (b >= 174 && b <= 255);
        unsigned c = printable ? unsigned(b) : unsigned(256 + n++);
        std::string s;
        // Every code point here is below 0x800, so one or two UTF-8 bytes suffice. For example,
        // 256 encodes as 0xC4 0x80.
        if (c < 0x80) {
            s += static_cast<char>(c);
        } else {
            s += static_cast<char>(0xC0 | (c >> 6));
            s += static_cast<char>(0x80 | (c & 0x3F));
        }
        chars.push_back(s);
    }
    std::vector<std::string> vocab = {"<unk>", "<s>", "</s>", "<pad>"};
    // The 256 byte characters take ids 4..259, directly after the specials.
    for (const auto& c : chars) vocab.push_back(c);
    std::vector<std::string> common;
    for (const char* s : {"a", "e", "i", "n", "r", "t", "o", "s", "\xC4\xA0", "'", "1", "2",
                          "\xC3\x84", "\xC4\xB0"})
        common.emplace_back(s);  // "\xC4\xA0" is the byte-level form of a space
    std::string merges = "[";
    bool firstMerge = true;
    // The 14 common strings give 196 pairs, each added as a vocabulary entry and as a merge of the
    // same rank. That brings the vocabulary to 456 ids.
    for (const auto& a : common)
        for (const auto& b : common) {
            vocab.push_back(a + b);
            merges += std::string(firstMerge ? "" : ",") + "[" + quote(a) + "," + quote(b) + "]";
            firstMerge = false;
        }
    merges += "]";
    // unk_token is null and byte fallback is off, so this model relies on the 256 byte characters
    // to cover every input.
    std::string model =
        "{\"type\":\"BPE\",\"dropout\":null,\"unk_token\":null,\"fuse_unk\":false,"
        "\"byte_fallback\":false,\"vocab\":" +
        vocabObject(vocab) + ",\"merges\":" + merges + "}";
    return document(model, vocab, p);
}

// Builds a Split pre-tokenizer. The pattern goes under a "Regex" or "String" key, so with regex
// false, characters such as "." match literally. behavior is inserted unescaped and must be a
// plain name.
inline std::string split(const std::string& pattern, bool regex, const std::string& behavior,
                         bool invert) {
    return "{\"type\":\"Split\",\"pattern\":{\"" + std::string(regex ? "Regex" : "String") +
           "\":" + quote(pattern) + "},\"behavior\":\"" + behavior +
           "\",\"invert\":" + (invert ? "true" : "false") + "}";
}

// Builds a TemplateProcessing whose pair template is the same as the single one, so a second
// sequence is never placed in it. An empty before or after is left out of both the template and
// the special_tokens map, and its id argument is then unused. The ids given must match the
// vocabulary, for example 1 for "<s>" and 2 for "</s>".
inline std::string template1(const std::string& before, const std::string& after, int beforeId,
                             int afterId) {
    // Both strings are left open here. The closing bracket and brace are added once at the return,
    // so the same text serves for "single" and "pair".
    std::string single = "[";
    std::string special = "{";
    if (!before.empty()) {
        single += "{\"SpecialToken\":{\"id\":" + quote(before) + ",\"type_id\":0}},";
        special += quote(before) + ":{\"id\":" + quote(before) + ",\"ids\":[" +
                   std::to_string(beforeId) + "],\"tokens\":[" + quote(before) + "]}";
    }
    single += "{\"Sequence\":{\"id\":\"A\",\"type_id\":0}}";
    if (!after.empty()) {
        single += ",{\"SpecialToken\":{\"id\":" + quote(after) + ",\"type_id\":0}}";
        // The comma is needed only when an entry for before was already written.
        special += std::string(before.empty() ? "" : ",") + quote(after) +
                   ":{\"id\":" + quote(after) + ",\"ids\":[" + std::to_string(afterId) +
                   "],\"tokens\":[" + quote(after) + "]}";
    }
    return "{\"type\":\"TemplateProcessing\",\"single\":" + single + "],\"pair\":" + single +
           "],\"special_tokens\":" + special + "}}";
}

// Every fixture compared with the reference: name and tokenizer.json text.
inline std::vector<std::pair<std::string, std::string>> referenceFixtures() {
    std::vector<std::pair<std::string, std::string>> all;
    // p is reset with p = {} before each fixture, so no field carries over from the one before.
    Pipeline p;

    p = {};
    p.normalizer =
        R"({"type":"Sequence","normalizers":[{"type":"NFD"},{"type":"StripAccents"},{"type":"Lowercase"}]})";
    p.preTokenizer = split("[aeiou]", true, "Isolated", false);
    p.postProcessor = template1("<s>", "</s>", 1, 2);
    // Uses the defaults: an alphabet with the space, byte tokens, and no extra model options.
    all.emplace_back("split-isolated", pairBpe(p));

    p = {};
    p.preTokenizer = split("e", false, "MergedWithPrevious", false);
    p.normalizer = R"({"type":"NFKC"})";
    all.emplace_back("split-merged-previous",
                     pairBpe(p, true, ",\"fuse_unk\":true,\"byte_fallback\":true"));

    p = {};
    p.preTokenizer = split("[0-9]", true, "MergedWithNext", false);
    p.normalizer = R"({"type":"Lowercase"})";
    all.emplace_back("split-merged-next", pairBpe(p, true, ",\"byte_fallback\":true"));

    p = {};
    p.preTokenizer = split("[a-z]", true, "Contiguous", false);
    all.emplace_back("split-contiguous", pairBpe(p, true, ",\"byte_fallback\":true"));

    p = {};
    p.preTokenizer = split("\\s+", true, "Removed", true);
    p.normalizer = R"({"type":"NFKD"})";
    all.emplace_back("split-removed-inverted", pairBpe(p, true, ",\"byte_fallback\":true"));

    p = {};
    p.normalizer =
        R"({"type":"Sequence","normalizers":[{"type":"Strip","strip_left":true,"strip_right":true},)"
        R"({"type":"Replace","pattern":{"Regex":"[0-9]+"},"content":"#"}]})";
    p.preTokenizer = R"({"type":"Sequence","pretokenizers":[{"type":"WhitespaceSplit"},)"
                     R"({"type":"Punctuation","behavior":"Contiguous"}]})";
    // withSpace is false, so the space is neither a character nor part of any pair in this
    // vocabulary.
    all.emplace_back("whitespace-split-punctuation", pairBpe(p, false, ",\"byte_fallback\":true"));

    p = {};
    p.normalizer = R"({"type":"NFC"})";
    p.preTokenizer = R"({"type":"Sequence","pretokenizers":[{"type":"Whitespace"},)"
                     R"({"type":"Digits","individual_digits":true}]})";
    // Left truncation to 9 ids. The template adds only "</s>", so the 0 passed for the missing
    // prefix is unused.
    p.truncation = R"({"direction":"Left","max_length":9,"strategy":"LongestFirst","stride":0})";
    p.postProcessor = template1("", "</s>", 0, 2);
    all.emplace_back("whitespace-digits-truncated", pairBpe(p, false, ",\"byte_fallback\":true"));

    p = {};
    p.preTokenizer =
        R"({"type":"Metaspace","replacement":"▁","prepend_scheme":"first","split":true})";
    // "<s>" is special. "<b>" is not in the vocabulary and gets the first fresh id. "##" is a
    // non-special token with lstrip and rstrip, and reuses the id of its pair.
    p.added = {{"<s>", true}, {"<b>", false}, {"##", false, false, true, true}};
    all.emplace_back("metaspace-first", pairBpe(p, false, ",\"byte_fallback\":true"));

    p = {};
    p.preTokenizer =
        R"({"type":"Metaspace","replacement":"▁","prepend_scheme":"always","split":false})";
    p.normalizer = R"({"type":"Prepend","prepend":"-"})";
    all.emplace_back("metaspace-always-prepend", pairBpe(p, false, ",\"byte_fallback\":true"));

    p = {};
    p.preTokenizer =
        R"({"type":"Metaspace","replacement":"▁","prepend_scheme":"never","split":true})";
    p.normalizer = R"({"type":"BertNormalizer","clean_text":true,"handle_chinese_chars":true,)"
                   R"("strip_accents":null,"lowercase":true})";
    all.emplace_back("metaspace-never-bert-normalizer",
                     pairBpe(p, false, ",\"byte_fallback\":true"));

    p = {};
    p.normalizer = R"({"type":"Lowercase"})";
    // Fields follow the Added order after content: special, normalized, lstrip, rstrip,
    // singleWord. For example, "ab" is non-special, normalized and single-word, while "<m>" is
    // special with both strips. Contents already in the vocabulary reuse their ids, and the rest
    // get fresh ids in list order.
    p.added = {{"<s>", true},
               {"</s>", true},
               {"ab", false, true, false, false, true},
               {"<m>", true, false, true, true, false},
               {"x y", false, true, true, false, false},
               {"İz", false, false, false, true, false},
               {"k", false, false, false, false, true}};
    p.postProcessor = template1("<s>", "</s>", 1, 2);
    p.truncation = R"({"direction":"Right","max_length":12,"strategy":"LongestFirst","stride":0})";
    // The fixed pad length of 14 exceeds the truncation limit of 12, so every output is padded on
    // the left with id 3.
    p.padding = R"({"strategy":{"Fixed":14},"direction":"Left","pad_to_multiple_of":null,)"
                R"("pad_id":3,"pad_type_id":0,"pad_token":"<pad>"})";
    all.emplace_back("added-token-flags", pairBpe(p, true, ",\"byte_fallback\":true"));

    p = {};
    p.preTokenizer =
        R"({"type":"Metaspace","replacement":"▁","prepend_scheme":"always","split":true})";
    p.padding = R"({"strategy":"BatchLongest","direction":"Right","pad_to_multiple_of":8,)"
                R"("pad_id":3,"pad_type_id":0,"pad_token":"<pad>"})";
    // No byte tokens, with "##" as the continuing prefix and "</w>" as the end-of-word suffix.
    // Characters outside the alphabet can only become <unk>, fused by fuse_unk.
    all.emplace_back(
        "unk-fused-prefix-suffix",
        pairBpe(p, false, ",\"fuse_unk\":true,\"byte_fallback\":false", false, "##", "</w>"));

    p = {};
    p.preTokenizer =
        R"({"type":"Metaspace","replacement":"▁","prepend_scheme":"always","split":true})";
    // bytes is false and no affixes are passed, so the vocabulary is specials, characters and
    // pairs, and ignore_merges is set.
    all.emplace_back("unk-unfused-ignore-merges",
                     pairBpe(p, false, ",\"fuse_unk\":false,\"ignore_merges\":true", false));

    p = {};
    p.normalizer = R"({"type":"Replace","pattern":{"String":" "},"content":"▁"})";
    // Only "<s>" is added, so the 0 id for the empty suffix is unused.
    p.postProcessor = template1("<s>", "", 1, 0);
    all.emplace_back("unigram-byte-fallback", pairUnigram(p, true));

    p = {};
    p.preTokenizer = R"({"type":"WhitespaceSplit"})";
    // Without byte fallback the Unigram vocabulary has no byte tokens.
    all.emplace_back("unigram-unknown", pairUnigram(p, false));

    p = {};
    p.normalizer = R"({"type":"BertNormalizer","clean_text":true,"handle_chinese_chars":true,)"
                   R"("strip_accents":false,"lowercase":false})";
    p.preTokenizer = R"({"type":"BertPreTokenizer"})";
    p.postProcessor = R"({"type":"BertProcessing","sep":["[SEP]",2],"cls":["[CLS]",1]})";
    all.emplace_back("wordpiece-bert", pairWordPiece(p, 6));

    p = {};
    p.preTokenizer =
        R"({"type":"ByteLevel","add_prefix_space":true,"trim_offsets":true,"use_regex":true})";
    p.postProcessor = R"({"type":"RobertaProcessing","sep":["</s>",2],"cls":["<s>",1],)"
                      R"("trim_offsets":true,"add_prefix_space":true})";
    p.added = {{"<mask>", true, false, true, false, false}};
    all.emplace_back("byte-level-roberta", byteLevelBpe(p));

    p = {};
    p.preTokenizer =
        R"({"type":"Sequence","pretokenizers":[{"type":"Digits","individual_digits":false},)"
        R"({"type":"ByteLevel","add_prefix_space":false,"trim_offsets":false,"use_regex":false}]})";
    // The ByteLevel processor and the template are chained, with the template text spliced in as
    // the second element.
    p.postProcessor =
        R"({"type":"Sequence","processors":[{"type":"ByteLevel","add_prefix_space":false,)"
        R"("trim_offsets":false,"use_regex":false},)" +
        template1("<s>", "</s>", 1, 2) + "]}";
    all.emplace_back("byte-level-sequence-processor", byteLevelBpe(p));

    p = {};
    // The replacement pattern is the literal "e.", and the split on "." is a plain string, not a
    // regex.
    p.normalizer = R"({"type":"Replace","pattern":{"String":"e."},"content":"E"})";
    p.preTokenizer = split(".", false, "Isolated", false);
    all.emplace_back("split-literal-dot", pairBpe(p, true, ",\"byte_fallback\":true"));

    p = {};
    p.normalizer =
        R"({"type":"Sequence","normalizers":[{"type":"Strip","strip_left":true,"strip_right":false},)"
        R"({"type":"NFKC"},{"type":"Lowercase"}]})";
    // The regex takes two non-space characters where it can, otherwise one, and Isolated keeps
    // each match as its own piece.
    p.preTokenizer = split("[^\\s]{2}|\\S", true, "Isolated", false);
    all.emplace_back("word-level", pairWordLevel(p));

    p = {};
    // Uses the add_prefix_space key in place of prepend_scheme and split.
    p.preTokenizer = R"({"type":"Metaspace","replacement":"▁","add_prefix_space":true})";
    all.emplace_back("metaspace-legacy", pairBpe(p, false, ",\"byte_fallback\":true"));

    p = {};
    // Both "a*" and "b*" can match the empty string.
    p.normalizer = R"({"type":"Replace","pattern":{"Regex":"a*"},"content":"-"})";
    p.preTokenizer = split("b*", true, "Isolated", false);
    all.emplace_back("empty-matches", pairBpe(p, true, ",\"byte_fallback\":true"));
    return all;
}

}  // namespace fixtures
