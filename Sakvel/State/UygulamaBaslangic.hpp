#pragma once
// Private fields of the start-up group and its two watches.

#include <QTimer>
#include <functional>
#include <memory>

#include "Platform/System/System.hpp"
#include "Sakvel/Services/Sunucu.hpp"
#include "Sakvel/State/Uygulama.hpp"

namespace sakvel {

struct Uygulama::Baslangic {
    // The local request server; kept only when it started.
    std::unique_ptr<Sunucu> sunucu;
    // The list watch's single-shot timer, armed again after each pass has ended, so a
    // pass that waits for the user never overlaps the next.
    QTimer listeSaati;
    // The registration for mounted volumes; lives as long as the object.
    std::unique_ptr<platform::Watch> diskIzleme;
    // How the watches and the catalog changes prepare the scan: `taramayaHazirlan()`
    // (tests count the calls instead).
    std::function<void()> hazirlan;
};

}  // namespace sakvel
