// The scanner. One scan is a loop on the calling thread that hands photos to a small
// pool of worker threads through a queue, gated by a counting semaphore of
// `esZamanli` slots; workers append their results to a buffer under a lock, and the
// loop takes the buffer whenever it holds `parti` or more and writes it. The pool and
// everything the workers touch live in one shared state block, so an early end of the
// scan (a store error) abandons the workers without waiting for them and without
// leaving them anything freed.

#include "SakvelCore/Tarayici.hpp"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <semaphore>
#include <stdexcept>
#include <system_error>
#include <thread>

#include <pthread.h>

#include "Platform/Parallel.hpp"

#include "SakvelCore/Goruntu.hpp"
#include "SakvelCore/GoruntuHatasi.hpp"
#include "SakvelCore/GoruntuModeli.hpp"

namespace sakvel {

namespace {

using Saat = std::chrono::steady_clock;
using Gom = std::function<std::vector<float>(const Kare&)>;

double saniyeSonra(Saat::time_point baslangic) {
    return std::chrono::duration<double>(Saat::now() - baslangic).count();
}

// The text stored for an error other than a disconnected disk: an image error's own
// text, the full form of a domain error, or the description of anything else.
std::string hataMetni(std::exception_ptr hata) {
    try {
        std::rethrow_exception(hata);
    } catch (const GoruntuHatasi& e) {
        return e.description();
    } catch (const Hata& e) {
        return "Error Domain=" + e.alan() + " Code=" + std::to_string(e.kod()) + " \"" +
               e.aciklama() + "\"";
    } catch (const std::system_error& e) {
        return std::string("Error Domain=") + e.code().category().name() +
               " Code=" + std::to_string(e.code().value()) + " \"" + e.what() + "\"";
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "Bilinmeyen hata";
    }
}

// One photo's outcome: its vector, waiting for its disk, or unreadable with a reason.
Dizin::Sonuc sonucu(const Gom& gom, const Kare& kare) {
    try {
        return Dizin::Sonuc::tamam(gom(kare));
    } catch (const GoruntuHatasi& e) {
        if (e.tur() == GoruntuHatasi::Tur::diskYok)
            return Dizin::Sonuc::bekliyor("Disk bağlı değil: " + e.disk());
        return Dizin::Sonuc::hata(hataMetni(std::current_exception()));
    } catch (...) {
        return Dizin::Sonuc::hata(hataMetni(std::current_exception()));
    }
}

// What a scan shares with its work items. Every worker owns a reference.
struct Ortak {
    Ortak(Gom g, int yerSayisi) : gom(std::move(g)), yer(yerSayisi) {}

    const Gom gom;
    std::counting_semaphore<> yer;  // free slots for photos in flight

    std::mutex kilit;                    // guards everything below
    std::condition_variable isVar;       // a photo was queued, or the pool is told to leave
    std::condition_variable hepsiBitti;  // `ucusta` dropped to 0
    std::deque<Kare> kuyruk;             // started photos not yet taken by a worker
    Tarayici::Sonuclar tampon;           // results not yet taken by the loop
    int ucusta = 0;                      // started photos whose result is not yet in `tampon`
    bool kapandi = false;                // no more photos: leave once the queue is empty
    bool birakildi = false;              // the scan ended early: drop queued photos and leave
};

// One work item: embed, append the result, free the slot, leave the group.
void isle(Ortak& o, const Kare& kare) {
    try {
        Dizin::Sonuc sonuc = sonucu(o.gom, kare);
        std::lock_guard<std::mutex> l(o.kilit);
        o.tampon.emplace_back(kare, std::move(sonuc));
    } catch (...) {
        // Out of memory while keeping the result: the photo stays pending for the
        // next scan. The slot and the group must be given back all the same.
    }
    o.yer.release();
    {
        std::lock_guard<std::mutex> l(o.kilit);
        --o.ucusta;
    }
    o.hepsiBitti.notify_all();
}

void calis(std::shared_ptr<Ortak> o) {
    pthread_setname_np(pthread_self(), "sakvel.tarama");
    for (;;) {
        std::optional<Kare> kare;
        {
            std::unique_lock<std::mutex> l(o->kilit);
            o->isVar.wait(l, [&] { return o->birakildi || o->kapandi || !o->kuyruk.empty(); });
            if (o->birakildi || o->kuyruk.empty()) return;
            kare.emplace(std::move(o->kuyruk.front()));
            o->kuyruk.pop_front();
        }
        isle(*o, *kare);
    }
}

// The worker threads of one scan. Joined when the scan ends normally; abandoned
// (told to leave, detached) when it ends with an error.
class Havuz {
public:
    explicit Havuz(std::shared_ptr<Ortak> o) : o_(std::move(o)) {}
    Havuz(const Havuz&) = delete;
    Havuz& operator=(const Havuz&) = delete;

    ~Havuz() {
        if (isciler_.empty()) return;
        {
            std::lock_guard<std::mutex> l(o_->kilit);
            o_->birakildi = true;
        }
        o_->isVar.notify_all();
        for (auto& t : isciler_) t.detach();
    }

    void baslat(std::size_t sayi) {
        for (std::size_t i = 0; i < sayi; ++i) isciler_.emplace_back(calis, o_);
    }

