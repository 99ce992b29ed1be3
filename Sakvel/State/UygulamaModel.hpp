#pragma once
// Private fields of the model installation group.

#include <QString>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "Sakvel/State/Uygulama.hpp"

namespace sakvel {

struct Uygulama::ModelKurulumu {
    // One run for one model folder; later calls for the same folder join it.
    struct Kosu {
        std::vector<std::function<void()>> sonralar;
        std::vector<std::function<void(const QString&)>> hatalar;
        // Run however the run ends, also when the model was switched away from meanwhile
        // (a preparation waiting for the run must always go on).
        std::vector<std::function<void()>> sonunda;
        // Shared with the background work: asked to stop, and told when it has ended.
        struct Is {
            std::atomic<bool> iptal{false};
            std::mutex kilit;
            std::condition_variable bittiSinyali;
            bool bitti = false;
        };
        std::shared_ptr<Is> is = std::make_shared<Is>();
    };
    // The runs under way, by model folder.
    std::map<QString, std::shared_ptr<Kosu>> kosular;

    ModelKurulumu() = default;
    // The object goes: running work is told to stop and waited for, so that no download
    // outlives the application (it would run on while the process ends).
    ~ModelKurulumu();
};

}  // namespace sakvel
