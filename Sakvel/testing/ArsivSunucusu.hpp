#pragma once
// A small HTTP/1.1 server on 127.0.0.1 for the downloader's tests and benchmark: it serves
// registered bodies (or files, sent with sendfile) by path, in several manners, one request
// per connection; any other path gets 404. It runs on threads of its own, so a caller may
// block on a download meanwhile. The destructor closes every connection, also stalled ones.

#include <QString>
#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace sakvel::test {

class ArsivSunucusu {
public:
    enum class Tur {
        uzunluklu,  // 200 with Content-Length
        parcali,    // 200, chunked transfer encoding, no length
        yarida,     // 200 with the full Content-Length, then closed after half the body
        durgun,     // 200 with the full Content-Length, half the body, then nothing
        yonlendir,  // 302 to the path held as the body
    };

    ArsivSunucusu();
    ~ArsivSunucusu();
    ArsivSunucusu(const ArsivSunucusu&) = delete;
    ArsivSunucusu& operator=(const ArsivSunucusu&) = delete;

    // Serves `govde` at `yol` (beginning with "/").
    void ekle(const std::string& yol, std::string govde, Tur tur = Tur::uzunluklu);
    // Serves the file's contents at `yol` with a length, read at each request.
    void dosyaEkle(const std::string& yol, const std::filesystem::path& dosya);

    quint16 kapi() const { return kapi_; }
    // "http://127.0.0.1:<port>"
    QString adres() const;
    // How many requests asked for `yol`.
    int istekSayisi(const std::string& yol) const;

private:
    struct Kaynak {
        std::string govde;
        std::filesystem::path dosya;
        Tur tur = Tur::uzunluklu;
    };
    void dinle();
    void hizmet(int baglanti);

    int dinleyici_ = -1;
    quint16 kapi_ = 0;
    std::atomic<bool> bitti_{false};
    mutable std::mutex kilit_;
    std::condition_variable uyan_;
    std::map<std::string, Kaynak> kaynaklar_;
    std::map<std::string, int> sayilar_;
    std::vector<int> baglantilar_;
    std::vector<std::thread> isciler_;
    std::thread dinleyiciIpligi_;
};

}  // namespace sakvel::test
