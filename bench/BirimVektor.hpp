#pragma once
// Random unit vectors shared by the store and search benchmarks: normal components
// scaled to length 1, rounded to binary16 as the store keeps them, and stores filled with
// them. The same seed gives
// the same vectors on any machine; they are made on 8 threads (row i by thread i % 8,
// each thread with its own generator seeded tohum + thread).

#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "Platform/Float16.hpp"
#include "SakvelCore/Dizin.hpp"

namespace sakvel::olcum {

// n vectors of `boyut` values, row-major, as binary16 bit patterns.
inline std::vector<std::uint16_t> birimVektorler(std::size_t n, std::size_t boyut,
                                                 std::uint64_t tohum) {
    constexpr unsigned kIplik = 8;
    std::vector<std::uint16_t> v(n * boyut);
    auto uret = [&](unsigned k) {
        std::mt19937_64 rng(tohum + k);
        std::normal_distribution<float> normal;
        std::vector<float> x(boyut);
        for (std::size_t i = k; i < n; i += kIplik) {
            double kare = 0;
            for (float& f : x) {
                f = normal(rng);
                kare += static_cast<double>(f) * static_cast<double>(f);
            }
            const auto olcek = static_cast<float>(1.0 / std::sqrt(kare));
            for (float& f : x) f *= olcek;
            platform::halfBits(x, {v.data() + i * boyut, boyut});
        }
    };
    std::vector<std::thread> iplikler;
    for (unsigned k = 1; k < kIplik; ++k) iplikler.emplace_back(uret, k);
    uret(0);
    for (auto& t : iplikler) t.join();
    return v;
}

// The same vectors widened to floats, one vector each.
inline std::vector<std::vector<float>> birimVektorlerFloat(std::size_t n, std::size_t boyut,
                                                           std::uint64_t tohum) {
    const std::vector<std::uint16_t> h = birimVektorler(n, boyut, tohum);
    std::vector<std::vector<float>> v(n, std::vector<float>(boyut));
    for (std::size_t i = 0; i < n; ++i) platform::halfValues({h.data() + i * boyut, boyut}, v[i]);
    return v;
}

// Writes a store file of the base model holding n finished photos: ids from `kimlik`, paths
// "/Fotograflar/<id>.jpg" and random unit vectors of `boyut` values (made 100,000 at a time,
// those from row b on with the seed tohum + b). Its log is checkpointed into the file.
inline void rastgeleDizinYaz(const std::filesystem::path& dosya, std::size_t n, std::size_t boyut,
                             std::uint64_t tohum,
                             const std::function<std::string(std::size_t)>& kimlik) {
    std::filesystem::create_directories(dosya.parent_path());
    sqlite3* db = nullptr;
    sqlite3_open(dosya.c_str(), &db);
    sqlite3_exec(db, sakvel::Dizin::kSema, nullptr, nullptr, nullptr);
    sqlite3_exec(db, "INSERT OR REPLACE INTO bilgi VALUES ('model', 'base'); BEGIN", nullptr,
                 nullptr, nullptr);
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO kare VALUES (?, ?, 'tamam', NULL, ?, 0)", -1, &s, nullptr);
    constexpr std::size_t kParca = 100'000;
    const auto bayt = static_cast<int>(boyut * 2);
    for (std::size_t b = 0; b < n; b += kParca) {
        const std::size_t m = std::min(kParca, n - b);
        const auto v = birimVektorler(m, boyut, tohum + b);
        for (std::size_t i = 0; i < m; ++i) {
            const std::string id = kimlik(b + i);
            const std::string yer = "/Fotograflar/" + id + ".jpg";
            sqlite3_reset(s);
            sqlite3_bind_text(s, 1, id.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(s, 2, yer.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_blob(s, 3, v.data() + i * boyut, bayt, SQLITE_TRANSIENT);
            sqlite3_step(s);
        }
    }
    sqlite3_finalize(s);
    sqlite3_exec(db, "COMMIT; PRAGMA wal_checkpoint(TRUNCATE);", nullptr, nullptr, nullptr);
    sqlite3_close(db);
}

}  // namespace sakvel::olcum
