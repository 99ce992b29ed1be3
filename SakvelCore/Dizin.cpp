// Dizin: the per-catalog vector store on SQLite's C API. Opening prepares the schema
// (WAL) and checks the recorded model, a new store made whole under a temporary name
// first; each write or delete is one transaction with one prepared statement, rolled
// back whole on failure; reads never throw.

#include "SakvelCore/Dizin.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sqlite3.h>
#include <stdio.h>
#include <unistd.h>

#include <atomic>
#include <bit>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <memory>

#include "Platform/Float16.hpp"

namespace sakvel {
namespace {

struct Sonlandir {
    void operator()(sqlite3_stmt* s) const noexcept { sqlite3_finalize(s); }
};
using Komut = std::unique_ptr<sqlite3_stmt, Sonlandir>;

Komut hazirla(sqlite3* db, const char* sql) {
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &s, nullptr) != SQLITE_OK) {
        sqlite3_finalize(s);
        return nullptr;
    }
    return Komut(s);
}

// A text column; NULL gives none (only files changed by other software hold one).
std::optional<std::string> sutunMetni(sqlite3_stmt* s, int i) {
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(s, i));
    if (!p) return std::nullopt;
    return std::string(p, static_cast<std::size_t>(sqlite3_column_bytes(s, i)));
}

int metinBagla(sqlite3_stmt* s, int i, const std::string& t) {
    return sqlite3_bind_text64(s, i, t.data(), t.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
}

// binary16 little-endian bytes of v, 2 per value.
int vektorBagla(sqlite3_stmt* s, int i, const std::vector<float>& v,
                std::vector<std::uint16_t>& yarim) {
    if (v.empty()) return sqlite3_bind_zeroblob(s, i, 0);  // an empty blob, not NULL
    yarim.resize(v.size());
    platform::halfBits(std::span<const float>(v), std::span<std::uint16_t>(yarim));
    if constexpr (std::endian::native != std::endian::little) {
        for (auto& h : yarim) {
            std::byte b[2];
            platform::storeHalfLE(h, b);
            std::memcpy(&h, b, 2);
        }
    }
    const std::uint64_t bayt = static_cast<std::uint64_t>(yarim.size()) * 2;
    if (bayt > 0x7fffffffu) return SQLITE_TOOBIG;  // the byte count is a signed 32-bit number
    return sqlite3_bind_blob(s, i, yarim.data(), static_cast<int>(bayt), SQLITE_TRANSIENT);
}

}  // namespace

namespace {

namespace fs = std::filesystem;

// The temporary names a new store is made under beside `yol`: "." + its name +
// ".yapiliyor-" + the maker's process id + "-" + a number (and SQLite's "-wal", "-shm",
// "-journal" after it).
std::string yapimOnEki(const fs::path& yol) {
    return "." + yol.filename().string() + ".yapiliyor-";
}

// Removes what makers of this store that ended before finishing (killed, crashed) left.
void yarimKalanlariSil(const fs::path& yol) {
    const std::string onEk = yapimOnEki(yol);
    std::error_code hata;
    for (fs::directory_iterator it(yol.parent_path(), hata), son; !hata && it != son;
         it.increment(hata)) {
        const std::string ad = it->path().filename().string();
        if (!ad.starts_with(onEk)) continue;
        const pid_t yapan = static_cast<pid_t>(std::atol(ad.c_str() + onEk.size()));
        if (yapan > 0 && (::kill(yapan, 0) == 0 || errno != ESRCH)) continue;  // still at work
        std::error_code e;
        fs::remove(it->path(), e);
    }
}

// Moves a finished new store into place unless something took its place meanwhile (that
// one is kept). 0 when a store is in place, else the system's error number.
int yerineKoy(const fs::path& gecici, const fs::path& yol) {
    std::error_code e;
    if (!fs::exists(fs::symlink_status(yol, e))) {
        // A log or index left beside a store that is gone belongs to no store: SQLite
        // would apply it to the new one. (SQLite itself deletes one beside an empty file.)
        for (const char* ek : {"-wal", "-shm", "-journal"}) fs::remove(yol.string() + ek, e);
    }
    if (::renameat2(AT_FDCWD, gecici.c_str(), AT_FDCWD, yol.c_str(), RENAME_NOREPLACE) == 0)
        return 0;
    int hata = errno;
    if (hata == EINVAL || hata == ENOSYS) {
        // A file system without the exclusive rename.
        if (!fs::exists(fs::symlink_status(yol, e)) && ::rename(gecici.c_str(), yol.c_str()) == 0)
            return 0;
        hata = errno;
    }
    return fs::exists(fs::symlink_status(yol, e)) ? 0 : hata;
}

}  // namespace

