#pragma once
// The plug-in's requests: what the state object reads of one, and the private fields kept
// between requests (the search indexes, the number maps and the text encoder) with the
// loads in flight.

#include <QByteArray>
#include <QString>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "Sakvel/Services/SahipIpligi.hpp"
#include "Sakvel/State/Uygulama.hpp"
#include "SakvelCore/AramaDizini.hpp"
#include "SakvelCore/MetinModeli.hpp"

namespace sakvel {

// A request of the plug-in as the state object reads it, taken out of the parsed body by
// `Uygulama::istegiAyir` off the main thread. The main thread decides on the target, the
// catalog and the small values; the text, the photo id and the numbers, which may be as
// long as a request, are read in background work only.
struct EklentiIstegi {
    QString yol;                       // the target as sent
    std::optional<QString> katalog;    // "katalog" when it can name a catalog's folder
    bool katalogUzun = false;          // "katalog" too long to be any catalog's id
    std::optional<std::int64_t> adet;  // "adet" when a whole number
    bool ayni = false;                 // "esik" is "ayni"
    QByteArray metin;                  // "metin" in UTF-8 when a text, else empty
    QByteArray uuid;                   // "uuid" in UTF-8 when a text, else empty
    // "numaralar" when an array of whole numbers (else the request has no scope).
    std::optional<std::vector<std::int64_t>> numaralar;
};

// Local photo number -> the photo id a search uses, as read from a photo list.
using NumaraHaritasi = std::unordered_map<std::int64_t, std::string>;

// Loads in flight, one per key: every caller that finds the same thing missing waits
// for the one load. Main thread only.
template <class T>
class OrtakYukleme {
public:
    using Sonuc = ArkaSonuc<std::shared_ptr<const T>>;
    using Bekleyen = std::function<void(Sonuc&)>;

    // Adds a waiter; true when it is the first, and the caller starts the load.
    bool bekle(const QString& anahtar, Bekleyen bekleyen) {
        auto& liste = bekleyenler_[anahtar];
        liste.push_back(std::move(bekleyen));
        return liste.size() == 1;
    }
    // Hands the outcome to every waiter of the key, in the order they came.
    void bitir(const QString& anahtar, Sonuc& sonuc) {
        auto it = bekleyenler_.find(anahtar);
        if (it == bekleyenler_.end()) return;
        std::vector<Bekleyen> liste = std::move(it->second);
        bekleyenler_.erase(it);
        for (Bekleyen& b : liste) b(sonuc);
    }
    bool suruyor(const QString& anahtar) const { return bekleyenler_.count(anahtar) != 0; }

private:
    std::map<QString, std::vector<Bekleyen>> bekleyenler_;
};

struct Uygulama::Istek {
    // A catalog's index with the file it came from and when its load finished.
    struct DizinKaydi {
        std::shared_ptr<const AramaDizini> dizin;
        QString dosya;
        std::int64_t zaman = 0;  // milliseconds on `saat`
    };
    // A catalog's number map with the photo list's modification time it was read at.
    struct NumaraKaydi {
        std::shared_ptr<const NumaraHaritasi> harita;
        std::int64_t tarih = 0;  // nanoseconds since 1970; the minimum when unreadable
    };

    std::map<QString, DizinKaydi> aramaDizinleri;
    std::map<QString, NumaraKaydi> numaraListeleri;
    // The text encoder and the model folder it was loaded from.
    std::shared_ptr<const MetinModeli> metinModeli;
    QString metinKlasoru;

    OrtakYukleme<AramaDizini> dizinYuklemeleri;
    OrtakYukleme<NumaraHaritasi> numaraYuklemeleri;
    OrtakYukleme<MetinModeli> metinYuklemeleri;
    // Raised whenever the caches are dropped: a load started before is not stored.
    std::uint64_t kusak = 0;

    // Monotonic milliseconds for the index cache's age (tests move it by hand).
    std::function<std::int64_t()> saat = [] {
        return std::chrono::duration_cast<std::chrono::milliseconds>(
                   std::chrono::steady_clock::now().time_since_epoch())
            .count();
    };

    // Loads started, for the tests of the shared loads.
    int dizinYuklemeSayisi = 0;
    int numaraYuklemeSayisi = 0;
    int metinYuklemeSayisi = 0;
};

}  // namespace sakvel
