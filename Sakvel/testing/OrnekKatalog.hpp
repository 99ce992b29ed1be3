#pragma once
// A catalog as the plug-in writes it, with photos generated on the spot, and the rest of
// the machine an end-to-end run needs: the facts file that lets this machine pass the
// computer check and the tiny model's parts in the storage folder. Shared by the
// acceptance test and the tests that run the executable itself.
//
// No GLib or image library header comes through here, so it may be included anywhere.

#include <QImage>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace sakvel::test {

// What a test needs to know of a generated catalog.
struct OrnekKatalog {
    std::string kimlik;                   // the catalog id: the catalog folder's name
    std::filesystem::path klasor;         // the catalog folder (liste.jsonl, liste.json)
    int toplam = 0;                       // photos in the list
    std::vector<std::string> okunabilir;  // ids of every photo that decodes, in list order
    std::vector<std::string> okunamayan;  // ids of the two unreadable files
    std::string kopya1, kopya2;           // ids of a byte-identical pair of JPEGs
    std::string bekleyenDisk;             // the volume that is not connected: "Yok"
    int bekleyen = 0;                     // photos on that volume: 3
};

// Writes the photo list ("liste.jsonl") and the summary ("liste.json") of a catalog into
// `katalogKlasoru` (its id is the folder's name) and `fotoSayisi` photos into
// `fotoKlasoru`:
//   - fotoSayisi - 13 JPEGs of 96 × 64 pixels and four of 48 × 48, each a pattern of its
//     own; every tenth of the first 290 carries a stored thumbnail (when exiftool is
//     installed);
//   - a byte-identical copy of one of them, a PNG, a HEIF (a JPEG when no HEVC encoder is
//     installed), a DNG with a stored preview;
//   - two unreadable files (text, and an empty file) and three photos on
//     "/Volumes/Yok/", a disk that is not connected.
// So 300 photos give 295 readable ones. `fotoSayisi` is at least 21. Throws
// std::runtime_error when a file cannot be written.
OrnekKatalog ornekKatalogYaz(const std::filesystem::path& katalogKlasoru,
                             const std::filesystem::path& fotoKlasoru, int fotoSayisi = 300);

// Writes a facts file into the home folder `ev` by which this machine passes the computer
// check (Apple M3, 16 GB, macOS 14.4, 500 GB free, Lightroom Classic installed under
// `ev`/Uygulamalar/LR.app) and runs on mains power, so no scan pauses for a battery;
// returns its path, the value of SAKVEL_FACTS_FILE.
std::filesystem::path gerceklerYaz(const std::filesystem::path& ev);

// Places the tiny model's parts at `kayitYeri`/modeller/so400m (the default model), so
// the setup assistant finds them all. Its random weights are larger than the default
// ones, so different pictures give clearly different vectors.
void ornekModelYerlestir(const std::filesystem::path& kayitYeri);

// A picture of 16-pixel blocks in colours drawn from `tohum`.
QImage desen(std::uint32_t tohum, int genislik, int yukseklik);

}  // namespace sakvel::test
