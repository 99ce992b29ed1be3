#pragma once
// The text encoder: turns a text into a unit vector in the image encoder's space, with the text
// model and the tokenizer files of a model folder.

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/Model/Model.hpp"
#include "Platform/Tokenizer/Tokenizer.hpp"

namespace sakvel {

class MetinModeli {
public:
    static constexpr int kParcaSayisi = 64;

    // Loads klasor/"metin.mlpackage" through GoruntuModeli::yukle with onbellek (a failure is
    // thrown before any tokenizer file is read), then the tokenizer files of klasor.
    // Tokenizer loading errors pass through unchanged.
    MetinModeli(const std::filesystem::path& klasor, const std::filesystem::path& onbellek);

    const std::shared_ptr<const platform::Model>& model() const noexcept { return model_; }

    // Exactly 64 token ids: the lower-cased text encoded with special tokens, cut to 64 or
    // filled with zeros.
    std::array<std::int32_t, kParcaSayisi> parcalar(std::string_view metin) const;
    // The unit vector of the text; uses every core for the one prediction.
    std::vector<float> vektor(std::string_view metin) const;

private:
    std::shared_ptr<const platform::Model> model_;
    platform::Tokenizer tok_;
};

}  // namespace sakvel