Dizin::Dizin(const std::filesystem::path& dosya, const std::string& model,
             std::chrono::milliseconds kilitBeklemesi) {
    // An absolute path, so that a name beginning with "file:" is never taken as a URI.
    const fs::path yol = fs::absolute(dosya);
    if (yol.has_parent_path()) fs::create_directories(yol.parent_path());
    // A new store is made whole under a temporary name and moved into place, so a crash
    // or a kill while it is made never leaves a store without its tables.
    std::error_code yok;
    if (!fs::exists(fs::symlink_status(yol, yok))) yeniYap(yol, model, kilitBeklemesi);
    ac(yol, model, kilitBeklemesi);
}

void Dizin::yeniYap(const fs::path& yol, const std::string& model,
                    std::chrono::milliseconds kilitBeklemesi) {
    yarimKalanlariSil(yol);
    static std::atomic<unsigned> sayac{0};
    const fs::path gecici = yol.parent_path() / (yapimOnEki(yol) + std::to_string(::getpid()) +
                                                 "-" + std::to_string(sayac++));
    const auto temizle = [&] {
        std::error_code e;
        for (const char* ek : {"", "-wal", "-shm", "-journal"})
            fs::remove(fs::path(gecici.string() + ek), e);
    };
    try {
        Dizin yeni;
        yeni.ac(gecici, model, kilitBeklemesi);
        // Everything into the file itself, so the file alone is the whole store.
        if (sqlite3_wal_checkpoint_v2(yeni.db_, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr,
                                      nullptr) != SQLITE_OK)
            yeni.hataAt("komut");
    } catch (...) {
        temizle();
        throw;
    }
    const int hata = yerineKoy(gecici, yol);
    temizle();
    if (hata != 0) throw Hata("Dizin", 1, std::string("Dizin açılamadı: ") + std::strerror(hata));
}

void Dizin::ac(const fs::path& yol, const std::string& model,
               std::chrono::milliseconds kilitBeklemesi) {
    struct Birak {  // closes the connection when the opening throws
        Dizin* d;
        ~Birak() {
            if (d) {
                sqlite3_close(d->db_);
                d->db_ = nullptr;
            }
        }
    } birak{this};

    if (sqlite3_open(yol.c_str(), &db_) != SQLITE_OK) hataAt("açılamadı");
    // The opening waits out another connection's lock; SQLite's busy handler also covers
    // the recovery of a log (SQLITE_BUSY_RECOVERY) when the schema is first read.
    sqlite3_busy_timeout(db_, static_cast<int>(kilitBeklemesi.count()));
    calistir(kSema, "komut");

    if (deger("model") == "goruntu.mlpackage" && model == "so400m") {
        calistir("UPDATE bilgi SET deger='so400m' WHERE anahtar='model'", "komut");
    }
    const std::optional<std::string> kayitli = deger("model");
    if (kayitli && *kayitli != model) {
        throw Hata("Dizin", 1,
                   "Dizin bu dizin başka bir modelle oluşturulmuş (" + *kayitli +
                       "); yeni model yeni dizin ister");
    }
    // The model id is bound, never spliced into the statement text.
    Komut kaydet = hazirla(db_, "INSERT OR REPLACE INTO bilgi VALUES ('model', ?)");
    if (!kaydet) hataAt("komut");
    if (metinBagla(kaydet.get(), 1, model) != SQLITE_OK ||
        sqlite3_step(kaydet.get()) != SQLITE_DONE) {
        hataAt("komut");
    }
    // From here on a write meeting another writer fails at once.
    sqlite3_busy_timeout(db_, 0);
    birak.d = nullptr;
}

