// The image encoder over the model runtime: compile once into the cache folder (never leaving a
// half-written compiled model there), load, predict one image per call on the calling thread
// and whatever pool helpers are idle.

#include "SakvelCore/GoruntuModeli.hpp"

#include <unistd.h>

#include <atomic>
#include <cmath>
#include <system_error>

#include "Platform/Parallel.hpp"
#include "SakvelCore/Goruntu.hpp"
#include "SakvelCore/GoruntuHatasi.hpp"

namespace sakvel {

namespace fs = std::filesystem;

namespace {

// Moves a freshly compiled model into place. A move across file systems copies into a
// temporary name beside the target first, so the target appears complete or not at all.
// When another process placed a compiled model there meanwhile, that one is kept.
void yerineTasi(const fs::path& kaynak, const fs::path& hedef) {
    std::error_code ec;
    fs::rename(kaynak, hedef, ec);
    if (!ec) return;
    if (ec == std::errc::cross_device_link) {
        static std::atomic<unsigned> sayac{0};
        const fs::path ara =
            hedef.parent_path() / ("." + hedef.filename().string() + ".tasiniyor-" +
                                   std::to_string(::getpid()) + "-" + std::to_string(sayac++));
        try {
            fs::copy(kaynak, ara, fs::copy_options::recursive);
            fs::rename(ara, hedef, ec);
        } catch (...) {
            fs::remove_all(ara, ec);
            fs::remove_all(kaynak, ec);
            throw;
        }
        fs::remove_all(kaynak);
        if (!ec) return;
        fs::remove_all(ara);
    } else {
        fs::remove_all(kaynak);
    }
    if (fs::exists(hedef)) return;  // placed by someone else while we compiled
    throw fs::filesystem_error("cannot move the compiled model into place", kaynak, hedef, ec);
}

// Moves a compiled model of an older format out of the way (and removes it); a model placed
// there meanwhile by someone who compiled it again is kept.
void eskisiniKaldir(const fs::path& hedef) {
    if (!platform::Model::needsRecompiling(hedef)) return;
    static std::atomic<unsigned> sayac{0};
    const fs::path eski =
        hedef.parent_path() / ("." + hedef.filename().string() + ".eski-" +
                               std::to_string(::getpid()) + "-" + std::to_string(sayac++));
    std::error_code ec;
    fs::rename(hedef, eski, ec);
    if (!ec) fs::remove_all(eski, ec);
}

}  // namespace

std::shared_ptr<const platform::Model> GoruntuModeli::yukle(const fs::path& paket,
                                                            const fs::path& onbellek) {
    fs::path p = paket;
    if (p.filename().empty()) p = p.parent_path();
    const fs::path hedef = onbellek / (p.stem().string() + ".mlmodelc");
    // A model compiled by an older version of the runtime is compiled again, never misread.
    const bool eski = platform::Model::needsRecompiling(hedef);
    if (eski || !fs::exists(fs::symlink_status(hedef))) {
        // The temporary place is the nearest existing folder on the way to the cache, so the
        // move into place is a rename on one file system.
        fs::path yakin = onbellek;
        std::error_code ec;
        while (!yakin.empty() && !fs::is_directory(yakin, ec)) yakin = yakin.parent_path();
        const fs::path derlenmis = platform::Model::compileToTemporary(p, yakin);
        try {
            fs::create_directories(onbellek);
        } catch (...) {
            fs::remove_all(derlenmis, ec);
            throw;
        }
        if (eski) eskisiniKaldir(hedef);
        yerineTasi(derlenmis, hedef);
    }
    return platform::Model::load(hedef);
}

GoruntuModeli::GoruntuModeli(const fs::path& paket, const fs::path& onbellek)
    : model_(yukle(paket, onbellek)) {
    fs::path p = paket;
    if (p.filename().empty()) p = p.parent_path();
    ad_ = p.parent_path().filename().string();
    for (const auto& girdi : model_->description().inputs)
        if (girdi.name == "pixel_values" && !girdi.shape.empty())
            boyut_ = static_cast<int>(girdi.shape.back());
}

std::vector<float> GoruntuModeli::vektor(const std::string& dosya) const {
    return vektor(Goruntu::girdi(Goruntu::ac(dosya), boyut_));
}

std::vector<float> GoruntuModeli::vektor(const platform::MultiArray& girdi) const {
    // Idle cores of the compute pool join the prediction; on a busy machine it runs on the
    // calling thread alone, with the same result.
    return tahmin(*model_, "pixel_values", girdi, platform::parallel::threads());
}

std::vector<float> GoruntuModeli::tahmin(const platform::Model& model, const std::string& ozellik,
                                         const platform::MultiArray& girdi, int threads) {
    const platform::Features cikti = model.predict(ozellik, girdi, threads);
    const auto it = cikti.find("vektor");
    if (it == cikti.end()) throw GoruntuHatasi::okunamadi();
    return birimVektor(it->second);
}

std::vector<float> GoruntuModeli::birimVektor(const platform::MultiArray& dizi) {
    std::vector<float> v(dizi.count());
    for (std::size_t i = 0; i < v.size(); ++i) v[i] = dizi.floatValue(i);
    float s = 0.0f;
    for (float x : v) s += x * x;
    if (!(s > 0.0f)) return v;
    const float kok = std::sqrt(s);
    for (float& x : v) x /= kok;
    return v;
}

}  // namespace sakvel
