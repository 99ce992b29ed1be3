// Loading and encoding entry points of the tokenizer (stub while the pipeline is written).
#include "Platform/Tokenizer/Tokenizer.hpp"

namespace platform {

struct Tokenizer::Impl {};

Tokenizer::Tokenizer(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Tokenizer::Tokenizer(Tokenizer&&) noexcept = default;
Tokenizer& Tokenizer::operator=(Tokenizer&&) noexcept = default;
Tokenizer::~Tokenizer() = default;

Tokenizer Tokenizer::fromFolder(const std::filesystem::path& folder) {
    throw TokenizerError((folder / "tokenizer.json").string() + ": tokenizer not available yet");
}

Tokenizer Tokenizer::fromJson(std::string_view, const std::string& fileName) {
    throw TokenizerError(fileName + ": tokenizer not available yet");
}

std::vector<std::int32_t> Tokenizer::encode(std::string_view, bool) const { return {}; }
std::size_t Tokenizer::vocabularySize() const { return 0; }
std::int32_t Tokenizer::tokenId(std::string_view) const { return -1; }

std::string lowercase(std::string_view utf8) { return std::string(utf8); }

}  // namespace platform