Dizin::~Dizin() {
    if (db_) sqlite3_close(db_);
}

Dizin::Dizin(Dizin&& diger) noexcept : db_(std::exchange(diger.db_, nullptr)) {}

Dizin& Dizin::operator=(Dizin&& diger) noexcept {
    if (this != &diger) {
        if (db_) sqlite3_close(db_);
        db_ = std::exchange(diger.db_, nullptr);
    }
    return *this;
}

void Dizin::hataAt(const char* kisa) const {
    const char* mesaj = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(SQLITE_NOMEM);
    std::string aciklama = std::string("Dizin ") + kisa + ": " + mesaj;
    // Another connection's lock outlasted the wait (SQLite's own retries of a log being
    // recovered end in SQLITE_PROTOCOL).
    const int kod = db_ ? sqlite3_errcode(db_) : SQLITE_NOMEM;
    if (kod == SQLITE_BUSY || kod == SQLITE_LOCKED || kod == SQLITE_PROTOCOL)
        throw DizinMesgul("Dizin", 1, std::move(aciklama));
    throw Hata("Dizin", 1, std::move(aciklama));
}

void Dizin::calistir(const char* sql, const char* kisa) {
    if (sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) != SQLITE_OK) hataAt(kisa);
}

std::optional<std::string> Dizin::deger(const char* anahtar) const {
    Komut s = hazirla(db_, "SELECT deger FROM bilgi WHERE anahtar=?");
    if (!s) return std::nullopt;
    if (sqlite3_bind_text(s.get(), 1, anahtar, -1, SQLITE_TRANSIENT) != SQLITE_OK) {
        return std::nullopt;
    }
    if (sqlite3_step(s.get()) != SQLITE_ROW) return std::nullopt;
    return sutunMetni(s.get(), 0);
}

namespace {

std::unordered_set<std::string> kimlikTopla(sqlite3* db, const char* sql) {
    // Ids are gathered in a list first, so the set is sized once instead of growing.
    std::vector<std::string> liste;
    if (Komut s = hazirla(db, sql)) {
        while (sqlite3_step(s.get()) == SQLITE_ROW) {
            if (auto uuid = sutunMetni(s.get(), 0)) liste.push_back(std::move(*uuid));
        }
    }
    return std::unordered_set<std::string>(std::make_move_iterator(liste.begin()),
                                           std::make_move_iterator(liste.end()), liste.size());
}

}  // namespace

std::unordered_set<std::string> Dizin::bitenler() const {
    return kimlikTopla(db_, "SELECT uuid FROM kare WHERE durum='tamam'");
}

std::unordered_set<std::string> Dizin::kimlikler() const {
    return kimlikTopla(db_, "SELECT uuid FROM kare");
}

std::vector<Dizin::Sorunlu> Dizin::sorunlular() const {
    std::vector<Sorunlu> satirlar;
    Komut s = hazirla(
        db_,
        "SELECT uuid, yol, durum, IFNULL(hata,'') FROM kare WHERE durum!='tamam' ORDER BY yol");
    if (!s) return satirlar;
    while (sqlite3_step(s.get()) == SQLITE_ROW) {
        // A row without an id names no photo: skipped. Other NULLs read as empty text.
        auto uuid = sutunMetni(s.get(), 0);
        if (!uuid) continue;
        satirlar.push_back({std::move(*uuid), sutunMetni(s.get(), 1).value_or(""),
                            sutunMetni(s.get(), 2).value_or(""),
                            sutunMetni(s.get(), 3).value_or("")});
    }
    return satirlar;
}

