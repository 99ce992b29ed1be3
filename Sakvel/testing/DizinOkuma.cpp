// The vector store as the tests read it beside the running application.
#include "Sakvel/testing/DizinOkuma.hpp"

#include <sqlite3.h>

#include <cmath>
#include <cstddef>

#include "Platform/Float16.hpp"

namespace sakvel::test {

namespace fs = std::filesystem;

// Opening without SQLITE_OPEN_CREATE means a missing file fails and is reported in butunluk
// instead of being created; every other field stays empty. sqlite3_errmsg works on the handle even
// after a failed open, and sqlite3_close frees it.
DizinDurumu dizinOku(const fs::path& dosya, bool saltOkunur) {
    DizinDurumu d;
    sqlite3* db = nullptr;
    const int bayrak = saltOkunur ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE;
    if (sqlite3_open_v2(dosya.c_str(), &db, bayrak, nullptr) != SQLITE_OK) {
        d.butunluk = std::string("cannot open: ") + sqlite3_errmsg(db);
        sqlite3_close(db);
        return d;
    }
    // Waits up to 5 s on the application's locks instead of failing at once with SQLITE_BUSY.
    sqlite3_busy_timeout(db, 5000);
    // Runs one statement and hands each row to `satir`. A statement that cannot be prepared
    // appends its SQL and error to butunluk, so a missing table shows up there rather than as
    // empty results.
    const auto her = [&](const char* sql, const auto& satir) {
        sqlite3_stmt* s = nullptr;
        if (sqlite3_prepare_v2(db, sql, -1, &s, nullptr) != SQLITE_OK) {
            d.butunluk += std::string(" [") + sql + ": " + sqlite3_errmsg(db) + "]";
            return;
        }
        while (sqlite3_step(s) == SQLITE_ROW) satir(s);
        sqlite3_finalize(s);
    };
    const auto metin = [](sqlite3_stmt* s, int i) {
        const auto* p = sqlite3_column_text(s, i);
        return p ? std::string(reinterpret_cast<const char*>(p)) : std::string();
    };
    // One read transaction: the check and the rows come from the same state of the file.
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    // A sound file answers a single row "ok". Several problems come as several rows, joined by ";
    // ".
    her("PRAGMA integrity_check", [&](sqlite3_stmt* s) {
        if (!d.butunluk.empty()) d.butunluk += "; ";
        d.butunluk += metin(s, 0);
    });
    her("SELECT uuid, durum, vektor, zaman FROM kare ORDER BY rowid", [&](sqlite3_stmt* s) {
        const std::string uuid = metin(s, 0);
        const std::string durum = metin(s, 1);
        if (durum == "tamam") {
            DizinDurumu::Satir satir{uuid, sqlite3_column_double(s, 3), {}};
            const auto* v = static_cast<const std::byte*>(sqlite3_column_blob(s, 2));
            const int baytlar = sqlite3_column_bytes(s, 2);
            double kare = 0;
            // Each element is two little-endian bytes of binary16. The loop stops before an odd
            // trailing byte, and a null blob gives no elements.
            for (int i = 0; v && i + 1 < baytlar; i += 2) {
                satir.vektor.push_back(platform::loadHalfLE(v + i));
                const double x = platform::halfValue(satir.vektor.back());
                kare += x * x;
            }
            // A vector counts as broken when it is empty, has an odd byte count, or has a norm
            // more than 0.01 from 1. (0.6, 0.8) has norm 1.0 and passes; (0.6, 0.6) has about 0.85
            // and counts. Broken rows are still recorded below.
            if (baytlar == 0 || baytlar % 2 != 0 || std::abs(std::sqrt(kare) - 1.0) > 0.01)
                ++d.bozukVektor;
            d.tamamlar[uuid] = satir.zaman;
            d.sirali.push_back(std::move(satir));
        } else if (durum == "hata") {
            d.hatalar.insert(uuid);
        } else {
            d.digerleri.insert(uuid + " (" + durum + ")");
        }
    });
    // Counts paths, not surplus rows: one path stored in three rows adds 1.
    her("SELECT count(*) FROM (SELECT yol FROM kare GROUP BY yol HAVING count(*) > 1)",
        [&](sqlite3_stmt* s) { d.yinelenenYol = sqlite3_column_int(s, 0); });
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    return d;
}

// -1 covers a file that cannot be opened, a query that cannot be prepared or stepped (for example,
// no table yet), and a lock held beyond the 1 s timeout.
int saklanan(const fs::path& dosya) {
    if (!fs::exists(dosya)) return 0;
    sqlite3* db = nullptr;
    int sayi = -1;
    if (sqlite3_open_v2(dosya.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_busy_timeout(db, 1000);
        sqlite3_stmt* s = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT count(*) FROM kare WHERE durum = 'tamam'", -1, &s,
                               nullptr) == SQLITE_OK &&
            sqlite3_step(s) == SQLITE_ROW)
            sayi = sqlite3_column_int(s, 0);
        sqlite3_finalize(s);
    }
    sqlite3_close(db);
    return sayi;
}

}  // namespace sakvel::test
