#pragma once
// Model archives: a model folder ("goruntu.mlpackage", "metin.mlpackage", "tokenizer.json",
// "tokenizer_config.json", "special_tokens_map.json", optionally "MODEL_LISANSI.txt") packed
// as a zip archive whose top level holds exactly those parts.

#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace sakvel::araclar {

// The parts every model folder holds, in this order.
const std::vector<std::string>& modelParcalari();

// Writes the zip archive of `modelKlasoru` to `arsiv` (to a temporary name beside it first,
// then renamed into place). Weights are stored, the small files deflated. Throws
// std::runtime_error naming a missing part or a write failure. Returns the archive's size.
std::uintmax_t arsivYaz(const std::filesystem::path& modelKlasoru,
                        const std::filesystem::path& arsiv);

// The archive's entry names in archive order (for checks).
std::vector<std::string> arsivIcerigi(const std::filesystem::path& arsiv);

// Unpacks the archive into `hedef` (created when missing) through platform::zip::extract:
// entries and links that would land outside it, special files and damaged archives throw
// platform::zip::ZipError (a std::runtime_error).
void arsivAc(const std::filesystem::path& arsiv, const std::filesystem::path& hedef);

}  // namespace sakvel::araclar