namespace {

// SQLite's message for a failed call that returned `kod` (SQLITE_OK: the last call
// that set one on the connection). Taken before the rollback, which would replace it.
std::string mesajAl(sqlite3* db, int kod) {
    return kod == SQLITE_OK || sqlite3_errcode(db) == kod ? sqlite3_errmsg(db)
                                                          : sqlite3_errstr(kod);
}

// Rolls back the open transaction, if any; its own failure is ignored.
void geriAl(sqlite3* db) {
    if (!sqlite3_get_autocommit(db)) sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
}

// Ends a failed write or delete: the message first, then the statement, then the
// transaction, so that the file keeps none of the batch.
[[noreturn]] void basarisiz(sqlite3* db, int kod, const char* kisa, Komut& s) {
    const std::string mesaj = mesajAl(db, kod);
    s.reset();
    geriAl(db);
    throw Hata("Dizin", 1, std::string("Dizin ") + kisa + ": " + mesaj);
}

// Refuses a write to a file that was deleted, renamed or replaced after the store
// opened it: SQLite would write to the orphaned file and report success, and the
// batch would be lost.
void yerindeMi(sqlite3* db, const char* kisa) {
    int tasindi = 0;
    if (sqlite3_file_control(db, "main", SQLITE_FCNTL_HAS_MOVED, &tasindi) == SQLITE_OK &&
        tasindi != 0) {
        throw Hata("Dizin", 1,
                   std::string("Dizin ") + kisa +
                       ": dizin dosyası açıldıktan sonra silinmiş ya da değiştirilmiş");
    }
}

}  // namespace

void Dizin::sil(std::span<const std::string> kimlikler) {
    yerindeMi(db_, "silinemedi");
    calistir("BEGIN", "komut");
    Komut s = hazirla(db_, "DELETE FROM kare WHERE uuid=?");
    if (!s) basarisiz(db_, SQLITE_OK, "silinemedi", s);
    for (const std::string& uuid : kimlikler) {
        sqlite3_reset(s.get());
        int kod = metinBagla(s.get(), 1, uuid);
        if (kod == SQLITE_OK) kod = sqlite3_step(s.get());
        if (kod != SQLITE_DONE) basarisiz(db_, kod, "silinemedi", s);
    }
    s.reset();
    if (sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) {
        basarisiz(db_, SQLITE_OK, "komut", s);
    }
}

void Dizin::yaz(std::span<const std::pair<Kare, Sonuc>> sonuclar) {
    yerindeMi(db_, "yazılamadı");
    calistir("BEGIN", "komut");
    Komut s = hazirla(db_, "INSERT OR REPLACE INTO kare VALUES (?,?,?,?,?,?)");
    if (!s) basarisiz(db_, SQLITE_OK, "yazılamadı", s);

    const double zaman =
        std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
    std::vector<std::uint16_t> yarim;
    for (const auto& [kare, sonuc] : sonuclar) {
        sqlite3_stmt* k = s.get();
        sqlite3_reset(k);
        int kod = metinBagla(k, 1, kare.uuid);
        if (kod == SQLITE_OK) kod = metinBagla(k, 2, kare.yol);
        if (kod == SQLITE_OK) {
            if (const auto* tamam = std::get_if<Sonuc::Tamam>(&sonuc.durum)) {
                kod = sqlite3_bind_text(k, 3, "tamam", -1, SQLITE_STATIC);
                if (kod == SQLITE_OK) kod = sqlite3_bind_null(k, 4);
                if (kod == SQLITE_OK) kod = vektorBagla(k, 5, tamam->vektor, yarim);
            } else {
                const bool hataMi = std::holds_alternative<Sonuc::Hata>(sonuc.durum);
                const std::string& neden = hataMi ? std::get<Sonuc::Hata>(sonuc.durum).neden
                                                  : std::get<Sonuc::Bekliyor>(sonuc.durum).neden;
                kod = sqlite3_bind_text(k, 3, hataMi ? "hata" : "bekliyor", -1, SQLITE_STATIC);
                if (kod == SQLITE_OK) kod = metinBagla(k, 4, neden);
                if (kod == SQLITE_OK) kod = sqlite3_bind_null(k, 5);
            }
        }
        if (kod == SQLITE_OK) kod = sqlite3_bind_double(k, 6, zaman);
        if (kod == SQLITE_OK) kod = sqlite3_step(k);
        if (kod != SQLITE_DONE) basarisiz(db_, kod, "yazılamadı", s);
    }
    s.reset();
    if (sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) {
        basarisiz(db_, SQLITE_OK, "komut", s);
    }
}

}  // namespace sakvel
