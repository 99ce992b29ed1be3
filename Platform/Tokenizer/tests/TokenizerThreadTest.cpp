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

}  // namespace
