// The loopback client of the request server's tests.
#include "Sakvel/testing/Istemci.hpp"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <QFile>
#include <QJsonDocument>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <thread>

#include "Platform/testing/TimeLimits.hpp"
#include "Sakvel/Services/Sunucu.hpp"
#include "Sakvel/testing/TestOrtami.hpp"

namespace sakvel::test {
namespace {

// A receive that ran out of time: the server neither answered nor closed within the
// bound on a hang. A reset by the server is an ordinary end.
void zamanAsimi(int hata, std::chrono::milliseconds sinir, qsizetype gelen) {
    // Only EAGAIN or EWOULDBLOCK means the SO_RCVTIMEO bound ran out. Any other errno, such as a
    // reset, returns without a failure, so the caller treats it as the end of the reply.
    if (hata != EAGAIN && hata != EWOULDBLOCK) return;
    ADD_FAILURE() << "the server neither sent nor closed for " << sinir.count() << " ms (" << gelen
                  << " bytes had arrived)";
}

}  // namespace

Istemci::Istemci(quint16 kapi, std::chrono::milliseconds okumaSiniri) : okumaSiniri_(okumaSiniri) {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    // Splits the millisecond bound into seconds and microseconds for SO_RCVTIMEO. For example,
    // 2500 ms gives 2 s and 500000 µs.
    timeval zaman{static_cast<time_t>(okumaSiniri.count() / 1000),
                  static_cast<suseconds_t>(okumaSiniri.count() % 1000 * 1000)};
    ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &zaman, sizeof zaman);
    sockaddr_in adres{};
    adres.sin_family = AF_INET;
    adres.sin_port = htons(kapi);
    adres.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The result of connect is kept rather than asserted, so callers check baglandi() before
    // sending. The descriptor stays open either way, and the destructor closes it.
    baglandi_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&adres), sizeof adres) == 0;
}

Istemci::~Istemci() {
    // kes() leaves fd_ at -1, so a connection that was already reset is not closed a second time
    // here.
    if (fd_ >= 0) ::close(fd_);
}

void Istemci::gonder(const QByteArray& baytlar) {
    qsizetype giden = 0;
    while (giden < baytlar.size()) {
        // send may take fewer bytes than asked, so the loop resumes at offset giden until all are
        // out. MSG_NOSIGNAL makes a write to a closed peer return an error instead of raising
        // SIGPIPE.
        const ssize_t n = ::send(fd_, baytlar.constData() + giden,
                                 static_cast<size_t>(baytlar.size() - giden), MSG_NOSIGNAL);
        // On an error or a zero return, the rest of the request is dropped without a report. The
        // following read shows what the server made of it.
        if (n <= 0) return;
        giden += n;
    }
}

void Istemci::yazmayiKapat() {
    ::shutdown(fd_, SHUT_WR);
}

QByteArray Istemci::hepsiniOku() {
    QByteArray gelen;
    char tampon[65536];
    for (;;) {
        // Loops until recv returns 0 (the server closed) or an error. A time-out is reported
        // first, and then the loop ends with whatever had arrived.
        const ssize_t n = ::recv(fd_, tampon, sizeof tampon, 0);
        if (n < 0) zamanAsimi(errno, okumaSiniri_, gelen.size());
        if (n <= 0) break;
        gelen.append(tampon, n);
    }
    return gelen;
}

QByteArray Istemci::birazOku(std::size_t adet) {
    QByteArray tampon(static_cast<qsizetype>(adet), '\0');
    // Makes a single recv call, which may return fewer than `adet` bytes. left(n) trims the
    // zero-filled rest of the buffer.
    const ssize_t n = ::recv(fd_, tampon.data(), adet, 0);
    if (n < 0) zamanAsimi(errno, okumaSiniri_, 0);
    return n > 0 ? tampon.left(n) : QByteArray();
}

void Istemci::kes() {
    // SO_LINGER on with a zero time makes close discard unsent data and send a reset instead of
    // the orderly close.
    linger l{1, 0};
    ::setsockopt(fd_, SOL_SOCKET, SO_LINGER, &l, sizeof l);
    ::close(fd_);
    fd_ = -1;
}

QJsonObject yanitGovdesi(const QByteArray& yanit) {
    // The body starts after the blank line that ends the headers: with "\r\n\r\n" at index 40, the
    // JSON is read from index 44. A body that is not a JSON object gives an empty object.
    const qsizetype ayrac = yanit.indexOf("\r\n\r\n");
    if (ayrac < 0) return {};
    return QJsonDocument::fromJson(yanit.mid(ayrac + 4)).object();
}

QJsonObject istekGonder(quint16 kapi, const QByteArray& istek) {
    QByteArray yanit;
    std::atomic<bool> bitti{false};
    // The connection runs on a worker thread so this thread stays in bekle. yanit is written by
    // the worker before bitti is set and read here only after join.
    std::thread istemci([&] {
        Istemci baglanti(kapi);
        if (baglanti.baglandi()) {
            baglanti.gonder(istek);
            yanit = baglanti.hepsiniOku();
        }
        bitti = true;
    });
    bekle([&] { return bitti.load(); });
    istemci.join();
    EXPECT_TRUE(yanit.startsWith("HTTP/1.1 200 OK\r\n")) << yanit.toStdString();
    return yanitGovdesi(yanit);
}

QByteArray postIstegi(const QByteArray& yol, const QJsonObject& govde) {
    const QByteArray json = QJsonDocument(govde).toJson(QJsonDocument::Compact);
    // Content-Length is the byte count of the compact JSON: {"a":1} gives 7.
    return "POST " + yol + " HTTP/1.1\r\nContent-Type: application/json\r\n" +
           "Content-Length: " + QByteArray::number(json.size()) + "\r\n\r\n" + json;
}

QJsonObject iste(quint16 kapi, const QByteArray& yol, const QJsonObject& govde) {
    Istemci baglanti(kapi);
    if (!baglanti.baglandi()) return {};
    baglanti.gonder(postIstegi(yol, govde));
    return yanitGovdesi(baglanti.hepsiniOku());
}

QJsonObject istekGonder(quint16 kapi, const QByteArray& yol, const QJsonObject& govde) {
    return istekGonder(kapi, postIstegi(yol, govde));
}

quint16 baglantiKapisi() {
    QFile f(Sunucu::baglantiDosyasi());
    if (!f.open(QIODevice::ReadOnly)) return 0;
    // A missing or non-numeric "kapi" makes toInt return 0, the same value as a missing file.
    return static_cast<quint16>(QJsonDocument::fromJson(f.readAll()).object()["kapi"].toInt());
}

}  // namespace sakvel::test
