// The generated catalog, the facts file and the tiny model of the end-to-end tests.
// The image fixtures bring GLib, whose headers must come before Qt's keywords.
#include "Platform/Image/testing/Fixtures.hpp"

#include "Sakvel/testing/OrnekKatalog.hpp"

#include <QColor>
#include <QPainter>
#include <QString>
#include <fstream>
#include <random>
#include <stdexcept>

#include "Platform/Model/testing/TinyModel.hpp"

namespace sakvel::test {
namespace {

namespace fs = std::filesystem;
namespace fx = platform::fixtures;

// Missing parent folders are created first. A stream that failed to open also fails the flush
// check, so that case throws too.
void yaz(const fs::path& dosya, const std::string& icerik) {
    fs::create_directories(dosya.parent_path());
    std::ofstream akis(dosya, std::ios::binary);
    akis << icerik;
    if (!akis.flush()) throw std::runtime_error("cannot write " + dosya.string());
}

void jpegYaz(const QImage& resim, const fs::path& dosya) {
    // Saves at JPEG quality 90. A false return from save (no encoder, or an unwritable path)
    // throws.
    if (!resim.save(QString::fromStdString(dosya.string()), "JPG", 90))
        throw std::runtime_error("cannot write " + dosya.string());
}

}  // namespace

QImage desen(std::uint32_t tohum, int genislik, int yukseklik) {
    // A generator seeded with `tohum` draws the same colours every time, so each seed gives a
    // distinct but repeatable picture.
    std::mt19937 rastgele(tohum);
    std::uniform_int_distribution<int> renk(0, 255);
    QImage resim(genislik, yukseklik, QImage::Format_RGB32);
    QPainter boya(&resim);
    // Blocks start every 16 pixels, and blocks at the edge are clipped by the image. A 96 × 64
    // image gets 6 × 4 = 24 blocks, with three draws each.
    for (int y = 0; y < yukseklik; y += 16) {
        for (int x = 0; x < genislik; x += 16) {
            boya.fillRect(x, y, 16, 16, QColor(renk(rastgele), renk(rastgele), renk(rastgele)));
        }
    }
    return resim;
}

OrnekKatalog ornekKatalogYaz(const fs::path& katalogKlasoru, const fs::path& fotolar,
                             int fotoSayisi) {
    // The fixed entries make 13: the copy, the PNG, the HEIF, the DNG, 2 unreadable files, 3 disk
    // photos and 4 small JPEGs. A count of 21 leaves 8 JPEGs, foto0 to foto7, so foto7.jpg exists
    // for the copy.
    if (fotoSayisi < 21) throw std::invalid_argument("a sample catalog has at least 21 photos");
    fx::initVips();
    fs::create_directories(fotolar);
    OrnekKatalog k;
    k.kimlik = katalogKlasoru.filename().string();
    k.klasor = katalogKlasoru;
    std::string liste;
    // yerel is the 1-based position in the list and rises with every line written, so after the
    // last line, yerel - 1 is the line count.
    int yerel = 1;
    // satir only writes a list line. okunur also records the id as decodable, so the unreadable
    // and disconnected entries use satir alone.
    const auto satir = [&](const std::string& uuid, const fs::path& dosya, const char* bicim) {
        liste += R"({"uuid":")" + uuid + R"(","yol":")" + dosya.string() + R"(","bicim":")" +
                 bicim + R"(","sanal":false,"yerel":)" + std::to_string(yerel++) + "}\n";
    };
    const auto okunur = [&](const std::string& uuid, const fs::path& dosya, const char* bicim) {
        satir(uuid, dosya, bicim);
        k.okunabilir.push_back(uuid);
    };
    // The JPEGs, each a pattern of its own; every tenth of the first 290 carries a stored
    // thumbnail (each costs a run of exiftool).
    const int jpegler = fotoSayisi - 13;
    for (int i = 0; i < jpegler; ++i) {
        const fs::path dosya = fotolar / ("foto" + std::to_string(i) + ".jpg");
        const QImage resim = desen(static_cast<std::uint32_t>(i), 96, 64);
        jpegYaz(resim, dosya);
        // With 300 photos there are 287 JPEGs. Thumbnails go to i = 0, 10, …, 280, which is 29
        // runs of exiftool.
        if (i % 10 == 0 && i < 290 && fx::haveExiftool()) {
            const fs::path kucuk = fotolar / ("kucuk" + std::to_string(i) + ".jpg");
            jpegYaz(resim.scaled(48, 32), kucuk);
            fx::embedThumbnail(dosya.string(), kucuk.string());
        }
        okunur("j" + std::to_string(i), dosya, "JPG");
    }
    // One byte-identical copy of a JPEG: the pair.
    k.kopya1 = "j7";
    k.kopya2 = "kopya";
    // overwrite_existing lets a second run into the same folder succeed.
    fs::copy_file(fotolar / "foto7.jpg", fotolar / "kopya.jpg",
                  fs::copy_options::overwrite_existing);
    okunur(k.kopya2, fotolar / "kopya.jpg", "JPG");
    // PNG, HEIF, DNG.
    fx::solid(70, 50, {10, 200, 30}).pngsave((fotolar / "foto.png").string().c_str());
    okunur("png", fotolar / "foto.png", "PNG");
    fx::writeJpeg(fx::solid(64, 64, {5, 5, 250}), (fotolar / "heif-kaynak.jpg").string());
    // When writeHeif fails, a JPEG is listed under the same id "heic", so the readable count is
    // the same either way.
    if (fx::writeHeif((fotolar / "foto.heic").string(), fx::solid(64, 64, {200, 100, 50}),
                      std::nullopt)) {
        okunur("heic", fotolar / "foto.heic", "HEIC");
    } else {
        okunur("heic", fotolar / "heif-kaynak.jpg", "JPG");
    }
    fx::writeBytes((fotolar / "foto.dng").string(),
                   fx::makeDng(fx::withPreview(fx::solid(160, 120, {120, 30, 200}))));
    okunur("dng", fotolar / "foto.dng", "DNG");
    // Two unreadable files.
    yaz(fotolar / "bozuk.jpg", "this is not a picture");
    yaz(fotolar / "bos.png", "");
    satir("bozuk", fotolar / "bozuk.jpg", "JPG");
    satir("bos", fotolar / "bos.png", "PNG");
    k.okunamayan = {"bozuk", "bos"};
    // Three photos on a disk that is not connected.
    k.bekleyenDisk = "Yok";
    k.bekleyen = 3;
    for (int i = 0; i < k.bekleyen; ++i) {
        // Paths under /Volumes/Yok are listed but never created.
        satir("disk" + std::to_string(i),
              fs::path("/Volumes/" + k.bekleyenDisk + "/f" + std::to_string(i) + ".jpg"), "JPG");
    }
    // Four small JPEGs make the count.
    for (int i = 0; i < 4; ++i) {
        const fs::path dosya = fotolar / ("ek" + std::to_string(i) + ".jpg");
        jpegYaz(desen(static_cast<std::uint32_t>(1000 + i), 48, 48), dosya);
        okunur("ek" + std::to_string(i), dosya, "JPG");
    }
    // For 300 photos: 287 + 1 + 1 + 1 + 1 + 2 + 3 + 4 = 300 lines, of which 287 + 1 + 3 + 4 = 295
    // are readable.
    k.toplam = yerel - 1;
    yaz(katalogKlasoru / "liste.jsonl", liste);
    const std::string sayi = std::to_string(k.toplam);
    // The summary gives the same number for "toplam" and "asil", with zero virtual photos and zero
    // videos.
    yaz(katalogKlasoru / "liste.json", R"({"katalog":"/home/fotograf/)" + k.kimlik +
                                           R"(.lrcat","toplam":)" + sayi + R"(,"asil":)" + sayi +
                                           R"(,"sanal":0,"video":0})");
    return k;
}

fs::path gerceklerYaz(const fs::path& ev) {
    const fs::path lightroom = ev / "Uygulamalar" / "LR.app";
    yaz(lightroom / "Contents" / "Info.plist",
        R"(<?xml version="1.0" encoding="UTF-8"?><plist version="1.0"><dict>)"
        R"(<key>CFBundleShortVersionString</key><string>14.1</string></dict></plist>)");
    const fs::path gercekler = ev / "gercekler.txt";
    // 17179869184 bytes is 16 GiB. The application line points at the bundle whose Info.plist was
    // written just above.
    yaz(gercekler,
        "processor = Apple M3\narm64 = 1\nos = 14.4\nmemory = 17179869184\n"
        "available = 500000000000\npower = AC Power\napplication com.adobe.LightroomClassicCC7 = " +
            lightroom.string() + "\n");
    return gercekler;
}

void ornekModelYerlestir(const fs::path& kayitYeri) {
    platform::testing::TinyOptions secenek;
    secenek.scale = 3.0f;
    // The model is written under the storage folder passed in, at the path "modeller/so400m".
    platform::testing::writeTinyModelFolder(kayitYeri / "modeller" / "so400m", secenek);
}

}  // namespace sakvel::test
