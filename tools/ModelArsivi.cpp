// Zip archives of model folders through libarchive.

#include "tools/ModelArsivi.hpp"

#include <archive.h>
#include <archive_entry.h>
#include <unistd.h>

#include <algorithm>
#include <ctime>
#include <fstream>
#include <memory>

namespace sakvel::araclar {

namespace fs = std::filesystem;

namespace {

struct ArchiveFree {
    bool yazma;
    void operator()(archive* a) const {
        if (yazma)
            archive_write_free(a);
        else
            archive_read_free(a);
    }
};
using Arsiv = std::unique_ptr<archive, ArchiveFree>;

[[noreturn]] void hata(archive* a, const std::string& ne) {
    throw std::runtime_error(
        ne + ": " + (a && archive_error_string(a) ? archive_error_string(a) : "archive error"));
}

void dosyaEkle(archive* a, const fs::path& kaynak, const std::string& ad) {
    archive_entry* e = archive_entry_new();
    archive_entry_set_pathname(e, ad.c_str());
    archive_entry_set_filetype(e, AE_IFREG);
    archive_entry_set_perm(e, 0644);
    archive_entry_set_mtime(e, std::time(nullptr), 0);
    archive_entry_set_size(e, static_cast<la_int64_t>(fs::file_size(kaynak)));
    const bool agirlik = kaynak.extension() == ".safetensors";
    if (agirlik)
        archive_write_zip_set_compression_store(a);
    else
        archive_write_zip_set_compression_deflate(a);
    if (archive_write_header(a, e) != ARCHIVE_OK) {
        archive_entry_free(e);
        hata(a, ad);
    }
    archive_entry_free(e);
    std::ifstream in(kaynak, std::ios::binary);
    std::vector<char> tampon(std::size_t{1} << 20);
    while (in) {
        in.read(tampon.data(), static_cast<std::streamsize>(tampon.size()));
        const auto n = in.gcount();
        if (n > 0 && archive_write_data(a, tampon.data(), static_cast<std::size_t>(n)) != n)
            hata(a, ad);
    }
}

void klasorEkle(archive* a, const std::string& ad) {
    archive_entry* e = archive_entry_new();
    archive_entry_set_pathname(e, (ad + "/").c_str());
    archive_entry_set_filetype(e, AE_IFDIR);
    archive_entry_set_perm(e, 0755);
    archive_entry_set_mtime(e, std::time(nullptr), 0);
    const int r = archive_write_header(a, e);
    archive_entry_free(e);
    if (r != ARCHIVE_OK) hata(a, ad);
}

}  // namespace

const std::vector<std::string>& modelParcalari() {
    static const std::vector<std::string> p{"goruntu.mlpackage", "metin.mlpackage",
                                            "tokenizer.json", "tokenizer_config.json",
                                            "special_tokens_map.json"};
    return p;
}

std::uintmax_t arsivYaz(const fs::path& klasor, const fs::path& arsiv) {
    for (const auto& p : modelParcalari())
        if (!fs::exists(klasor / p)) throw std::runtime_error("the model folder has no " + p);
    const fs::path gecici = arsiv.string() + ".yaziliyor-" + std::to_string(::getpid());
    {
        Arsiv a(archive_write_new(), {true});
        archive_write_set_format_zip(a.get());
        if (archive_write_open_filename(a.get(), gecici.c_str()) != ARCHIVE_OK)
            hata(a.get(), gecici.string());
        std::vector<std::string> parcalar = modelParcalari();
        if (fs::is_regular_file(klasor / "MODEL_LISANSI.txt"))
            parcalar.push_back("MODEL_LISANSI.txt");
        try {
            for (const auto& p : parcalar) {
                if (fs::is_directory(klasor / p)) {
                    klasorEkle(a.get(), p);
                    std::vector<fs::path> dosyalar;
                    for (const auto& e : fs::recursive_directory_iterator(klasor / p))
                        dosyalar.push_back(e.path());
                    std::sort(dosyalar.begin(), dosyalar.end());
                    for (const auto& d : dosyalar) {
                        const std::string ad =
                            p + "/" + fs::relative(d, klasor / p).generic_string();
                        if (fs::is_directory(d))
                            klasorEkle(a.get(), ad);
                        else
                            dosyaEkle(a.get(), d, ad);
                    }
                } else {
                    dosyaEkle(a.get(), klasor / p, p);
                }
            }
            if (archive_write_close(a.get()) != ARCHIVE_OK) hata(a.get(), gecici.string());
        } catch (...) {
            a.reset();
            fs::remove(gecici);
            throw;
        }
    }
    fs::rename(gecici, arsiv);
    return fs::file_size(arsiv);
}

std::vector<std::string> arsivIcerigi(const fs::path& arsiv) {
    Arsiv a(archive_read_new(), {false});
    archive_read_support_format_zip(a.get());
    if (archive_read_open_filename(a.get(), arsiv.c_str(), 1 << 16) != ARCHIVE_OK)
        hata(a.get(), arsiv.string());
    std::vector<std::string> adlar;
    archive_entry* e;
    while (archive_read_next_header(a.get(), &e) == ARCHIVE_OK) {
        adlar.push_back(archive_entry_pathname(e));
        archive_read_data_skip(a.get());
    }
    return adlar;
}

void arsivAc(const fs::path& arsiv, const fs::path& hedef) {
    Arsiv a(archive_read_new(), {false});
    archive_read_support_format_zip(a.get());
    if (archive_read_open_filename(a.get(), arsiv.c_str(), 1 << 16) != ARCHIVE_OK)
        hata(a.get(), arsiv.string());
    fs::create_directories(hedef);
    archive_entry* e;
    int r;
    while ((r = archive_read_next_header(a.get(), &e)) == ARCHIVE_OK) {
        const fs::path ad = fs::path(archive_entry_pathname(e)).lexically_normal();
        if (ad.empty() || ad.is_absolute() || *ad.begin() == "..")
            throw std::runtime_error("the archive entry " + ad.string() +
                                     " lies outside the folder");
        const fs::path yol = hedef / ad;
        if (archive_entry_filetype(e) == AE_IFDIR) {
            fs::create_directories(yol);
            continue;
        }
        fs::create_directories(yol.parent_path());
        std::ofstream out(yol, std::ios::binary | std::ios::trunc);
        const void* parca;
        size_t boy;
        la_int64_t konum;
        while ((r = archive_read_data_block(a.get(), &parca, &boy, &konum)) == ARCHIVE_OK)
            out.write(static_cast<const char*>(parca), static_cast<std::streamsize>(boy));
        if (r != ARCHIVE_EOF) hata(a.get(), ad.string());
        if (!out) throw std::runtime_error("cannot write " + yol.string());
    }
    if (r != ARCHIVE_EOF) hata(a.get(), arsiv.string());
}

}  // namespace sakvel::araclar
