// The text encoder: the text model is loaded before the tokenizer files are touched, so a
// missing package is reported as such; every text becomes exactly 64 token ids.

#include "SakvelCore/MetinModeli.hpp"

#include <algorithm>

#include "Platform/Parallel.hpp"
#include "SakvelCore/GoruntuModeli.hpp"

namespace sakvel {

MetinModeli::MetinModeli(const std::filesystem::path& klasor, const std::filesystem::path& onbellek)
    : model_(GoruntuModeli::yukle(klasor / "metin.mlpackage", onbellek)),
      tok_(platform::Tokenizer::fromFolder(klasor)) {}

std::array<std::int32_t, MetinModeli::kParcaSayisi> MetinModeli::parcalar(
    std::string_view metin) const {
    const std::vector<std::int32_t> kimlikler = tok_.encode(platform::lowercase(metin), true);
    std::array<std::int32_t, kParcaSayisi> sonuc{};
    std::copy_n(kimlikler.begin(), std::min<std::size_t>(kimlikler.size(), kParcaSayisi),
                sonuc.begin());
    return sonuc;
}

std::vector<float> MetinModeli::vektor(std::string_view metin) const {
    platform::MultiArray girdi({1, kParcaSayisi}, platform::ElementType::Int32);
    const auto kimlikler = parcalar(metin);
    std::copy(kimlikler.begin(), kimlikler.end(), girdi.values<std::int32_t>().begin());
    return GoruntuModeli::tahmin(*model_, "input_ids", girdi, platform::parallel::threads());
}

}  // namespace sakvel
