#pragma once
// Private fields of the scan group: the engine objects the last completed preparation
// left, the running scan, the scan generation that keeps preparations and scans of
// one store from overlapping, and the three hooks tests replace (the battery wait's
// timer, the volume test and the speed sample's observer).
//
// Order of work on a store: at most one background task touches it at a time. A
// preparation asked for while a scan or an older preparation still runs is queued
// (the running scan is told to stop) and starts when that work's end has been handled;
// a start asked for while a preparation runs waits for its result, and a start asked
// for while a stopped scan is still finishing its photos waits for that scan's end.

#include <QDateTime>
#include <QObject>
#include <QString>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_set>
#include <vector>

#include "Platform/System/System.hpp"
#include "Sakvel/State/Uygulama.hpp"
#include "SakvelCore/Dizin.hpp"
#include "SakvelCore/GoruntuModeli.hpp"
#include "SakvelCore/Kare.hpp"
#include "SakvelCore/Tarayici.hpp"

namespace sakvel {

// The scan group's hand-over from its background threads to the main thread: a locked
// queue drained by an event posted to a receiver on the main thread (UygulamaTarama.cpp).
struct AnaKuyruk;

// Photo ids per volume name.
using DiskKareleri = std::map<QString, std::set<std::string>>;

struct Uygulama::Tarama {
    // One started scan, from its start until its end has been handled.
    struct Calisma {
        std::shared_ptr<Tarayici> tarayici;
        std::shared_ptr<Dizin> dizin;
        QString klasor;                            // the catalog folder it scans
        std::unique_ptr<platform::Activity> uyku;  // its keep-awake activity, if any
        std::uint64_t kusak = 0;                   // the generation it was started in
    };

    // What the background part of a scan hands to its end.
    struct Bitis {
        std::optional<QString> hata;  // the error the scan threw
        bool pildeDurdu = false;      // the battery test stopped it
        SorunluListesi sorunlular;    // the store's problem rows after the scan
        qint64 biten = 0;             // ids stored as done after the scan
        // What is known of the scanned list after the scan (none when the store could
        // not be read back).
        std::optional<Tarayici::Ilerleme> bilinen;
    };

    Tarama();
    ~Tarama();

    // --- Left by the last completed preparation ---
    std::shared_ptr<GoruntuModeli> gModel;
    std::shared_ptr<Dizin> dizin;
    // The scanner of the active catalog; replaced by each preparation and each start.
    std::shared_ptr<Tarayici> tarayici;
    // The photo list: no virtual copies, previews put in, photos set aside left out.
    std::vector<Kare> kareler;
    // The catalog folder the preparation read.
    QString klasor;
    // Photos set aside because their volume is not connected, per volume name.
    DiskKareleri ayrilanlar;
    // When the list file of the last completed preparation was read; the list watch
    // compares the plug-in's file dates with it.
    std::optional<QDateTime> listeTarihi;
    // What is known of the photo list between two runs (see `bilinenIlerleme`): set by
    // each completed preparation and by the end of each scan of its store, its done
    // count kept up by every report. A start publishes it as the progress until its
    // run's first report, so a resumed scan never shows fewer photos than it has.
    Tarayici::Ilerleme bilinen;
    // The generation whose progress report was published last.
    std::uint64_t raporKusagi = 0;
    // The id of the catalog whose counts are published (`taranacak`, `taranmisSayisi`,
    // `tahminiSaniye`, `ilerleme`, `bekleyenDiskler`, `sorunlular`); empty while none are.
    // Always the active catalog's: when `katalog` names another one, they become unknown.
    QString sayilarinKatalogu;

    // Objects of earlier preparations, released by the next preparation's background
    // work before it opens a store.
    std::vector<std::shared_ptr<void>> birakilacaklar;

    // --- Generation and order of work ---
    // Raised by every preparation and every start.
    std::uint64_t kusak = 0;
    // Generation of the newest preparation asked for; only its result is published.
    std::uint64_t sonHazirlik = 0;
    // A preparation's background task is running, or about to: it may first wait for a
    // model run's end.
    bool hazirlikGorevde = false;
    // The generation of the preparation waiting for a model run (0: none). A model switch
    // or a storage move lets go of it at once instead of waiting for the run.
    std::uint64_t modelBekleyen = 0;
    // A preparation waiting for the running work to end (the newest one asked for).
    std::function<void()> siradakiHazirlik;
    // The scan whose end has not been handled yet.
    std::shared_ptr<Calisma> calisan;
    // A start waiting for a preparation's result or for the stopped scan's end.
    bool baslatBekliyor = false;
    // The battery pause of generation `kusak` is being waited out.
    bool pilBeklemesi = false;

    // --- The store held by another connection when a preparation opens it ---
    // How long each opening of the store waits for the lock (tests shorten it).
    std::chrono::milliseconds dizinBeklemesi = Dizin::kKilitBeklemesi;
    // Preparations in a row that failed on that lock while the scan was remembered as
    // running; any other outcome of a preparation resets it.
    int kilitDenemesi = 0;

