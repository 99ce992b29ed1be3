#pragma once
// The scanner: embeds the photos of a catalog's list that are not yet stored as done,
// at most `esZamanli` at a time on worker threads, and writes the results to the store
// in batches of `parti` or more on the calling thread, reporting progress after each
// batch. It also measures how many photos per second this machine embeds.
//
// Threads: `tara` blocks the calling thread (the scanning thread), which runs the loop,
// writes every batch and calls `bildir`. Work items run on worker threads and share a
// state block (result buffer, lock, semaphore, the embedding step) that each of them
// owns a reference to, so a scan that ends early on a store error may return, and the
// scanner may go away, while photos are still being embedded: they finish on their
// own and their results are dropped. `durdur` is the one field written from other
// threads.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "SakvelCore/Dizin.hpp"
#include "SakvelCore/Kare.hpp"

namespace sakvel {

class GoruntuModeli;

class Tarayici {
public:
    // Progress after a batch.
    struct Ilerleme {
        std::int64_t biten = 0;     // photos of the list stored as done, before and by this scan
        std::int64_t toplam = 0;    // photos of the list less this scan's failed and waiting ones
        std::int64_t hata = 0;      // photos that failed in this scan
        std::int64_t bekleyen = 0;  // photos of this scan waiting for their disk
        double hiz = 0;             // photos processed by this scan per second since it began

        // (toplam - biten) / hiz seconds while hiz > 0; none otherwise.
        std::optional<double> kalanSaniye() const;

        bool operator==(const Ilerleme&) const = default;
    };

    using Bildir = std::function<void(const Ilerleme&)>;
    using Sonuclar = std::vector<std::pair<Kare, Dizin::Sonuc>>;

    // The three steps a scan is made of. The scanner over an encoder and a store uses
    // the store's `bitenler` and `yaz` and embeds with image loading plus the encoder;
    // tests pass their own steps.
    struct Adimlar {
        // Ids stored as done. Called once per scan, on the scanning thread.
        std::function<std::unordered_set<std::string>()> bitenler;
        // Writes one batch in one transaction; throws the store's error. Scanning thread.
        std::function<void(const Sonuclar&)> yaz;
        // Embeds one photo: its unit vector. Throws GoruntuHatasi or any other error.
        // Called from several worker threads at once; it may outlive the scanner, so it
        // must own (not borrow) what it uses.
        std::function<std::vector<float>(const Kare&)> gom;
    };

    // A scanner over this encoder and store. Both are shared: photos still in flight
    // when a scan ends early keep the encoder alive. Throws std::invalid_argument when
    // either is null.
    Tarayici(std::shared_ptr<GoruntuModeli> model, std::shared_ptr<Dizin> dizin);
    // A scanner made of the given steps. Throws std::invalid_argument when one is empty.
    explicit Tarayici(Adimlar adimlar);

    Tarayici(const Tarayici&) = delete;
    Tarayici& operator=(const Tarayici&) = delete;

    // Sets `durdur`.
    void iptal() noexcept;

    // Embeds every photo of `liste` whose uuid is not stored as done, in list order, at
    // most `esZamanli` in flight; writes the results in batches of at least `parti`
    // (the last batch may be smaller) and calls `bildir` (may be empty) after each
    // write, on this thread. Nothing pending: no write and no report. Once `durdur` is
    // set no further photo starts; the started ones finish and are written. Blocks
    // until the scan ends. Throws the store's error at once (the batch is not
    // reported; photos in flight are neither waited for, written nor reported), and
    // whatever `bildir` throws.
    void tara(const std::vector<Kare>& liste, const Bildir& bildir);

    // Photos per second: embeds every photo of `liste` on one thread per core of the
    // compute pool, ignoring errors, divided by the elapsed time (at least 0.001 s). 0 for an empty
    // list.
    double olc(const std::vector<Kare>& liste);

    // The encoder and the store (null for a scanner made of steps).
    const std::shared_ptr<GoruntuModeli> model;
    const std::shared_ptr<Dizin> dizin;

    // Batch size: a batch is written once at least this many results have collected.
    // Read by `tara` before each photo; set it before the scan or from `bildir`.
    // Values below 1 count as 1.
    int parti = 64;
    // Photos in flight at most; read once when `tara` begins. Values below 1 count as 1.
    int esZamanli = 6;
    // Stop flag, writable from any thread: once set no further photo is started.
    std::atomic<bool> durdur{false};

private:
    Adimlar adimlar_;
};

}  // namespace sakvel
