#pragma once
// Private fields of the start-up group.

#include <memory>

#include "Sakvel/Services/Sunucu.hpp"
#include "Sakvel/State/Uygulama.hpp"

namespace sakvel {

struct Uygulama::Baslangic {
    // The local request server; kept only when it started.
    std::unique_ptr<Sunucu> sunucu;
};

}  // namespace sakvel
