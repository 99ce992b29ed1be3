// Unit tests of the tokenizer on small files written here: the Gemma-style pipeline, merge
// ranking, byte fallback, added tokens and their flags, truncation and padding, Unigram and
// WordPiece, strict loading errors, and the default lower-casing.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "Platform/Tokenizer/Tokenizer.hpp"
#include "Platform/Tokenizer/tests/TokenizerFixtures.hpp"

namespace {

using platform::Tokenizer;
using platform::TokenizerError;
using Ids = std::vector<std::int32_t>;

// Ids of the given tokens, looked up in the tokenizer's vocabulary.
Ids ids(const Tokenizer& t, std::initializer_list<const char*> tokens) {
    Ids out;
    for (const char* token : tokens) {
        std::int32_t id = t.tokenId(token);
        EXPECT_GE(id, 0) << "no token " << token;
        out.push_back(id);
    }
    return out;
}

// Replace " " by "▁", no pre-tokenizer, "$A <eos>", byte fallback, added tokens cut from the
// raw text: the shape of the text model's tokenizer.
Tokenizer gemmaStyle() {
    fixtures::Pipeline p;
    p.normalizer = R"({"type":"Replace","pattern":{"String":" "},"content":"▁"})";
    p.postProcessor = fixtures::template1("", "</s>", 0, 2);
    p.added = {{"<s>", true}, {"</s>", true}, {"\n\n", false}, {"▁▁", false}, {"<b>", false}};
    return Tokenizer::fromJson(
        fixtures::pairBpe(p, false, ",\"fuse_unk\":true,\"byte_fallback\":true"));
}

TEST(Tokenizer, GemmaStylePipeline) {
    const Tokenizer t = gemmaStyle();
    struct Case {
        const char* text;
        std::initializer_list<const char*> tokens;
    };
    const Case cases[] = {
        // Spaces become "▁"; the lowest-ranked merge goes first, leftmost on ties.
        {"ab c", {"ab", "▁c"}},
        {"cab", {"c", "ab"}},
        {"bca", {"bc", "a"}},
        {"abcd", {"ab", "cd"}},
        // Characters outside the vocabulary fall back to their bytes.
        {"a😀", {"a", "<0xF0>", "<0x9F>", "<0x98>", "<0x80>"}},
        {"\xC2\xA0", {"<0xC2>", "<0xA0>"}},
        // Added tokens are cut from the raw text before "▁" replaces the spaces.
        {"a\n\nb", {"a", "\n\n", "b"}},
        {"a\n\n\nb", {"a", "\n\n", "<0x0A>", "b"}},
        {"a  b", {"a▁", "▁b"}},
        {"a▁▁b", {"a", "▁▁", "b"}},
        {"x<b>y</s>", {"x", "<b>", "y", "</s>"}},
        {"<b >", {"<", "b▁", ">"}},
    };
    const Ids eos = ids(t, {"</s>"});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Ids want = ids(t, c.tokens);
        EXPECT_EQ(t.encode(c.text, false), want);
        want.push_back(eos[0]);
        EXPECT_EQ(t.encode(c.text, true), want);
    }
    EXPECT_EQ(t.encode("", false), Ids{});
    EXPECT_EQ(t.encode("", true), eos);
    // Invalid UTF-8 is read as U+FFFD, whose bytes then fall back.
    EXPECT_EQ(t.encode("a\xFF", false), ids(t, {"a", "<0xEF>", "<0xBF>", "<0xBD>"}));
}

TEST(Tokenizer, MergeGivenTwiceKeepsItsLastRank) {
    const Tokenizer t =
        Tokenizer::fromJson(R"({"model":{"type":"BPE","vocab":{"a":0,"b":1,"c":2,"ab":3,"bc":4},)"
                            R"("merges":["b c","a b","b c"]}})");
    EXPECT_EQ(t.encode("abc", false), (Ids{3, 2}));
}

TEST(Tokenizer, AddedTokenFlags) {
    fixtures::Pipeline p;
    p.normalizer = R"({"type":"Lowercase"})";
    p.added = {{"abc", false, true, false, false, true},     // normalized, single word
               {"<m>", true, false, true, true, false},      // lstrip and rstrip
               {"zzz", false, false, false, false, false}};  // raw
    const Tokenizer t = Tokenizer::fromJson(fixtures::pairBpe(p, true, ",\"byte_fallback\":true"));
    const std::int32_t abc = t.tokenId("abc");
    const std::int32_t m = t.tokenId("<m>");
    EXPECT_EQ(t.encode("abc d", false), (Ids{abc, t.tokenId(" d")}));
    // Matched after lower-casing, since the token is a normalized one.
    EXPECT_EQ(t.encode("ABC", false), (Ids{abc}));
    // Not a single word here: the model splits it.
    EXPECT_EQ(t.encode("xabc", false), ids(t, {"x", "ab", "c"}));
    // The spaces around "<m>" belong to it.
    EXPECT_EQ(t.encode("c  <m>  d", false), (Ids{t.tokenId("c"), m, t.tokenId("d")}));
    // A raw token is matched in the original text only: "ZZZ" is lower-cased after the cut and
    // then split by the model.
    EXPECT_EQ(t.encode("zzz", false), (Ids{t.tokenId("zzz")}));
    EXPECT_EQ(t.encode("ZZZ", false), ids(t, {"zz", "z"}));
}

