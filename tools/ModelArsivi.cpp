// Zip archives of model folders.

#include "tools/ModelArsivi.hpp"

#include <algorithm>

#include "Platform/Zip/Zip.hpp"

namespace sakvel::araclar {

namespace fs = std::filesystem;

// The list is a function-local static, built on the first call and kept for the whole run, so the
// returned reference stays valid. Its order becomes the archive's top-level order.
const std::vector<std::string>& modelParcalari() {
    static const std::vector<std::string> p{"goruntu.mlpackage", "metin.mlpackage",
                                            "tokenizer.json", "tokenizer_config.json",
                                            "special_tokens_map.json"};
    return p;
}

// Every part is checked before any entry is built, so a missing part throws before
// platform::zip::write runs and no archive file is made.
std::uintmax_t arsivYaz(const fs::path& klasor, const fs::path& arsiv) {
    for (const auto& p : modelParcalari())
        if (!fs::exists(klasor / p)) throw std::runtime_error("the model folder has no " + p);
    // A copy, so the licence can be appended without changing the shared list. When present it is
    // always the last top-level part.
    std::vector<std::string> parcalar = modelParcalari();
    if (fs::is_regular_file(klasor / "MODEL_LISANSI.txt")) parcalar.push_back("MODEL_LISANSI.txt");
    // Weights are stored (they do not shrink), the small files deflated.
    const auto girdi = [&](const std::string& ad, const fs::path& kaynak) {
        return platform::zip::Entry{ad, kaynak, kaynak.extension() == ".safetensors"};
    };
    std::vector<platform::zip::Entry> girdiler;
    for (const auto& p : parcalar) {
        if (!fs::is_directory(klasor / p)) {
            girdiler.push_back(girdi(p, klasor / p));
            continue;
        }
        // A folder part gets an entry with an empty source path, followed by everything inside it.
        girdiler.push_back({p, {}});
        std::vector<fs::path> dosyalar;
        for (const auto& e : fs::recursive_directory_iterator(klasor / p))
            dosyalar.push_back(e.path());
        // recursive_directory_iterator gives no fixed order. Sorting makes the archive the same on
        // every run, and a folder sorts before its own contents because its path is a prefix of
        // theirs.
        std::sort(dosyalar.begin(), dosyalar.end());
        for (const auto& d : dosyalar) {
            // generic_string gives '/' separators, for example
            // "goruntu.mlpackage/weights.safetensors".
            const std::string ad = p + "/" + fs::relative(d, klasor / p).generic_string();
            if (fs::is_directory(d))
                girdiler.push_back({ad, {}});
            else
                girdiler.push_back(girdi(ad, d));
        }
    }
    // The returned size is compared with fs::file_size of the archive in the tests.
    return platform::zip::write(girdiler, arsiv);
}

std::vector<std::string> arsivIcerigi(const fs::path& arsiv) {
    return platform::zip::list(arsiv);
}

void arsivAc(const fs::path& arsiv, const fs::path& hedef) {
    platform::zip::extract(arsiv, hedef);
}

}  // namespace sakvel::araclar