    // --- Asked for while a model switch or a storage move runs (`tasiniyor`) ---
    // Carried out when it ends, whether it succeeded or failed: a preparation, then a
    // start asked for after it (a later preparation supersedes an earlier start, and a
    // pause calls a start off, as they do at any other time).
    bool hazirlikIstendi = false;
    bool baslatIstendi = false;
    // The next preparation keeps the pause: it restores the engine objects after a
    // failed storage move and publishes the counts, but neither the state nor a start.
    bool duraklamaKorunacak = false;
    // The generation of such a preparation (0: none).
    std::uint64_t duraklamayiKoruyan = 0;

    // --- Hand-over to the main thread ---
    std::shared_ptr<AnaKuyruk> kuyruk;
    std::unique_ptr<QObject> alici;  // drains `kuyruk`; lives on the main thread

    // --- Hooks (tests replace them through the test door) ---
    // Runs `is` on the main thread after `sure` (a single-shot timer by default): the
    // battery wait's next test and a preparation's next attempt after a lock.
    std::function<void(std::chrono::milliseconds sure, std::function<void()> is)> zamanla;
    // Whether "/Volumes/" + the name exists. Called on the preparation's thread.
    std::function<bool(const std::string& disk)> diskVar;
    // Told the warm-up and measured sample sizes of each speed sample, on the
    // preparation's thread.
    std::function<void(std::size_t isinma, std::size_t olculen)> olcumGozlemi;

    // --- Steps (UygulamaTarama.cpp) ---
    static void hazirligiBaslat(Uygulama& u, std::uint64_t kusak, const QString& klasor,
                                const QString& paket, const QString& onbellek,
                                const QString& dizinDosyasi);
    // The preparation's background task, once no model run keeps it waiting.
    static void hazirlikGorevi(Uygulama& u, std::uint64_t kusak, const QString& klasor,
                               const QString& paket, const QString& onbellek,
                               const QString& dizinDosyasi);
    // A preparation of generation `kusak` failed on the store's lock: true when another
    // attempt comes after a pause (the scan is remembered as running and attempts are
    // left); false when the failure is to be shown.
    static bool kilittenSonraDene(Uygulama& u, std::uint64_t kusak);
    // Runs `is` on the main thread after `sure`, through `zamanla` when a test set it.
    static void sonra(Uygulama& u, std::chrono::milliseconds sure, std::function<void()> is);
    static void calistir(Uygulama& u);
    static void bitti(Uygulama& u, const std::shared_ptr<Calisma>& c, Bitis bitis);
    static void sirayiIsle(Uygulama& u);
    static void pilDene(Uygulama& u, std::uint64_t kusak);
    // A model switch or a storage move begins: a preparation running or waiting is
    // dropped (it read the model or the folder being replaced) and asked for again at
    // the end; nothing queued starts meanwhile.
    static void tasimaBasladi(Uygulama& u);
    // It has ended: carries out what was asked for meanwhile. `hazirlandi`: its end has
    // just asked for a preparation itself.
    static void istenenleriYap(Uygulama& u, bool hazirlandi);
    static void eskileriBirak(Tarama& t);

    // --- Counts of the active catalog (UygulamaTarama.cpp) ---
    // Whether the counts of the catalog in `klasor` may be published: it is the active
    // catalog, and it now owns the published counts. False when `katalog` names another.
    static bool sayilariAl(Uygulama& u, const QString& klasor);
    // What is known of the last completed preparation's list (`bilinen`) when the
    // published counts are its catalog's; none otherwise.
    static std::optional<Tarayici::Ilerleme> bilinenSayilar(const Uygulama& u);
    // `katalog` changed: the counts of the catalog it named before become unknown.
    static void katalogDegisti(Uygulama& u);
};

// The volume a path waits for: the second of its non-empty parts when it begins with
// "/Volumes/" and has at least two; none otherwise.
std::optional<std::string> diskAdi(const std::string& yol);

// `sorunlular`' "hata" ids as the compact JSON array the plug-in reads: UTF-8, no
// spaces, '/' written as "\/".
QByteArray okunamayanlarJson(const SorunluListesi& sorunlular);

// What is known of a photo list before a scan's first report: its photos stored as
// done (`biten`), the whole list (`toplam`), its photos the store holds as unreadable
// (`hata`); nothing waiting and no speed yet.
Tarayici::Ilerleme bilinenIlerleme(const std::vector<Kare>& kareler,
                                   const std::unordered_set<std::string>& bitenler,
                                   const SorunluListesi& sorunlular);

// Photos per volume: the preparation's set-aside photos together with the waiting
// rows of `sorunlular`, each photo counted once for its volume.
DiskSayilari bekleyenDiskSayilari(const DiskKareleri& ayrilanlar, const SorunluListesi& sorunlular);

}  // namespace sakvel