TEST(Tokenizer, TruncationAndPaddingSections) {
    fixtures::Pipeline p;
    p.postProcessor = fixtures::template1("<s>", "</s>", 1, 2);
    p.truncation = R"({"direction":"Right","max_length":5,"strategy":"LongestFirst","stride":0})";
    p.padding =
        R"({"strategy":{"Fixed":7},"direction":"Right","pad_to_multiple_of":null,"pad_id":3,)"
        R"("pad_type_id":0,"pad_token":"<pad>"})";
    const Tokenizer right = Tokenizer::fromJson(fixtures::pairBpe(p, false));
    const Ids abcdefgh = right.encode("abcdefgh", false);
    ASSERT_EQ(abcdefgh.size(), 7u);  // four ids, then padding to seven
    EXPECT_EQ(abcdefgh, (Ids{right.tokenId("ab"), right.tokenId("cd"), right.tokenId("ef"),
                             right.tokenId("gh"), 3, 3, 3}));
    // The special tokens count against the limit.
    EXPECT_EQ(right.encode("abcdefgh", true),
              (Ids{1, right.tokenId("ab"), right.tokenId("cd"), right.tokenId("ef"), 2, 3, 3}));

    p.truncation = R"({"direction":"Left","max_length":3,"strategy":"LongestFirst","stride":0})";
    p.padding =
        R"({"strategy":"BatchLongest","direction":"Left","pad_to_multiple_of":4,"pad_id":3,)"
        R"("pad_type_id":0,"pad_token":"<pad>"})";
    const Tokenizer left = Tokenizer::fromJson(fixtures::pairBpe(p, false));
    EXPECT_EQ(left.encode("abcdefgh", false),
              (Ids{3, left.tokenId("cd"), left.tokenId("ef"), left.tokenId("gh")}));
    EXPECT_EQ(left.encode("abcdefgh", true), (Ids{3, 1, left.tokenId("gh"), 2}));
}

TEST(Tokenizer, UnigramAndWordPiece) {
    fixtures::Pipeline p;
    p.preTokenizer = R"({"type":"WhitespaceSplit"})";
    const Tokenizer unigram = Tokenizer::fromJson(fixtures::pairUnigram(p, false));
    // Pairs score higher than two single characters; unknown characters fuse into one "<unk>".
    EXPECT_EQ(unigram.encode("abab", false), (Ids{unigram.tokenId("ab"), unigram.tokenId("ab")}));
    EXPECT_EQ(unigram.encode("a😀😀b", false), (Ids{unigram.tokenId("a"), 0, unigram.tokenId("b")}));
    const Tokenizer fallback = Tokenizer::fromJson(fixtures::pairUnigram(p, true));
    EXPECT_EQ(fallback.encode("😀", false), ids(fallback, {"<0xF0>", "<0x9F>", "<0x98>", "<0x80>"}));
    // Without an unknown token an unknown character cannot be encoded.
    const Tokenizer noUnknown =
        Tokenizer::fromJson(R"({"model":{"type":"Unigram","vocab":[["a",-1.0],["b",-2.0]]}})");
    EXPECT_EQ(noUnknown.encode("ab", false), (Ids{0, 1}));
    EXPECT_THROW(noUnknown.encode("abc", false), TokenizerError);

    p.preTokenizer = R"({"type":"BertPreTokenizer"})";
    p.postProcessor = R"({"type":"BertProcessing","sep":["[SEP]",2],"cls":["[CLS]",1]})";
    const Tokenizer wordPiece = Tokenizer::fromJson(fixtures::pairWordPiece(p, 6));
    EXPECT_EQ(wordPiece.encode("abcde f,", true),
              (Ids{1, wordPiece.tokenId("ab"), wordPiece.tokenId("##cd"), wordPiece.tokenId("##e"),
                   wordPiece.tokenId("f"), wordPiece.tokenId(","), 2}));
    // Longer than six characters, or with a character outside the vocabulary: one "[UNK]".
    EXPECT_EQ(wordPiece.encode("abcdefg a😀", false), (Ids{0, 0}));
}

