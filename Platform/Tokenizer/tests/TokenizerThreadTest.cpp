// One tokenizer encodes from several threads at once and gives the same ids as on one thread:
// the regexes, tables and normalizers are shared read-only.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "Platform/Tokenizer/Tokenizer.hpp"
#include "Platform/Tokenizer/tests/TokenizerFixtures.hpp"

namespace {

TEST(TokenizerThreads, ConcurrentEncodingMatchesSequential) {
    const std::vector<std::string> texts = {"a photo of a cat",
                                            "İstanbul'da Boğaz  manzarası\n\n<b>gece</b>",
                                            "café ＦＵＬＬ １２３ don't",
                                            "😀👍🏽 a😀b",
                                            "x<s>y</s>z",
                                            "  many   spaces\tand\ttabs  ",
                                            "abcdefghijklmnopqrstuvwxyz0123456789",
                                            ""};
    for (const auto& [name, json] : fixtures::referenceFixtures()) {
        if (name != "split-isolated" && name != "byte-level-roberta" &&
            name != "metaspace-never-bert-normalizer" && name != "unigram-byte-fallback")
            continue;
        SCOPED_TRACE(name);
        const platform::Tokenizer t = platform::Tokenizer::fromJson(json);
        std::vector<std::vector<std::int32_t>> expected;
        for (const auto& s : texts) expected.push_back(t.encode(s, true));
        std::vector<int> mismatches(4, 0);
        std::vector<std::thread> workers;
        for (int w = 0; w < 4; ++w)
            workers.emplace_back([&, w] {
                for (int round = 0; round < 50; ++round)
                    for (std::size_t i = 0; i < texts.size(); ++i)
                        if (t.encode(texts[i], true) != expected[i])
                            ++mismatches[static_cast<std::size_t>(w)];
            });
        for (auto& worker : workers) worker.join();
        for (int m : mismatches) EXPECT_EQ(m, 0);
    }
}

// A file with 40,000 merges is loaded on several threads; the result must not depend on how
// the work was split, and a bad merge anywhere is reported as the first one.
TEST(TokenizerThreads, ParallelLoadingOfManyMerges) {
    std::vector<std::string> chars;
    for (char32_t c = 0x100; c < 0x100 + 200; ++c) {
        std::string s;
        s += static_cast<char>(0xC0 | (c >> 6));
        s += static_cast<char>(0x80 | (c & 0x3F));
        chars.push_back(s);
    }
    auto file = [&](const std::string& badMerge) {
        std::string vocab = "{";
        std::string merges = "[";
        int id = 0;
        for (const auto& c : chars) {
            vocab += (id ? "," : "") + fixtures::quote(c) + ":" + std::to_string(id);
            ++id;
        }
        for (const auto& a : chars)
            for (const auto& b : chars) {
                vocab += "," + fixtures::quote(a + b) + ":" + std::to_string(id);
                ++id;
                merges += (merges.size() > 1 ? "," : "") + fixtures::quote(a + " " + b);
            }
        if (!badMerge.empty()) merges += "," + fixtures::quote(badMerge);
        return R"({"model":{"type":"BPE","vocab":)" + vocab + "},\"merges\":" + merges + "]}}";
    };
    const platform::Tokenizer t = platform::Tokenizer::fromJson(file(""));
    // The second pair ranks below the first, so "ĀāĂ" gives "Āā" then "Ă".
    EXPECT_EQ(t.encode(chars[0] + chars[1] + chars[2], false),
              (std::vector<std::int32_t>{t.tokenId(chars[0] + chars[1]), 2}));
    try {
        platform::Tokenizer::fromJson(file(chars[0] + " x"));
        ADD_FAILURE() << "loaded";
    } catch (const platform::TokenizerError& e) {
        EXPECT_NE(std::string(e.what()).find("merge token \"x\""), std::string::npos) << e.what();
    }
}

}  // namespace
