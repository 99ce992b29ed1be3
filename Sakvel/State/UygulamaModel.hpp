#pragma once
// Private fields of the model installation group.

#include <QString>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "Sakvel/State/Uygulama.hpp"

namespace sakvel {

struct Uygulama::ModelKurulumu {
    // One run for one model folder; later calls for the same folder join it.
    struct Kosu {
        std::vector<std::function<void()>> sonralar;
        std::vector<std::function<void(const QString&)>> hatalar;
    };
    // The runs under way, by model folder.
    std::map<QString, std::shared_ptr<Kosu>> kosular;
};

}  // namespace sakvel
