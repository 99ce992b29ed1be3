// sakvel-model-arsivi: turns a Hugging Face SigLIP 2 checkpoint folder into a model folder
// ("goruntu.mlpackage", "metin.mlpackage", the tokenizer files, "MODEL_LISANSI.txt") and, with
// --zip, the model archive holding those parts at its top level.
//
//   sakvel-model-arsivi <checkpoint folder> <model folder> [--zip <archive.zip>]
//                       [--dtype float16|float32|bfloat16]     (weights stored as; default float16)
//
// Everything it is given is checked before anything is written; a failure later removes what
// it wrote, and every message says what to do.

#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>
#include <vector>

#include "Platform/Model/Checkpoint.hpp"
#include "tools/Komut.hpp"
#include "tools/ModelArsivi.hpp"

namespace {

namespace fs = std::filesystem;
using sakvel::araclar::Komut;

constexpr char kKullanim[] =
    "usage: sakvel-model-arsivi <checkpoint folder> <model folder> [--zip <archive.zip>]\n"
    "                           [--dtype float16|float32|bfloat16]\n"
    "\n"
    "Turns a SigLIP 2 checkpoint from Hugging Face into a Sakvel model folder\n"
    "(goruntu.mlpackage, metin.mlpackage, the tokenizer files and MODEL_LISANSI.txt).\n"
    "\n"
    "  <checkpoint folder>  the checkpoint as downloaded from its publisher on Hugging Face:\n"
    "                       config.json, model.safetensors, tokenizer.json,\n"
    "                       tokenizer_config.json, special_tokens_map.json (and its licence).\n"
    "                       \"Fast\" is SigLIP 2 base patch16 224, \"Best\" SigLIP 2 so400m\n"
    "                       patch14 384.\n"
    "  <model folder>       a new (or empty) folder for the result. Place it afterwards at\n"
    "                       ~/Library/Application Support/Sakvel/modeller/base (Fast) or\n"
    "                       .../modeller/so400m (Best), or under modeller/ of the storage\n"
    "                       folder you chose; the setup assistant then skips the download.\n"
    "\n"
    "options:\n"
    "  --zip <archive.zip>  also write the model archive holding the model folder's parts\n"
    "                       (a new file)\n"
    "  --dtype TYPE         how the weights are stored: float16 (default), float32 or bfloat16\n"
    "  -h, --help           show this text\n";

// The files a downloaded checkpoint folder must hold.
const std::vector<std::string>& checkpointDosyalari() {
    static const std::vector<std::string> d{"config.json", "model.safetensors", "tokenizer.json",
                                            "tokenizer_config.json", "special_tokens_map.json"};
    return d;
}

// Wraps the path's native string in single quotes, for example 'hf', as the messages quote every
// path.
std::string tirnak(const fs::path& p) {
    return "'" + p.string() + "'";
}

// Joins names with ", " and puts " and " before the last. For {"a", "b", "c"} the result is "a, b
// and c", one name is returned alone, and no names give "".
std::string virgulle(const std::vector<std::string>& adlar) {
    std::string s;
    for (std::size_t i = 0; i < adlar.size(); ++i) {
        // For three names: i=1 gives 2 != 3 and adds ", "; i=2 gives 3 == 3 and adds " and ".
        if (i > 0) s += i + 1 == adlar.size() ? " and " : ", ";
        s += adlar[i];
    }
    return s;
}

// The error_code overloads never throw. A path that cannot be read counts as not an empty folder.
bool bosKlasor(const fs::path& p) {
    std::error_code ec;
    return fs::is_directory(p, ec) && fs::is_empty(p, ec) && !ec;
}

// What was given, checked before anything is written: an empty text when it can go on.
std::string denetle(const fs::path& checkpoint, const fs::path& model, const fs::path& zip) {
    // One error_code is shared by every query. A failed query answers false, so an unreadable
    // checkpoint path is reported as missing.
    std::error_code ec;
    if (!fs::exists(checkpoint, ec))
        return "there is no checkpoint folder " + tirnak(checkpoint) +
               ". Give the folder you downloaded the SigLIP 2 checkpoint into (the one holding "
               "config.json and model.safetensors).";
    if (!fs::is_directory(checkpoint, ec))
        return tirnak(checkpoint) +
               " is a file, not a folder. Give the folder that holds the checkpoint's files.";
    // All missing files are gathered before returning, so one message names them all in
    // checkpointDosyalari order, for example "model.safetensors, tokenizer_config.json and
    // special_tokens_map.json".
    std::vector<std::string> eksik;
    for (const std::string& d : checkpointDosyalari())
        if (!fs::is_regular_file(checkpoint / d, ec)) eksik.push_back(d);
    if (!eksik.empty())
        return "the checkpoint folder " + tirnak(checkpoint) + " has no " + virgulle(eksik) +
               ". Download " + (eksik.size() == 1 ? "it" : "them") +
               " from the same model's page on Hugging Face (SigLIP 2 base patch16 224 for Fast, "
               "so400m patch14 384 for Best) into that folder, then run the command again.";
    // An existing empty folder is accepted. main then empties it on failure instead of removing
    // it.
    if (fs::exists(model, ec) && !bosKlasor(model))
        return "the model folder " + tirnak(model) +
               (fs::is_directory(model, ec) ? " already exists and is not empty"
                                            : " already exists as a file") +
               ". Give a new folder, or move the old one away first.";
    if (!zip.empty()) {
        if (fs::exists(zip, ec))
            return "the archive " + tirnak(zip) +
                   " already exists. Give a new file name, or move the old archive away first.";
        // A bare name such as "a.zip" has an empty parent_path, so the current folder is checked;
        // for "yok/a.zip" the folder "yok" is checked.
        const fs::path ust = zip.parent_path().empty() ? fs::path(".") : zip.parent_path();
        if (!fs::is_directory(ust, ec))
            return "there is no folder " + tirnak(ust) + " for the archive " + tirnak(zip) +
                   ". Make the folder first, or give the archive another place.";
    }
    // An empty text means every check passed.
    return {};
}

// Where the model folder goes, from the checkpoint's image size and patch.
std::string yerIpucu(const fs::path& checkpoint, const fs::path& model) {
    // Any failure to read the config is swallowed, and the generic message below is returned
    // instead.
    try {
        const auto [goruntu, metin] = platform::checkpoint::readConfig(checkpoint);
        const char* ad = nullptr;
        // Only these two image size and patch pairs map to a folder name. Any other checkpoint,
        // such as the tiny test one, gets the fallback text.
        if (goruntu.imageSize == 224 && goruntu.patchSize == 16) ad = "base";
        if (goruntu.imageSize == 384 && goruntu.patchSize == 14) ad = "so400m";
        if (ad != nullptr)
            return "Place " + tirnak(model) +
                   " at ~/Library/Application Support/Sakvel/modeller/" + ad +
                   " (or under modeller/ of your storage folder, named " + ad + ").";
    } catch (const std::exception&) {
    }
    return "This checkpoint is neither Fast (base patch16 224) nor Best (so400m patch14 384); "
           "Sakvel uses only those two.";
}

}  // namespace

