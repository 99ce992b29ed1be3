// The archive server of the downloader's tests.
#include "Sakvel/testing/ArsivSunucusu.hpp"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/sendfile.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <stdexcept>

namespace sakvel::test {
namespace {

// Loops until all `n` bytes are sent, picking up after partial sends and retrying on EINTR.
// MSG_NOSIGNAL makes a peer that has closed give an error instead of a SIGPIPE that would end the
// test process. Returns false on any error or on a zero-byte send.
bool hepsiniGonder(int fd, const char* veri, std::size_t n) {
    while (n > 0) {
        const ssize_t g = ::send(fd, veri, n, MSG_NOSIGNAL);
        if (g < 0 && errno == EINTR) continue;
        if (g <= 0) return false;
        veri += g;
        n -= static_cast<std::size_t>(g);
    }
    return true;
}

bool gonder(int fd, const std::string& s) {
    return hepsiniGonder(fd, s.data(), s.size());
}

// The request target of the request head; empty when the head never completes.
std::string hedefiOku(int fd) {
    std::string bas;
    char tampon[4096];
    // Reads until the blank line that ends the head. Any body bytes read past it stay in `bas` and
    // are ignored.
    while (bas.find("\r\n\r\n") == std::string::npos) {
        const ssize_t n = ::recv(fd, tampon, sizeof tampon, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return {};
        bas.append(tampon, static_cast<std::size_t>(n));
        // A head that passes 64 KiB without its end is given up as empty, which caps the buffer
        // for a client that never sends the blank line.
        if (bas.size() > 65536) return {};
    }
    // The target lies between the first two spaces of the request line: "GET /a.zip HTTP/1.1"
    // gives "/a.zip". An empty result is counted and looked up like any other path, so it gets 404
    // unless "" is registered.
    const auto a = bas.find(' ');
    const auto b = bas.find(' ', a + 1);
    if (a == std::string::npos || b == std::string::npos) return {};
    return bas.substr(a + 1, b - a - 1);
}

}  // namespace

ArsivSunucusu::ArsivSunucusu() {
    // Binding to port 0 lets the kernel pick a free port, and getsockname then reads the chosen
    // one back into `a`, so kapi_ holds the real port.
    dinleyici_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = 0;
    socklen_t boy = sizeof a;
    // Any failure throws before the listener thread exists.
    if (dinleyici_ < 0 || ::bind(dinleyici_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
        ::listen(dinleyici_, 64) != 0 ||
        ::getsockname(dinleyici_, reinterpret_cast<sockaddr*>(&a), &boy) != 0)
        throw std::runtime_error("the archive server cannot listen");
    kapi_ = ntohs(a.sin_port);
    dinleyiciIpligi_ = std::thread([this] { dinle(); });
}

// Order matters. bitti_ is set before shutdown wakes accept4, so dinle either returns on the error
// or sees bitti_ under kilit_ and closes a just-accepted fd. After the join nothing adds to
// isciler_, so the swap under the lock takes every worker.
ArsivSunucusu::~ArsivSunucusu() {
    bitti_ = true;
    ::shutdown(dinleyici_, SHUT_RDWR);
    dinleyiciIpligi_.join();
    ::close(dinleyici_);
    std::vector<std::thread> isciler;
    {
        std::lock_guard k(kilit_);
        // Shutting each open connection down ends a worker blocked in recv or send. notify_all
        // then wakes any durgun worker waiting for bitti_.
        for (int fd : baglantilar_) ::shutdown(fd, SHUT_RDWR);
        isciler.swap(isciler_);
    }
    uyan_.notify_all();
    for (auto& t : isciler) t.join();
}

// Registering a path again replaces its resource. An empty `dosya` marks a body served from
// memory.
void ArsivSunucusu::ekle(const std::string& yol, std::string govde, Tur tur) {
    std::lock_guard k(kilit_);
    kaynaklar_[yol] = Kaynak{std::move(govde), {}, tur};
}

// Only the path is stored, so the file is opened and sized again on every request.
void ArsivSunucusu::dosyaEkle(const std::string& yol, const std::filesystem::path& dosya) {
    std::lock_guard k(kilit_);
    kaynaklar_[yol] = Kaynak{{}, dosya, Tur::uzunluklu};
}

QString ArsivSunucusu::adres() const {
    return QStringLiteral("http://127.0.0.1:%1").arg(kapi_);
}

// A path never requested gives 0. Requests for unregistered paths are counted too, even though
// they got 404.
int ArsivSunucusu::istekSayisi(const std::string& yol) const {
    std::lock_guard k(kilit_);
    const auto it = sayilar_.find(yol);
    return it == sayilar_.end() ? 0 : it->second;
}

void ArsivSunucusu::dinle() {
    for (;;) {
        const int fd = ::accept4(dinleyici_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) {
            if (errno == EINTR) continue;
            return;
        }
        // The fd is recorded and its worker started under kilit_, so the destructor's
        // shutdown-and-swap cannot miss a connection accepted at the same moment.
        std::lock_guard k(kilit_);
        if (bitti_) {
            ::close(fd);
            return;
        }
        baglantilar_.push_back(fd);
        isciler_.emplace_back([this, fd] { hizmet(fd); });
    }
}

// Counts the request and copies the resource under the lock, then replies without holding it. A
// slow or stalled reply therefore never blocks ekle, istekSayisi or other workers.
void ArsivSunucusu::hizmet(int fd) {
    const std::string yol = hedefiOku(fd);
    Kaynak kaynak;
    bool var = false;
    {
        std::lock_guard k(kilit_);
        ++sayilar_[yol];
        const auto it = kaynaklar_.find(yol);
        if (it != kaynaklar_.end()) {
            kaynak = it->second;
            var = true;
        }
    }
    const std::string sonu = "Connection: close\r\n\r\n";
    // The body "not found" is exactly 9 bytes, matching its Content-Length.
    if (!var) {
        gonder(fd, "HTTP/1.1 404 Not Found\r\nContent-Length: 9\r\n" + sonu + "not found");
    } else if (!kaynak.dosya.empty()) {
        const int dosya = ::open(kaynak.dosya.c_str(), O_RDONLY | O_CLOEXEC);
        struct stat s {};
        // Headers go out only when open and fstat succeed; otherwise the connection closes with no
        // reply at all.
        if (dosya >= 0 && ::fstat(dosya, &s) == 0 &&
            gonder(fd, "HTTP/1.1 200 OK\r\nContent-Type: application/zip\r\nContent-Length: " +
                           std::to_string(s.st_size) + "\r\n" + sonu)) {
            off_t konum = 0;
            // sendfile advances `konum` itself, and the loop stops at the end of the file or on an
            // error or zero-byte send.
            while (konum < s.st_size) {
                const ssize_t n =
                    ::sendfile(fd, dosya, &konum, static_cast<std::size_t>(s.st_size - konum));
                if (n < 0 && errno == EINTR) continue;
                if (n <= 0) break;
            }
        }
        if (dosya >= 0) ::close(dosya);
    } else {
        const std::string& g = kaynak.govde;
        const std::string uzunluk = "Content-Length: " + std::to_string(g.size()) + "\r\n";
        switch (kaynak.tur) {
            case Tur::uzunluklu:
                gonder(fd, "HTTP/1.1 200 OK\r\n" + uzunluk + sonu) && gonder(fd, g);
                break;
            case Tur::parcali: {
                if (!gonder(fd, "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n" + sonu)) break;
                // Sends chunks of at most 4096 bytes, each prefixed by its size in hex. A
                // 10000-byte body goes as 1000, 1000 and 710 (4096, 4096 and 1808 bytes). An empty
                // body sends only the final zero chunk.
                for (std::size_t i = 0; i < g.size(); i += 4096) {
                    const std::string parca = g.substr(i, 4096);
                    char bas[32];
                    std::snprintf(bas, sizeof bas, "%zx\r\n", parca.size());
                    if (!gonder(fd, bas + parca + "\r\n")) break;
                }
                gonder(fd, "0\r\n\r\n");
                break;
            }
            case Tur::yarida:
                // Content-Length promises the whole body, but only the first half, rounded down,
                // is sent before closing. A 9-byte body sends 4 bytes, so the client sees a short
                // read.
                gonder(fd, "HTTP/1.1 200 OK\r\n" + uzunluk + sonu) &&
                    gonder(fd, g.substr(0, g.size() / 2));
                break;
            case Tur::durgun: {
                gonder(fd, "HTTP/1.1 200 OK\r\n" + uzunluk + sonu) &&
                    gonder(fd, g.substr(0, g.size() / 2));
                // Keeps the connection open with no more data until the destructor sets bitti_ and
                // notifies. The wait releases kilit_ meanwhile.
                std::unique_lock k(kilit_);
                uyan_.wait(k, [this] { return bitti_.load(); });
                break;
            }
            case Tur::yonlendir:
                // The body is used verbatim as the Location, for example "/b.zip".
                gonder(fd,
                       "HTTP/1.1 302 Found\r\nLocation: " + g + "\r\nContent-Length: 0\r\n" + sonu);
                break;
        }
    }
    ::shutdown(fd, SHUT_WR);
    // Let the client read everything before the connection goes.
    char tampon[256];
    // Closing while request bytes are still unread could make the kernel reset the connection and
    // drop reply data in flight. The loop ends when the client closes or the connection fails.
    while (::recv(fd, tampon, sizeof tampon, 0) > 0) {
    }
    // The fd leaves baglantilar_ under the lock before it is closed, so the destructor never shuts
    // down a number that was already closed and possibly reused.
    std::lock_guard k(kilit_);
    baglantilar_.erase(std::remove(baglantilar_.begin(), baglantilar_.end(), fd),
                       baglantilar_.end());
    ::close(fd);
}

}  // namespace sakvel::test
