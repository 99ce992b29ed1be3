#pragma once
// Readers of the photo list "liste.jsonl" that the catalog plug-in writes: one JSON
// object per line, decoded with strict member types. The engine never writes it.
//
// Errors:
//  - the file is missing, unreadable or not UTF-8: std::filesystem::filesystem_error
//    (no_such_file_or_directory, the open/read errno, or illegal_byte_sequence);
//  - a line that does not decode: ListeHatasi, naming the line (and the member);
//    one bad line fails the whole read, no partial result.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <vector>

#include "SakvelCore/Kare.hpp"

namespace sakvel {

// A line of the photo list that cannot be decoded as a `Kare`.
class ListeHatasi : public std::runtime_error {
public:
    enum class Tur {
        bozukSatir,     // not valid JSON, or not a JSON object
        eksikUye,       // a required member is absent
        tipUyusmazligi  // a member has the wrong JSON type (null for a required one too)
    };

    ListeHatasi(Tur tur, std::size_t satir, std::string uye, const std::string& mesaj)
        : std::runtime_error(mesaj), tur_(tur), satir_(satir), uye_(std::move(uye)) {}

    Tur tur() const noexcept { return tur_; }
    // 1-based line number in the file (empty lines counted).
    std::size_t satir() const noexcept { return satir_; }
    // The member at fault; empty for bozukSatir.
    const std::string& uye() const noexcept { return uye_; }

private:
    Tur tur_;
    std::size_t satir_;
    std::string uye_;
};

namespace Liste {

// The non-virtual photos of the list, in file order. While the file is missing it
// waits: up to 10 checks, 1 second apart (at most about 10 s), so call it off the
// main thread. A present file costs no wait.
std::vector<Kare> oku(const std::filesystem::path& dosya);

// Local photo number -> the photo id a search must use: a master's own id, a virtual
// copy's master id (copies without one are skipped); records without a number are
// skipped; a later line wins. Does not wait for a missing file.
std::unordered_map<std::int64_t, std::string> numaralar(const std::filesystem::path& dosya);

}  // namespace Liste
}  // namespace sakvel
