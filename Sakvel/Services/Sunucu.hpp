#pragma once
// The small HTTP/1.1 server the Lightroom plug-in talks to: it listens on 127.0.0.1
// only, on a port the system picks, and writes that port and the process id to the
// connection file "baglanti.json". One request per connection: the request is read up
// to its Content-Length, its target and JSON body go to the handler, the handler's
// JSON reply goes back with status 200 and the connection is closed.
//
// Threads: the listener and every connection live on the server's own network thread
// (started by `baslat`, ended by the destructor), which reads a connection's bytes a
// bounded piece at a time and leaves a long head to background work, so that one large
// request never keeps it from the others. The handler is called once per complete
// request: on the network thread for a small request, where it must return at once; for a
// large one in the background work that parsed it, where it may take the time the
// content needs (taking out what it wants), so that neither the network thread nor the
// handler's own thread ever waits for a large request. It is never called once the
// destructor has begun, and the destructor waits for a call in progress. It answers later,
// from any thread, through the `Yanitla` it is given, so any number of requests may wait
// for their replies at once. A `Yanitla` dropped without being called closes its
// connection without reply.

#include <QByteArray>
#include <QByteArrayView>
#include <QJsonObject>
#include <QString>
#include <QtGlobal>
#include <functional>
#include <memory>
#include <optional>

class QObject;
class QTcpServer;
class QTcpSocket;
class QThread;

namespace sakvel {

class Sunucu {
public:
    // A complete request: the target as sent (query string included) and the body object.
    struct Istek {
        QString yol;
        QJsonObject govde;
    };

    // Sends the reply for one request; the first call counts. Callable on any thread.
    using Yanitla = std::function<void(const QJsonObject& yanit)>;
    // The request handler: on the network thread or in background work (see above). The body
    // is the handler's own: once it has taken what it needs, it may let it go (a large one
    // is freed there and then, before the rest of its request goes on elsewhere).
    using Isleyici = std::function<void(const QString& yol, QJsonObject govde, Yanitla)>;

    // The most bytes one connection may send before its request is complete (head and
    // body; far above the largest request of a catalog of millions of photos). A peer that
    // sends more is closed without a reply, so no peer can fill the process's memory.
    static constexpr qint64 kEnBuyukIstek = qint64{64} << 20;

    explicit Sunucu(Isleyici isleyici);
    ~Sunucu();
    Sunucu(const Sunucu&) = delete;
    Sunucu& operator=(const Sunucu&) = delete;

    // Starts listening on 127.0.0.1 with a port the system picks and writes the
    // connection file. Throws sakvel::Hata when the listener cannot be made; then no
    // file is written. Called once.
    void baslat();

    // The listening port; nothing before `baslat` succeeded.
    std::optional<quint16> kapi() const { return kapi_; }

    // Home + "Library/Application Support/Sakvel/baglanti.json".
    static QString baglantiDosyasi();
    // The connection file's bytes: {"kapi":<port>,"pid":<pid>}.
    static QByteArray baglantiMetni(quint16 kapi, qint64 pid);
    // Parses the bytes received so far: nothing while the request is incomplete.
    static std::optional<Istek> coz(QByteArrayView veri);
    // A parsed head: the request target and the body's declared length.
    struct Bas {
        QString yol;
        qint64 uzunluk = 0;
    };
    // The head's bytes (before CR LF CR LF) parsed; nothing when they are not UTF-8.
    static std::optional<Bas> basCoz(QByteArrayView bas);
    // The body object of a body's bytes: a top-level JSON object, else an empty one.
    static QJsonObject govdeCoz(QByteArrayView govde);

    // Reads one connection's request as its bytes arrive, with the rules of `coz`: the end
    // of the head is searched for only in bytes not searched before, the head is parsed
    // once (here, or elsewhere when it is long: `basiErtele`), and the body then goes
    // straight into a buffer of its declared length until it has all arrived. Every byte is
    // copied once, so a request costs time in proportion to its size however it is cut into
    // pieces. More than kEnBuyukIstek bytes before the request is complete (or a complete one
    // larger than that): `Asti`.
    class Okuyucu {
    public:
        enum class Durum { Eksik, Tamam, Asti };

        // How many bytes to read next at most: up to the end of the body once the head is
        // known, a chunk before; 0 once the outcome is decided or while a head waits to be
        // parsed.
        qint64 istenen() const;
        // Room for `adet` (<= istenen()) bytes; then `alindi` with how many were written.
        char* yer(qint64 adet);
        Durum alindi(qint64 adet);
        // Copies in as much of `parca` as the reader takes now (until the request is
        // complete, or a head waits to be parsed); how many bytes it took.
        qsizetype ekle(QByteArrayView parca);

        // Heads longer than `sinir` bytes are not parsed here: reading stops at the end of
        // one until `basCozuldu` brings what `basCoz` made of `bekleyenBas()`, which another
        // thread may make meanwhile (the reader leaves those bytes alone until then). Else
        // every head is parsed here as soon as its end is found.
        void basiErtele(qsizetype sinir) { erteleSiniri_ = sinir; }
        // The bytes of the head waiting to be parsed; empty while none waits.
        QByteArrayView bekleyenBas() const;
        Durum basCozuldu(std::optional<Bas> bas);

        Durum durum() const { return durum_; }
        // Once `Tamam`: the target, the body's bytes, and the request's size (head and body).
        const QString& yol() const { return yol_; }
        QByteArrayView govde() const;
        qint64 boyut() const { return govdeBasi_ + uzunluk_; }

    private:
        void basiAra();
        void basiUygula(qsizetype ayrac, std::optional<Bas> bas);
        Durum karar();

        QByteArray tampon_;
        qsizetype yazilan_ = 0;     // bytes of tampon_ holding received data
        qsizetype aranan_ = 0;      // the head's end was searched for before this
        qsizetype govdeBasi_ = -1;  // after the head's CR LF CR LF; -1 before
        qint64 uzunluk_ = 0;        // the body's declared length
        qint64 alinan_ = 0;         // every byte taken so far
        bool bozuk_ = false;        // a head that is not UTF-8: never complete
        qsizetype erteleSiniri_ = -1;  // longer heads are parsed elsewhere; -1: none
        qsizetype bekleyenBas_ = -1;   // the end of a head waiting to be parsed; -1: none
        QString yol_;
        Durum durum_ = Durum::Eksik;
    };
    // The reply bytes for a reply object: status line, headers and compact JSON body
    // ("{}" when the object holds a number JSON cannot carry).
    static QByteArray yanitBaytlari(const QJsonObject& yanit);

private:
    struct Cagri;

    struct Okuma;

    void kabulEt(QTcpServer* dinleyici);
    void karsila(QTcpSocket* baglanti);
    void oku(const std::shared_ptr<Okuma>& okuma);

    std::shared_ptr<Cagri> cagri_;  // the handler, shared with the background work
    std::unique_ptr<QThread> iplik_;
    QObject* baglam_ = nullptr;  // lives on iplik_; parent of the listener
    QTcpServer* dinleyici_ = nullptr;
    std::optional<quint16> kapi_;
};

}  // namespace sakvel