    // Waits until every started photo has left the group, then lets the workers go.
    void bekle() {
        {
            std::unique_lock<std::mutex> l(o_->kilit);
            o_->hepsiBitti.wait(l, [&] { return o_->ucusta == 0; });
            o_->kapandi = true;
        }
        o_->isVar.notify_all();
        for (auto& t : isciler_) t.join();
        isciler_.clear();
    }

private:
    std::shared_ptr<Ortak> o_;
    std::vector<std::thread> isciler_;
};

}  // namespace

std::optional<double> Tarayici::Ilerleme::kalanSaniye() const {
    if (!(hiz > 0)) return std::nullopt;
    return static_cast<double>(toplam - biten) / hiz;
}

Tarayici::Tarayici(std::shared_ptr<GoruntuModeli> m, std::shared_ptr<Dizin> d)
    : model(std::move(m)), dizin(std::move(d)) {
    if (!model || !dizin) throw std::invalid_argument("Tarayici: encoder and store are required");
    std::shared_ptr<Dizin> depo = dizin;
    std::shared_ptr<GoruntuModeli> kodlayici = model;
    adimlar_.bitenler = [depo] { return depo->bitenler(); };
    adimlar_.yaz = [depo](const Sonuclar& sonuclar) { depo->yaz(sonuclar); };
    adimlar_.gom = [kodlayici](const Kare& kare) {
        return kodlayici->vektor(Goruntu::girdi(Goruntu::ac(kare.yol), kodlayici->boyut()));
    };
}

Tarayici::Tarayici(Adimlar adimlar) : adimlar_(std::move(adimlar)) {
    if (!adimlar_.bitenler || !adimlar_.yaz || !adimlar_.gom)
        throw std::invalid_argument("Tarayici: every step is required");
}

void Tarayici::iptal() noexcept {
    durdur.store(true);
}

void Tarayici::tara(const std::vector<Kare>& liste, const Bildir& bildir) {
    const std::unordered_set<std::string> biten = adimlar_.bitenler();
    std::vector<const Kare*> bekleyenler;
    for (const Kare& kare : liste)
        if (!biten.contains(kare.uuid)) bekleyenler.push_back(&kare);

    const auto uzunluk = static_cast<std::int64_t>(liste.size());
    Ilerleme ilerleme;
    ilerleme.biten = uzunluk - static_cast<std::int64_t>(bekleyenler.size());
    std::int64_t islenen = 0;
    const Saat::time_point baslangic = Saat::now();

    if (bekleyenler.empty()) return;

    const int yerSayisi = std::max(esZamanli, 1);
    auto ortak = std::make_shared<Ortak>(adimlar_.gom, yerSayisi);
    Havuz havuz(ortak);
    havuz.baslat(std::min(bekleyenler.size(), static_cast<std::size_t>(yerSayisi)));

    auto yazVeBildir = [&](const Sonuclar& sonuclar) {
        adimlar_.yaz(sonuclar);
        for (const auto& [kare, sonuc] : sonuclar) {
            if (std::holds_alternative<Dizin::Sonuc::Tamam>(sonuc.durum))
                ++ilerleme.biten;
            else if (std::holds_alternative<Dizin::Sonuc::Hata>(sonuc.durum))
                ++ilerleme.hata;
            else
                ++ilerleme.bekleyen;
        }
        islenen += static_cast<std::int64_t>(sonuclar.size());
        ilerleme.toplam = uzunluk - ilerleme.hata - ilerleme.bekleyen;
        ilerleme.hiz = static_cast<double>(islenen) / saniyeSonra(baslangic);
        if (bildir) bildir(ilerleme);
    };

    for (const Kare* kare : bekleyenler) {
        if (durdur.load()) break;
        ortak->yer.acquire();
        {
            std::lock_guard<std::mutex> l(ortak->kilit);
            ++ortak->ucusta;
            ortak->kuyruk.push_back(*kare);
        }
        ortak->isVar.notify_one();

        Sonuclar alinan;
        {
            std::lock_guard<std::mutex> l(ortak->kilit);
            if (ortak->tampon.size() >= static_cast<std::size_t>(std::max(parti, 1)))
                alinan.swap(ortak->tampon);
        }
        if (!alinan.empty()) yazVeBildir(alinan);
    }

    havuz.bekle();
    Sonuclar kalan;
    {
        std::lock_guard<std::mutex> l(ortak->kilit);
        kalan.swap(ortak->tampon);
    }
    if (!kalan.empty()) yazVeBildir(kalan);
}

double Tarayici::olc(const std::vector<Kare>& liste) {
    if (liste.empty()) return 0;
    const Saat::time_point baslangic = Saat::now();
    const Gom& gom = adimlar_.gom;
    // As in a scan: photos are opened and decoded on threads of their own (one per core of the
    // compute pool), and each prediction is a caller of the pool, joined by whatever helpers
    // are idle. Decoding waits on files, so it stays off the pool's helpers.
    std::atomic<std::size_t> sira{0};
    auto dongu = [&] {
        for (std::size_t i = sira.fetch_add(1); i < liste.size(); i = sira.fetch_add(1)) {
            try {
                (void)gom(liste[i]);
            } catch (...) {
                // Errors do not count against the speed.
            }
        }
    };
    const auto cekirdek = static_cast<std::size_t>(platform::parallel::threads());
    {
        std::vector<std::jthread> isciler;
        for (std::size_t i = 1; i < std::min(cekirdek, liste.size()); ++i)
            isciler.emplace_back(dongu);
        dongu();
    }
    return static_cast<double>(liste.size()) / std::max(saniyeSonra(baslangic), 0.001);
}

}  // namespace sakvel