// Arbitrary bytes (broken UTF-8, NUL, lone continuation bytes, surrogate encodings) go through
// every pipeline without a crash or an exception, and only to ids of the vocabulary.
TEST(Tokenizer, ArbitraryBytes) {
    std::mt19937 rng(11);
    std::vector<std::string> texts;
    for (int i = 0; i < 300; ++i) {
        std::string s(rng() % 24, '\0');
        for (char& c : s)
            c = static_cast<char>(rng() % 4 == 0 ? 0x80 + rng() % 0x80 : rng() % 0x100);
        texts.push_back(s);
    }
    texts.push_back("\xED\xA0\x80 surrogate");
    texts.push_back("\xF4\x90\x80\x80 above U+10FFFF");
    texts.push_back("\xC0\xAF overlong");
    texts.push_back("cut \xE2\x82");
    for (const auto& [name, json] : fixtures::referenceFixtures()) {
        SCOPED_TRACE(name);
        const Tokenizer t = Tokenizer::fromJson(json);
        for (const std::string& text : texts) {
            for (bool special : {false, true}) {
                std::vector<std::int32_t> got;
                ASSERT_NO_THROW(got = t.encode(text, special));
                for (std::int32_t id : got)
                    ASSERT_TRUE(id >= 0 && static_cast<std::size_t>(id) < t.vocabularySize()) << id;
            }
        }
    }
}

TEST(Tokenizer, StrictLoadingErrors) {
    const std::string model = R"({"type":"BPE","vocab":{"a":0,"b":1,"ab":2},"merges":["a b"]})";
    auto doc = [&](const std::string& key, const std::string& value, const std::string& m = "") {
        return "{\"model\":" + (m.empty() ? model : m) +
               (key.empty() ? "" : ",\"" + key + "\":" + value) + "}";
    };
    struct Case {
        std::string json;
        std::string message;
    };
    const Case cases[] = {
        {"{", "not valid JSON"},
        {"[]", "not a JSON object"},
        {"{}", "missing \"model\""},
        {doc("", "", R"({"type":"Foo","vocab":{}})"), "(model): unsupported model type \"Foo\""},
        {doc("", "", R"({"type":"BPE","vocab":{"a":0},"merges":["a c"]})"),
         "merge token \"c\" is not in the vocabulary"},
        {doc("", "", R"({"type":"BPE","vocab":{"a":0,"c":1},"merges":["a c"]})"),
         "merged token \"ac\""},
        {doc("", "", R"({"type":"BPE","vocab":{"a":0},"merges":[],"dropout":0.1})"), "dropout"},
        {doc("normalizer", R"({"type":"Precompiled","precompiled_charsmap":""})"),
         "(normalizer): unsupported normalizer type \"Precompiled\""},
        {doc("normalizer", R"({"type":"Sequence","normalizers":[{"type":"NFC"},{"type":"Nmt"}]})"),
         "unsupported normalizer type \"Nmt\""},
        {doc("pre_tokenizer", R"({"type":"UnicodeScripts"})"),
         "(pre_tokenizer): unsupported pre-tokenizer type \"UnicodeScripts\""},
        {doc("pre_tokenizer",
             R"({"type":"Split","pattern":{"Regex":"(a"},"behavior":"Isolated","invert":false})"),
         "invalid regular expression \"(a\""},
        {doc("pre_tokenizer",
             R"({"type":"Split","pattern":{"Regex":"a"},"behavior":"Sometimes","invert":false})"),
         "unsupported split behavior \"Sometimes\""},
        {doc("pre_tokenizer",
             R"({"type":"Metaspace","replacement":"▁","prepend_scheme":"sometimes"})"),
         "prepend_scheme \"sometimes\""},
        {doc("post_processor", R"({"type":"Foo"})"),
         "(post_processor): unsupported post-processor type \"Foo\""},
        {doc("post_processor",
             R"({"type":"TemplateProcessing","single":"$A </s>","special_tokens":{}})"),
         "\"single\" is not a list"},
        {doc("post_processor",
             R"({"type":"TemplateProcessing","single":[{"Sequence":{"id":"A","type_id":0}},)"
             R"({"SpecialToken":{"id":"</s>","type_id":0}}],"special_tokens":{}})"),
         "special token \"</s>\" without ids"},
        {doc("padding", R"({"strategy":{"Sometimes":3}})"), "unsupported padding strategy"},
        {doc("added_tokens", R"([{"content":"x"}])"), "(added_tokens): missing \"id\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        try {
            Tokenizer::fromJson(c.json, "folder/tokenizer.json");
            ADD_FAILURE() << "loaded";
        } catch (const TokenizerError& e) {
            const std::string message = e.what();
            EXPECT_EQ(message.rfind("folder/tokenizer.json", 0), 0u) << message;
            EXPECT_NE(message.find(c.message), std::string::npos) << message;
        }
    }
    EXPECT_NO_THROW(Tokenizer::fromJson(doc("", "")));
}

TEST(Tokenizer, FromFolder) {
    const auto folder = std::filesystem::path(SAKVEL_BINARY_DIR) / "tokenizer-test-folder";
    std::filesystem::remove_all(folder);
    try {
        Tokenizer::fromFolder(folder);
        ADD_FAILURE() << "loaded from a missing folder";
    } catch (const TokenizerError& e) {
        EXPECT_NE(std::string(e.what()).find((folder / "tokenizer.json").string()),
                  std::string::npos)
            << e.what();
    }
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "tokenizer.json")
        << R"({"model":{"type":"BPE","vocab":{"a":0,"b":1,"ab":2},"merges":[["a","b"]]}})";
    std::ofstream(folder / "tokenizer_config.json")
        << R"({"model_max_length": 1000000000000000019884624838656})";
    const Tokenizer t = Tokenizer::fromFolder(folder);
    EXPECT_EQ(t.encode("aba", true), (Ids{2, 0}));
    EXPECT_EQ(t.vocabularySize(), 3u);
    std::filesystem::remove_all(folder);
}

