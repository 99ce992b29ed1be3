#pragma once
// A catalog's vector store read beside the application, through a connection of the
// test's own: what every row holds, the finished rows in the order the search index
// loads them, and the count of finished rows. Shared by the tests that run the
// executable itself.

#include <cstdint>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace sakvel::test {

// What a store holds.
struct DizinDurumu {
    // A "tamam" row: its id, the time of its write (one value per written batch) and its
    // vector as binary16 bit patterns.
    struct Satir {
        std::string uuid;
        double zaman = 0;
        std::vector<std::uint16_t> vektor;
    };

    std::string butunluk;                    // PRAGMA integrity_check's answer
    std::map<std::string, double> tamamlar;  // id → time of its write, durum "tamam"
    std::vector<Satir> sirali;               // the "tamam" rows in row order
    std::set<std::string> hatalar;           // durum "hata"
    std::set<std::string> digerleri;         // any other durum
    int yinelenenYol = 0;                    // paths stored under more than one row
    int bozukVektor = 0;                     // "tamam" rows whose vector is no unit vector
};

// Reads the store file `dosya` (with its log) through a connection of its own; when the
// application may be writing, `saltOkunur` keeps the reader from changing anything.
DizinDurumu dizinOku(const std::filesystem::path& dosya, bool saltOkunur);

// Stored "tamam" rows right now, read beside the running application; 0 when there is
// no store yet, -1 when it cannot be read yet.
int saklanan(const std::filesystem::path& dosya);

}  // namespace sakvel::test
