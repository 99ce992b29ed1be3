#pragma once
// One photo of a catalog's photo list: the record the whole engine passes around.
// A plain value; `uuid` is the photo's key everywhere (store, search, replies).

#include <cstdint>
#include <optional>
#include <string>

namespace sakvel {

struct Kare {
    std::string uuid;    // the photo's id in the catalog
    std::string yol;     // absolute path of the file to embed (photo or its preview)
    std::string bicim;   // file format as the plug-in reports it; carried, never interpreted
    bool sanal = false;  // true for a virtual copy
    std::optional<std::string> asil_uuid;  // a virtual copy's master photo id
    std::optional<std::int64_t> yerel;     // local photo number in the catalog

    // A copy of this record whose `yol` is the given path.
    Kare yolla(std::string yeniYol) const;

    bool operator==(const Kare&) const = default;
};

}  // namespace sakvel
