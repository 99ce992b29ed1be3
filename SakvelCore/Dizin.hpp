#pragma once
// The per-catalog, per-model vector store: one SQLite file holding, for every photo a
// scan looked at, its path, its state, the reason when it failed and, when it
// succeeded, its unit vector as little-endian binary16. The model id is recorded in
// the file and checked at every open. One instance owns one connection and is used
// by one thread at a time; the search index reads the same file through its own
// read-only connection (WAL).
//
// File format:
//   bilgi (anahtar TEXT PRIMARY KEY, deger TEXT)      -- "model" -> model id
//   kare  (uuid TEXT PRIMARY KEY, yol TEXT NOT NULL, durum TEXT NOT NULL,
//          hata TEXT, vektor BLOB, zaman REAL)
//   durum is "tamam" (vektor = 2*d bytes of binary16, hata NULL), "hata" or
//   "bekliyor" (hata = reason text, vektor NULL); zaman = seconds since 1970 UTC,
//   one value per batch.
//
// Errors are sakvel::Hata with domain "Dizin" and code 1; an opening that meets another
// connection's lock for longer than it waits throws the subclass DizinMesgul. Reads report
// no errors: a statement that cannot run ends the read with what it has collected.

#include <chrono>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <unordered_set>
#include <utility>
#include <variant>
#include <vector>

#include "SakvelCore/Hata.hpp"
#include "SakvelCore/Kare.hpp"

struct sqlite3;

namespace sakvel {

// The store's error when its opening met another connection's lock and gave up: the
// recovery of a log a killed process left, the last connection's checkpoint as it closes,
// another program's write transaction. Domain "Dizin", code 1, SQLite's message after the
// short text ("Dizin komut: database is locked"). Whoever opens the store may try again.
class DizinMesgul : public Hata {
public:
    using Hata::Hata;
};

class Dizin {
public:
    // The outcome of one photo.
    struct Sonuc {
        struct Tamam {  // embedded: the unit vector
            std::vector<float> vektor;
            bool operator==(const Tamam&) const = default;
        };
        struct Hata {  // unreadable: the reason text
            std::string neden;
            bool operator==(const Hata&) const = default;
        };
        struct Bekliyor {  // its disk is not connected: "Disk bağlı değil: " + disk name
            std::string neden;
            bool operator==(const Bekliyor&) const = default;
        };

        std::variant<Tamam, Hata, Bekliyor> durum;

        static Sonuc tamam(std::vector<float> vektor) { return {Tamam{std::move(vektor)}}; }
        static Sonuc hata(std::string neden) { return {Hata{std::move(neden)}}; }
        static Sonuc bekliyor(std::string neden) { return {Bekliyor{std::move(neden)}}; }

        bool operator==(const Sonuc&) const = default;
    };

    // One row that is not "tamam"; `neden` is empty when the reason is NULL.
    struct Sorunlu {
        std::string uuid;
        std::string yol;
        std::string durum;
        std::string neden;
        bool operator==(const Sorunlu&) const = default;
    };

    // How long an opening waits for another connection's lock at most. The first
    // connection to open a store after a crash or a kill rebuilds the log's index under an
    // exclusive lock, and the last one to close a store checkpoints under one; each takes
    // a moment, and any connection may meet it while it opens.
    static constexpr std::chrono::milliseconds kKilitBeklemesi{5000};

    // Creates the parent folders (their error passes through as
    // std::filesystem::filesystem_error), opens or creates the file (a new one is made
    // whole, schema and model record, under a temporary name beside it and then moved
    // into place, so a crash never leaves a store without its tables), prepares the
    // schema and checks the model: a store of another model throws
    // "Dizin bu dizin başka bir modelle oluşturulmuş (<m>); yeni model yeni dizin ister".
    // Every step of the opening waits up to `kilitBeklemesi` for another connection's
    // lock, and throws DizinMesgul when it is still held. Once open, nothing waits: a
    // write meeting another connection's write transaction fails at once (see `yaz`).
    Dizin(const std::filesystem::path& dosya, const std::string& model,
          std::chrono::milliseconds kilitBeklemesi = kKilitBeklemesi);
    ~Dizin();
    Dizin(Dizin&& diger) noexcept;
    Dizin& operator=(Dizin&& diger) noexcept;
    Dizin(const Dizin&) = delete;
    Dizin& operator=(const Dizin&) = delete;

    // The schema of a store file (the format above), run at every open. Tests and
    // benchmarks that write store files by hand use the same text.
    static constexpr const char* kSema =
        "PRAGMA journal_mode=WAL;\n"
        "CREATE TABLE IF NOT EXISTS bilgi (anahtar TEXT PRIMARY KEY, deger TEXT);\n"
        "CREATE TABLE IF NOT EXISTS kare (uuid TEXT PRIMARY KEY, yol TEXT NOT NULL, durum TEXT "
        "NOT NULL,\n"
        "    hata TEXT, vektor BLOB, zaman REAL);";

    // Ids of the rows whose durum is "tamam".
    std::unordered_set<std::string> bitenler() const;
    // Every id in the store.
    std::unordered_set<std::string> kimlikler() const;
    // Rows whose durum is not "tamam", ordered by yol (byte order).
    std::vector<Sorunlu> sorunlular() const;

    // Deletes the rows of these ids in one transaction; unknown ids are no error.
    // On failure nothing is deleted and "Dizin silinemedi: <sqlite message>" is thrown;
    // so it is when the file was deleted or replaced after it was opened.
    void sil(std::span<const std::string> kimlikler);

    // Writes the results in one transaction, replacing rows of the same id whole (a
    // later pair for an id wins). On failure nothing of the batch is written and
    // "Dizin yazılamadı: <sqlite message>" is thrown (the busy message when another
    // connection holds a write transaction: no busy timeout is set). A file deleted or
    // replaced after it was opened is refused the same way, before anything is written.
    void yaz(std::span<const std::pair<Kare, Sonuc>> sonuclar);

private:
    Dizin() = default;
    // Makes a new store at `yol` whole under a temporary name beside it and moves it into
    // place (a store put there meanwhile is kept).
    static void yeniYap(const std::filesystem::path& yol, const std::string& model,
                        std::chrono::milliseconds kilitBeklemesi);
    // Opens the file, prepares the schema and checks and records the model.
    void ac(const std::filesystem::path& yol, const std::string& model,
            std::chrono::milliseconds kilitBeklemesi);
    std::optional<std::string> deger(const char* anahtar) const;
    void calistir(const char* sql, const char* kisa);
    [[noreturn]] void hataAt(const char* kisa) const;

    sqlite3* db_ = nullptr;
};

}  // namespace sakvel
