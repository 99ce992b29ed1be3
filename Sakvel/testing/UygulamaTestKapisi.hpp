#pragma once
// The tests' one door into the state object: its own published writes and private
// operations, so a test (or the windows' screenshot harness) can put the object into
// any state without running a scan or a download.

#include <chrono>
#include <functional>
#include <optional>
#include <string>

#include "Sakvel/State/Uygulama.hpp"
#include "Sakvel/State/UygulamaTarama.hpp"

namespace sakvel {

struct UygulamaTestKapisi {
#define SAKVEL_KAPI_YAZICISI(tip, ad, yaz) \
    static void ad(Uygulama& u, const tip& deger) { u.yaz(deger); }
    SAKVEL_YAYINLAR_OZEL(SAKVEL_KAPI_YAZICISI)
#undef SAKVEL_KAPI_YAZICISI

    // --- Scans ---
    // Replaces the battery wait's 30-second timer: `zamanla(sure, is)` is asked to run
    // `is` on the main thread after `sure`.
    static void pilSaati(
        Uygulama& u,
        std::function<void(std::chrono::milliseconds, std::function<void()>)> zamanla) {
        u.taramaGrubu_->zamanla = std::move(zamanla);
    }
    // Replaces the test whether "/Volumes/<name>" exists (called off the main thread).
    static void diskTesti(Uygulama& u, std::function<bool(const std::string&)> diskVar) {
        u.taramaGrubu_->diskVar = std::move(diskVar);
    }
    // Told the warm-up and measured sizes of every speed sample (off the main thread).
    static void olcumGozlemi(Uygulama& u, std::function<void(std::size_t, std::size_t)> f) {
        u.taramaGrubu_->olcumGozlemi = std::move(f);
    }
    // No preparation or scan is running or waiting.
    static bool bosta(const Uygulama& u) {
        const Uygulama::Tarama& t = *u.taramaGrubu_;
        return !t.calisan && !t.hazirlikGorevde && !t.siradakiHazirlik && !t.baslatBekliyor;
    }
    // The photo list of the last completed preparation.
    static const std::vector<Kare>& kareler(const Uygulama& u) {
        return u.taramaGrubu_->kareler;
    }
    static std::optional<QDateTime> listeTarihi(const Uygulama& u) {
        return u.taramaGrubu_->listeTarihi;
    }
    // The store of the last completed preparation.
    static std::shared_ptr<Dizin> dizin(const Uygulama& u) {
        return u.taramaGrubu_->dizin;
    }
    static std::shared_ptr<Tarayici> tarayici(const Uygulama& u) {
        return u.taramaGrubu_->tarayici;
    }
};

}  // namespace sakvel
