// Tokenizer for Hugging Face tokenizer files (tokenizer.json with tokenizer_config.json and
// special_tokens_map.json beside it). Loads strictly: every model, normalizer, pre-tokenizer and
// post-processor kind the file names must be one this loader supports, otherwise loading fails
// with an error naming the kind and the file. Encoding gives the same ids as the reference
// implementation of the file format. Nothing is fetched from a network.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// Any failure to load tokenizer files; the message names the file and what is wrong.
class TokenizerError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class Tokenizer {
public:
    // Loads tokenizer.json (and tokenizer_config.json / special_tokens_map.json beside it where
    // they matter) from `folder`. Throws TokenizerError on any failure.
    static Tokenizer fromFolder(const std::filesystem::path& folder);

    // Loads from the text of a tokenizer.json; `fileName` names it in error messages.
    static Tokenizer fromJson(std::string_view json,
                              const std::string& fileName = "tokenizer.json");

    Tokenizer(Tokenizer&&) noexcept;
    Tokenizer& operator=(Tokenizer&&) noexcept;
    Tokenizer(const Tokenizer&) = delete;
    Tokenizer& operator=(const Tokenizer&) = delete;
    ~Tokenizer();

    // Token ids of `text` (UTF-8; each maximal invalid subpart is read as one U+FFFD, as WHATWG
    // decoders do), with the special
    // tokens of the post-processor when `addSpecialTokens`. Thread-safe. Throws TokenizerError
    // only when the text needs an unknown token that the file does not define (never for files
    // with byte fallback, such as the Gemma ones).
    std::vector<std::int32_t> encode(std::string_view text, bool addSpecialTokens) const;

    // Number of ids: the model's vocabulary together with the added tokens.
    std::size_t vocabularySize() const;

    // Id of a token of the vocabulary or of the added tokens; -1 when there is none.
    std::int32_t tokenId(std::string_view token) const;

    struct Impl;

private:
    explicit Tokenizer(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

// Default Unicode lower-casing, full case mapping, root locale ("İ" -> "i" + U+0307, "I" -> "i").
// Invalid UTF-8 is read as encode reads it.
std::string lowercase(std::string_view utf8);

}  // namespace platform