TEST(Lowercase, DefaultFullCaseMappingInTheRootLocale) {
    struct Case {
        const char* text;
        const char* lower;
    };
    const Case cases[] = {
        {"I", "i"},                               // never the dotless ı
        {"\xC4\xB0", "i\xCC\x87"},                // İ -> i + combining dot above
        {"\xC4\xB0STANBUL", "i\xCC\x87stanbul"},  // İSTANBUL
        {"\xC4\xB1I", "\xC4\xB1i"},               // ıI -> ıi
        {"\xCE\x9F\xCE\x94\xCE\x9F\xCE\xA3",
         "\xCE\xBF\xCE\xB4\xCE\xBF\xCF\x82"},      // ΟΔΟΣ -> οδος, final sigma
        {"\xCE\xA3\xCE\x91", "\xCF\x83\xCE\xB1"},  // ΣΑ -> σα, not final
        {"STRASSE \xC3\x9F \xE1\xBA\x9E", "strasse \xC3\x9F \xC3\x9F"},  // ß stays, ẞ -> ß
        {"\xC7\x85", "\xC7\x86"},                                        // ǅ -> ǆ
        {"ÇĞÖŞÜ", "çğöşü"},
        {"", ""},
        {"a\xFF", "a\xEF\xBF\xBD"},  // invalid UTF-8 -> U+FFFD
    };
    for (const Case& c : cases) EXPECT_EQ(platform::lowercase(c.text), c.lower) << c.text;
}

// Invalid UTF-8 is read as WHATWG decoders (and Python's and Rust's lossy decoding) read
// it: one U+FFFD for each maximal subpart, that is, a lead byte with the continuation
// bytes still allowed after it; the byte that breaks a sequence starts over.
TEST(Utf8, InvalidBytesBecomeOneReplacementPerMaximalSubpart) {
    const std::string r = "\xEF\xBF\xBD";  // U+FFFD
    struct Case {
        const char* what;
        std::string bytes;
        std::string read;
    };
    const Case cases[] = {
        {"overlong slash, 2 bytes", "\xC0\xAF", r + r},
        {"overlong slash, 3 bytes", "\xE0\x80\xAF", r + r + r},
        {"overlong slash, 4 bytes", "\xF0\x80\x80\xAF", r + r + r + r},
        {"first surrogate", "\xED\xA0\x80", r + r + r},
        {"last surrogate", "\xED\xBF\xBF", r + r + r},
        {"above U+10FFFF", "\xF4\x90\x80\x80", r + r + r + r},
        {"lead byte F5", "\xF5\x80\x80\x80", r + r + r + r},
        {"FE and FF", "\xFE\xFF", r + r},
        {"lone continuation bytes",
         "a\x80\xBF"
         "b",
         "a" + r + r + "b"},
        {"3-byte sequence cut at the end", "a\xE2\x82", "a" + r},
        {"4-byte sequence cut by a letter", "\xF0\x9F\x98z", r + "z"},
        {"2-byte lead before a lead", "\xC3\xC3\xA7", r + "\xC3\xA7"},
        // Valid sequences at the edges stay as they are.
        {"edges of the valid ranges", "\xC2\x80\xED\x9F\xBF\xEE\x80\x80\xF4\x8F\xBF\xBF",
         "\xC2\x80\xED\x9F\xBF\xEE\x80\x80\xF4\x8F\xBF\xBF"},
    };
    for (const Case& c : cases) EXPECT_EQ(platform::lowercase(c.bytes), c.read) << c.what;
}

}  // namespace