int main(int argc, char** argv) {
    // Both options take a value; no flag options are given. When sonuc() holds a value the run
    // ends with it: the tests expect 0 with the usage for --help, and 2 for unknown options or
    // missing values.
    Komut komut("sakvel-model-arsivi", kKullanim, argc, argv, {"--zip", "--dtype"}, {});
    if (auto son = komut.sonuc()) return *son;
    // Exactly two positional arguments. The count is echoed, for example "not 3".
    if (komut.konumlular().size() != 2)
        return komut.kullanimHatasi(
            "expects two folders, the checkpoint folder and the model folder to write, not " +
            std::to_string(komut.konumlular().size()));
    // float16 is used when --dtype is absent.
    auto dtype = platform::safetensors::DType::F16;
    if (const auto tur = komut.deger("--dtype")) {
        if (*tur == "float16")
            dtype = platform::safetensors::DType::F16;
        else if (*tur == "float32")
            dtype = platform::safetensors::DType::F32;
        else if (*tur == "bfloat16")
            dtype = platform::safetensors::DType::BF16;
        else
            return komut.kullanimHatasi("--dtype takes float16, float32 or bfloat16, not '" +
                                        *tur + "'");
    }
    const fs::path checkpoint = komut.konumlular()[0];
    const fs::path model = komut.konumlular()[1];
    // A missing --zip becomes an empty path, which denetle and the archive step both read as "no
    // archive".
    const fs::path zip = komut.deger("--zip").value_or(std::string());
    // Every check runs before anything is written. A refusal goes through hataBildir, which the
    // tests expect to exit with 1.
    if (const std::string sorun = denetle(checkpoint, model, zip); !sorun.empty())
        return komut.hataBildir(sorun);

    std::error_code ec;
    // After denetle passes, an existing model path can only be an empty folder. This flag decides
    // whether cleanup empties it or deletes it.
    const bool vardi = fs::exists(model, ec);
    try {
        platform::checkpoint::writeModelFolder(checkpoint, model, dtype);
    } catch (const std::exception& e) {
        // Nothing half-written stays: the folder is removed, or emptied when it was given
        // empty.
        if (vardi) {
            // The folder that was given is kept but emptied. The error_code overloads keep cleanup
            // from throwing over the original error.
            for (const auto& girdi : fs::directory_iterator(model, ec)) fs::remove_all(girdi, ec);
        } else {
            // A folder made by writeModelFolder is removed whole, so no model folder is left
            // behind.
            fs::remove_all(model, ec);
        }
        return komut.hataBildir(std::string(e.what()) + ". Nothing was written. Check that " +
                                tirnak(checkpoint) +
                                " holds a whole SigLIP 2 checkpoint as downloaded from Hugging "
                                "Face (base patch16 224 or so400m patch14 384), then run the "
                                "command again.");
    }
    // Printed only once the folder is complete. The hint reads the checkpoint's config a second
    // time.
    std::printf("model folder written: %s\n%s\n", model.string().c_str(),
                yerIpucu(checkpoint, model).c_str());
    if (!zip.empty()) {
        try {
            // The archive is built only from a finished model folder. If it fails, the folder is
            // kept, as the message says.
            const auto size = sakvel::araclar::arsivYaz(model, zip);
            // %ju matches std::uintmax_t, the type arsivYaz returns.
            std::printf("%s: %ju bytes\n", zip.string().c_str(), size);
        } catch (const std::exception& e) {
            // The advice asks for a new model folder because a rerun's denetle refuses the now
            // non-empty one.
            return komut.hataBildir("the model folder " + tirnak(model) +
                                    " is complete, but the archive could not be written: " +
                                    e.what() + ". Free some space or give another place with "
                                    "--zip, then run the command again with a new model folder.");
        }
    }
    return 0;
}
