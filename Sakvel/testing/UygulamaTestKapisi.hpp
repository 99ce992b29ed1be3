#pragma once
// The tests' one door into the state object: its own published writes and private
// operations, so a test (or the windows' screenshot harness) can put the object into
// any state without running a scan or a download.

#include <QDateTime>
#include <QJsonObject>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "Sakvel/State/Uygulama.hpp"
#include "Sakvel/State/UygulamaBaslangic.hpp"
#include "Sakvel/State/UygulamaIstek.hpp"
#include "Sakvel/State/UygulamaTarama.hpp"
#include "Sakvel/testing/TestOrtami.hpp"

namespace sakvel {

struct UygulamaTestKapisi {
#define SAKVEL_KAPI_YAZICISI(tip, ad, yaz) \
    static void ad(Uygulama& u, const tip& deger) { u.yaz(deger); }
    SAKVEL_YAYINLAR_OZEL(SAKVEL_KAPI_YAZICISI)
#undef SAKVEL_KAPI_YAZICISI

    // --- Scans ---
    // Replaces the scan group's timer (the battery wait's 30-second test, a preparation's
    // pause before it tries a locked store again): `zamanla(sure, is)` is asked to run
    // `is` on the main thread after `sure`.
    static void zamanlayici(
        Uygulama& u,
        std::function<void(std::chrono::milliseconds, std::function<void()>)> zamanla) {
        u.taramaGrubu_->zamanla = std::move(zamanla);
    }
    // How long each opening of a store in a preparation waits for another connection's
    // lock.
    static void dizinBeklemesi(Uygulama& u, std::chrono::milliseconds sure) {
        u.taramaGrubu_->dizinBeklemesi = sure;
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

    // --- Requests, watches and catalogs ---------------------------------------------
    // Answers one request as the server would hand it over, running the event loop until
    // the reply came (an empty object when none came within 20 seconds).
    static QJsonObject istek(Uygulama& u, const QString& yol, const QJsonObject& govde) {
        // The reply may come from background work.
        struct Yanit {
            std::mutex kilit;
            std::optional<QJsonObject> govde;
        };
        auto yanit = std::make_shared<Yanit>();
        u.istek(Uygulama::istegiAyir(yol, govde), [yanit](const QJsonObject& y) {
            std::lock_guard kilit(yanit->kilit);
            if (!yanit->govde) yanit->govde = y;
        });
        test::bekle([&] {
            std::lock_guard kilit(yanit->kilit);
            return yanit->govde.has_value();
        });
        std::lock_guard kilit(yanit->kilit);
        return yanit->govde.value_or(QJsonObject());
    }
    // Sends a request whose reply the caller collects (several may be in flight); the
    // reply may come on any thread.
    static void istekGonder(Uygulama& u, const QString& yol, const QJsonObject& govde,
                            Sunucu::Yanitla yanitla) {
        u.istek(Uygulama::istegiAyir(yol, govde), std::move(yanitla));
    }
    // The index cache's clock, in milliseconds.
    static void saat(Uygulama& u, std::function<std::int64_t()> saat) {
        u.istek_->saat = std::move(saat);
    }
    static const Uygulama::Istek& istekAlanlari(const Uygulama& u) { return *u.istek_; }
    static void aramayiBirak(Uygulama& u) { u.aramayiBirak(); }
    // The moment of the last completed preparation, as the list watch sees it.
    static void listeTarihi(Uygulama& u, std::optional<QDateTime> tarih) {
        u.taramaGrubu_->listeTarihi = std::move(tarih);
    }
    static void listeyiDenetle(Uygulama& u, std::function<void()> bitti = {}) {
        u.listeyiDenetle(std::move(bitti));
    }
    // Replaces the scan preparation the watches and the catalog changes call.
    static void hazirlan(Uygulama& u, std::function<void()> hazirlan) {
        u.baslangic_->hazirlan = std::move(hazirlan);
    }
    static void tasinmisKatalog(Uygulama& u, const Lightroom::Katalog& k,
                                std::function<void(std::optional<QString>)> sonra) {
        u.tasinmisKatalog(k, std::move(sonra));
    }
    static bool listeSaatiKurulu(const Uygulama& u) { return u.baslangic_->listeSaati.isActive(); }
    // A volume of this name was mounted, as the volume watch reports it.
    static void diskTakildi(Uygulama& u, const QString& ad) {
        u.diskTakildi(ad);
    }

    // Model installation: the archive table (none: the published one).
    static void modelDosyalari(std::optional<std::map<QString, Uygulama::ModelArsivi>> tablo) {
        Uygulama::modelDosyalariniDegistir(std::move(tablo));
    }
};

}  // namespace sakvel
