#pragma once
// A plain loopback client of the request server, as the plug-in is one: a blocking
// socket with a receive time-out, and helpers that send one whole request while the
// test's main thread keeps running its event loop.

#include <QByteArray>
#include <QJsonObject>
#include <chrono>
#include <cstddef>

#include "Platform/testing/TimeLimits.hpp"

namespace sakvel::test {

class Istemci {
public:
    // Connects to 127.0.0.1:`kapi`. A receive waits at most `okumaSiniri` for bytes: a
    // bound on a server that hangs, reported as a test failure, never read as its close.
    explicit Istemci(quint16 kapi,
                     std::chrono::milliseconds okumaSiniri = platform::testing::kStateLimit);
    ~Istemci();
    Istemci(const Istemci&) = delete;
    Istemci& operator=(const Istemci&) = delete;

    bool baglandi() const { return baglandi_; }
    void gonder(const QByteArray& baytlar);
    // Half-closes: the server sees the end of the request stream.
    void yazmayiKapat();
    // Everything up to the server's close (or the time-out, a failure).
    QByteArray hepsiniOku();
    // At most `adet` bytes of what has arrived (waits for the first; the time-out is a
    // failure).
    QByteArray birazOku(std::size_t adet);
    // Closes at once with a reset, as a client that gives up does.
    void kes();

private:
    std::chrono::milliseconds okumaSiniri_;
    int fd_ = -1;
    bool baglandi_ = false;
};

// The JSON body of a whole HTTP reply; empty when there is none.
QJsonObject yanitGovdesi(const QByteArray& yanit);
// The bytes of a POST of the JSON object `govde` to `yol`, as the plug-in sends it.
QByteArray postIstegi(const QByteArray& yol, const QJsonObject& govde);
// Sends that request on this thread and reads the whole reply (no event loop needed; a
// reply that does not come ends at the receive time-out, a failure): its JSON body, empty
// when none came.
QJsonObject iste(quint16 kapi, const QByteArray& yol, const QJsonObject& govde);
// Sends `istek` from another thread while this thread runs the event loop (the state
// object answers on it); the reply's JSON body. Expects "HTTP/1.1 200 OK".
QJsonObject istekGonder(quint16 kapi, const QByteArray& istek);
// The same for a JSON body posted to `yol`.
QJsonObject istekGonder(quint16 kapi, const QByteArray& yol, const QJsonObject& govde);
// The port written into the connection file; 0 when there is none.
quint16 baglantiKapisi();

}  // namespace sakvel::test
