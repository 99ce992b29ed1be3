// The loopback HTTP server: listening, one request per connection, parsing and replies.
#include "Sakvel/Services/Sunucu.hpp"

#include <sys/socket.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSocketNotifier>
#include <QStringDecoder>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <limits>
#include <mutex>
#include <shared_mutex>

#include "Sakvel/Services/Destek.hpp"
#include "Sakvel/Services/SahipIpligi.hpp"
#include "SakvelCore/Hata.hpp"

namespace sakvel {
namespace {

// The body length of a Content-Length value: optional sign and decimal digits, after
// trimming spaces and tabs. Anything else, a negative value or one beyond 64 bits: 0.
qint64 uzunlukDegeri(QByteArrayView metin) {
    qsizetype bas = 0;
    qsizetype son = metin.size();
    const auto bosluk = [](char c) { return c == ' ' || c == '\t'; };
    while (bas < son && bosluk(metin[bas])) ++bas;
    while (son > bas && bosluk(metin[son - 1])) --son;
    metin = metin.sliced(bas, son - bas);
    bool eksi = false;
    if (!metin.isEmpty() && (metin[0] == '+' || metin[0] == '-')) {
        eksi = metin[0] == '-';
        metin = metin.sliced(1);
    }
    if (metin.isEmpty()) return 0;
    qint64 deger = 0;
    for (const char c : metin) {
        if (c < '0' || c > '9') return 0;
        const int rakam = c - '0';
        // Digits of a negative value may reach one further; the value still gives 0.
        if (deger > (std::numeric_limits<qint64>::max() - rakam) / 10) {
            if (!eksi) return 0;
            deger = std::numeric_limits<qint64>::max();
            continue;
        }
        deger = deger * 10 + rakam;
    }
    return eksi ? 0 : deger;
}

// Bytes read at a time before the head is complete.
constexpr qint64 kParca = 65536;
// The most bytes a connection's socket holds for it, so the most one turn of the network
// thread copies for one connection. Unbounded, a turn took in all the system had received
// by then (megabytes while a large body streams), and its copy into the fresh pages of the
// body's buffer, each page faulted in on first touch, kept every other connection waiting
// for tens of milliseconds. At this size the socket's own buffer also stays below the
// allocator's threshold for mapping memory of its own, so no turn maps or unmaps memory
// (which waits while any other thread of the process does so).
constexpr qint64 kOkumaParcasi = 64 * 1024;
// Heads and requests up to this size are parsed on the network thread; larger ones in
// background work.
constexpr qsizetype kYerindeCozulen = 64 * 1024;
// The most reply bytes handed to a connection's socket at a time. Handed over whole, a
// reply of megabytes (a long target repeated, a search's ids over a whole catalog) went
// out in one send from the network thread, which on the loopback goes on for as long as
// the peer keeps reading: tens of milliseconds in which no other connection was served.
constexpr qsizetype kYazmaParcasi = 64 * 1024;

bool sonluMu(const QJsonValue& deger);

bool sonluMu(const QJsonArray& dizi) {
    for (const QJsonValue& d : dizi) {
        if (!sonluMu(d)) return false;
    }
    return true;
}

bool sonluMu(const QJsonObject& nesne) {
    for (auto it = nesne.begin(); it != nesne.end(); ++it) {
        if (!sonluMu(it.value())) return false;
    }
    return true;
}

bool sonluMu(const QJsonValue& deger) {
    switch (deger.type()) {
        case QJsonValue::Double:
            return std::isfinite(deger.toDouble());
        case QJsonValue::Array:
            return sonluMu(deger.toArray());
        case QJsonValue::Object:
            return sonluMu(deger.toObject());
        default:
            return true;
    }
}

// One connection's answer: the first reply counts; when every copy of the `Yanitla`
// is gone without a reply, the connection is closed without one.
struct Bekleyen {
    SahipIpligi soket;
    QTcpSocket* baglanti;
    std::atomic<bool> bitti{false};

    Bekleyen(QTcpSocket* s) : soket(s), baglanti(s) {}
    ~Bekleyen() {
        if (bitti.exchange(true)) return;
        QTcpSocket* s = baglanti;
        soket.gonder([s] {
            s->abort();
            s->deleteLater();
        });
    }

    void yanitla(const QJsonObject& yanit) {
        if (bitti.exchange(true)) return;
        QTcpSocket* s = baglanti;
        auto giden = std::make_shared<Giden>(Sunucu::yanitBaytlari(yanit));
        // The call runs only while the socket lives.
        soket.gonder([s, giden] {
            if (s->state() != QAbstractSocket::ConnectedState) {
                s->deleteLater();
                return;
            }
            if (giden->baytlar.size() <= kYazmaParcasi) {
                s->write(giden->baytlar);
                s->disconnectFromHost();  // after the reply has gone out
                return;
            }
            // A piece more each time the socket has sent what it held.
            auto izleme = std::make_shared<QMetaObject::Connection>();
            const auto sur = [s, giden, izleme] {
                if (s->bytesToWrite() > 0) return;
                if (giden->yaz(*s)) return;
                QObject::disconnect(*izleme);  // lets go of `giden` once this call ends
                s->disconnectFromHost();
            };
            *izleme = QObject::connect(s, &QTcpSocket::bytesWritten, s, sur);
            sur();
        });
    }

private:
    // A reply's bytes on their way out, a piece at a time. They are freed in background
    // work once done (or once the connection is gone): the free of a large buffer returns
    // its pages to the system, which the network thread must not wait for.
    struct Giden {
        QByteArray baytlar;
        qsizetype yazilan = 0;

        explicit Giden(QByteArray b) : baytlar(std::move(b)) {}
        ~Giden() {
            if (baytlar.size() > kYazmaParcasi)
                arkaHavuz().start([b = std::move(baytlar)] {});
        }
        Giden(const Giden&) = delete;
        Giden& operator=(const Giden&) = delete;

        // Hands the socket the next piece; false once every byte was handed over.
        bool yaz(QTcpSocket& s) {
            if (yazilan >= baytlar.size()) return false;
            const qsizetype adet = std::min(kYazmaParcasi, baytlar.size() - yazilan);
            s.write(baytlar.constData() + yazilan, adet);
            yazilan += adet;
            return true;
        }
    };
};

}  // namespace

// The handler as the connections call it: never once the server is being destroyed. Calls
// hold the lock shared, so any number run at once; the destructor takes it alone.
struct Sunucu::Cagri {
    std::shared_mutex kilit;
    bool kapandi = false;
    Isleyici isleyici;

    // Calls the handler unless the server is going or, called from background work with
    // the connection's `soket`, the connection is already gone (then the request goes
    // unanswered, as its peer is not there to hear it).
    void cagir(const SahipIpligi* soket, const QString& yol, QJsonObject govde,
               Yanitla yanitla) {
        std::shared_lock okuma(kilit);
        if (kapandi || (soket != nullptr && !soket->yasiyor())) return;
        isleyici(yol, std::move(govde), std::move(yanitla));
    }
};

Sunucu::Sunucu(Isleyici isleyici) : cagri_(std::make_shared<Cagri>()) {
    cagri_->isleyici = std::move(isleyici);
}

Sunucu::~Sunucu() {
    {
        std::unique_lock yazma(cagri_->kilit);
        cagri_->kapandi = true;
    }
    if (!iplik_) return;
    // The listener and its connections are children of the context object; they go
    // on their own thread, and a reply that comes later finds its socket gone.
    QObject* baglam = baglam_;
    QMetaObject::invokeMethod(
        baglam, [baglam] { delete baglam; }, Qt::BlockingQueuedConnection);
    iplik_->quit();
    iplik_->wait();
}

QString Sunucu::baglantiDosyasi() {
    return destekKlasoru() + QStringLiteral("/baglanti.json");
}

QByteArray Sunucu::baglantiMetni(quint16 kapi, qint64 pid) {
    return "{\"kapi\":" + QByteArray::number(kapi) + ",\"pid\":" + QByteArray::number(pid) + "}";
}

void Sunucu::baslat() {
    iplik_ = std::make_unique<QThread>();
    iplik_->setObjectName(QStringLiteral("Sunucu"));
    baglam_ = new QObject;
    baglam_->moveToThread(iplik_.get());
    iplik_->start();

    QString hata;
    int hataKodu = 0;
    QMetaObject::invokeMethod(
        baglam_,
        [this, &hata, &hataKodu] {
            auto* dinleyici = new QTcpServer(baglam_);
            if (!dinleyici->listen(QHostAddress(QHostAddress::LocalHost), 0)) {
                hata = dinleyici->errorString();
                hataKodu = dinleyici->serverError();
                delete dinleyici;
                return;
            }
            dinleyici_ = dinleyici;
            kapi_ = dinleyici->serverPort();
            kabulEt(dinleyici);
            // The connection file; its problems are ignored.
            const QString dosya = baglantiDosyasi();
            QDir().mkpath(QFileInfo(dosya).absolutePath());
            dosyayiDegistir(dosya, baglantiMetni(*kapi_, QCoreApplication::applicationPid()));
        },
        Qt::BlockingQueuedConnection);

    if (!dinleyici_) {
        QObject* baglam = baglam_;
        QMetaObject::invokeMethod(
            baglam, [baglam] { delete baglam; }, Qt::BlockingQueuedConnection);
        iplik_->quit();
        iplik_->wait();
        iplik_.reset();
        baglam_ = nullptr;
        throw Hata("QAbstractSocket", hataKodu, hata.toStdString());
    }
}

void Sunucu::kabulEt(QTcpServer* dinleyici) {
    // Connections are accepted here rather than by the listener itself: when the process
    // is out of descriptors, accept fails while the connection stays in the backlog and
    // the listening socket stays readable, so accepting again at once would spin. It
    // pauses instead, until a connection of this server closes or a moment has passed.
    dinleyici->pauseAccepting();
    const auto dinleyen = static_cast<int>(dinleyici->socketDescriptor());
    auto* bildirici = new QSocketNotifier(dinleyen, QSocketNotifier::Read, dinleyici);
    auto* bekleme = new QTimer(dinleyici);
    bekleme->setSingleShot(true);
    bekleme->setInterval(250);
    const auto surdur = [bildirici, bekleme] {
        bekleme->stop();
        bildirici->setEnabled(true);
    };
    QObject::connect(bekleme, &QTimer::timeout, bildirici, surdur);
    QObject::connect(
        bildirici, &QSocketNotifier::activated, dinleyici,
        [this, dinleyici, dinleyen, bildirici, bekleme, surdur] {
            for (;;) {
                const int fd = ::accept4(dinleyen, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
                if (fd < 0) {
                    if (errno == EINTR || errno == ECONNABORTED) continue;
                    if (errno == EAGAIN || errno == EWOULDBLOCK) return;
                    bildirici->setEnabled(false);
                    bekleme->start();
                    return;
                }
                auto* baglanti = new QTcpSocket(dinleyici);
                if (!baglanti->setSocketDescriptor(fd)) {
                    ::close(fd);
                    delete baglanti;
                    continue;
                }
                // A closed connection frees a descriptor: accept again.
                QObject::connect(baglanti, &QObject::destroyed, bildirici, [bildirici, surdur] {
                    if (!bildirici->isEnabled()) surdur();
                });
                karsila(baglanti);
            }
        });
}

// One connection's reading: its socket, its reader until the request is complete, the
// connection of its readyRead, and whether its head is being parsed in background work.
struct Sunucu::Okuma {
    QTcpSocket* baglanti;
    std::shared_ptr<Okuyucu> okuyucu;
    QMetaObject::Connection hazir;
    bool basCozuluyor = false;
};

void Sunucu::karsila(QTcpSocket* baglanti) {
    // Received bytes go into the connection's reader as they arrive, at most kOkumaParcasi
    // in one turn of the thread; once the request is complete the socket reads no further.
    // More than kEnBuyukIstek bytes close the connection.
    QObject::connect(baglanti, &QTcpSocket::disconnected, baglanti, &QObject::deleteLater);
    QObject::connect(baglanti, &QTcpSocket::errorOccurred, baglanti, [baglanti] {
        baglanti->abort();
        baglanti->deleteLater();
    });
    baglanti->setReadBufferSize(kOkumaParcasi);
    auto okuma = std::make_shared<Okuma>(Okuma{baglanti, std::make_shared<Okuyucu>(), {}});
    okuma->okuyucu->basiErtele(kYerindeCozulen);
    okuma->hazir = QObject::connect(baglanti, &QTcpSocket::readyRead, baglanti,
                                    [this, okuma] { oku(okuma); });
}

void Sunucu::oku(const std::shared_ptr<Okuma>& okuma) {
    QTcpSocket* baglanti = okuma->baglanti;
    Okuyucu& okuyucu = *okuma->okuyucu;
    Okuyucu::Durum durum = okuyucu.durum();
    while (durum == Okuyucu::Durum::Eksik) {
        const qint64 adet = std::min(baglanti->bytesAvailable(), okuyucu.istenen());
        if (adet <= 0) break;
        const qint64 okunan = baglanti->read(okuyucu.yer(adet), adet);
        durum = okuyucu.alindi(std::max<qint64>(okunan, 0));
        if (okunan <= 0) break;
    }
    if (durum == Okuyucu::Durum::Eksik) {
        // A long head is parsed in background work, once, the reading going on here
        // afterwards; meanwhile the reader leaves its bytes alone.
        const QByteArrayView bas = okuyucu.bekleyenBas();
        if (bas.isEmpty() || okuma->basCozuluyor) return;
        okuma->basCozuluyor = true;
        arkaHavuz().start([this, okuma, soket = SahipIpligi(baglanti), bas] {
            std::optional<Bas> cozulen = basCoz(bas);
            // Runs only while the socket, and so the server, lives.
            soket.gonder([this, okuma, cozulen = std::move(cozulen)]() mutable {
                okuma->basCozuluyor = false;
                okuma->okuyucu->basCozuldu(std::move(cozulen));
                oku(okuma);
            });
        });
        return;
    }
    QObject::disconnect(okuma->hazir);
    // The request's bytes leave here: the connection's reading no longer holds them.
    std::shared_ptr<Okuyucu> tamam = std::move(okuma->okuyucu);
    if (durum == Okuyucu::Durum::Asti) {
        baglanti->abort();
        baglanti->deleteLater();
        return;
    }
    // A full buffer stops reading: the peer closing its side no longer ends the
    // connection before the reply is out.
    baglanti->setReadBufferSize(1);
    auto bekleyen = std::make_shared<Bekleyen>(baglanti);
    Yanitla yanitla = [bekleyen](const QJsonObject& yanit) { bekleyen->yanitla(yanit); };
    if (tamam->boyut() <= kYerindeCozulen) {
        cagri_->cagir(nullptr, tamam->yol(), govdeCoz(tamam->govde()), std::move(yanitla));
        return;
    }
    // A large request is parsed, handed to the handler and freed in background work.
    arkaHavuz().start([cagri = cagri_, soket = SahipIpligi(baglanti), tamam = std::move(tamam),
                       yanitla = std::move(yanitla)]() mutable {
        const QString yol = tamam->yol();
        QJsonObject govde = govdeCoz(tamam->govde());
        tamam.reset();
        cagri->cagir(&soket, yol, std::move(govde), std::move(yanitla));
    });
}

std::optional<Sunucu::Istek> Sunucu::coz(QByteArrayView veri) {
    const qsizetype ayrac = veri.indexOf(QByteArrayView("\r\n\r\n"));
    if (ayrac < 0) return std::nullopt;
    const std::optional<Bas> bas = basCoz(veri.first(ayrac));
    if (!bas) return std::nullopt;
    const QByteArrayView govde = veri.sliced(ayrac + 4);
    if (govde.size() < bas->uzunluk) return std::nullopt;
    return Istek{bas->yol, govdeCoz(govde.first(bas->uzunluk))};
}

std::optional<Sunucu::Bas> Sunucu::basCoz(QByteArrayView veri) {
    // Lines end at CR LF; the target is the second of the first line's words (split at
    // spaces); the first line whose name is "Content-Length" in any case gives the length.
    // The head must be UTF-8, so it is read as bytes: no byte of CR, LF, the space or an
    // ASCII letter stands inside another character, and no other character is a letter of
    // "content-length:" in another case. Only the target becomes text, and a head as long as
    // a request costs one pass over its bytes.
    if (!veri.isValidUtf8()) return std::nullopt;
    const QByteArrayView satirSonu("\r\n");
    const qsizetype ilkSonu = veri.indexOf(satirSonu);
    const QByteArrayView ilk = ilkSonu < 0 ? veri : veri.first(ilkSonu);
    std::array<QByteArrayView, 2> kelimeler;
    std::size_t kelime = 0;
    for (qsizetype i = 0; i < ilk.size() && kelime < kelimeler.size();) {
        if (ilk[i] == ' ') {
            ++i;
            continue;
        }
        qsizetype son = ilk.indexOf(' ', i);
        if (son < 0) son = ilk.size();
        kelimeler[kelime++] = ilk.sliced(i, son - i);
        i = son;
    }
    if (kelime < kelimeler.size()) return Bas{};

    static constexpr QByteArrayView kUzunlukAdi("content-length:");
    qint64 uzunluk = 0;
    for (qsizetype bas = 0;;) {
        const qsizetype son = veri.indexOf(satirSonu, bas);
        const QByteArrayView satir = veri.sliced(bas, (son < 0 ? veri.size() : son) - bas);
        if (satir.size() >= kUzunlukAdi.size() &&
            satir.first(kUzunlukAdi.size()).compare(kUzunlukAdi, Qt::CaseInsensitive) == 0) {
            uzunluk = uzunlukDegeri(satir.sliced(kUzunlukAdi.size()));
            break;
        }
        if (son < 0) break;
        bas = son + satirSonu.size();
    }
    // A byte order mark starting the target stays in it, as in the rest of the head.
    QStringDecoder cozucu(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless |
                                                    QStringDecoder::Flag::ConvertInitialBom);
    return Bas{cozucu.decode(kelimeler[1]), uzunluk};
}

QJsonObject Sunucu::govdeCoz(QByteArrayView govde) {
    if (govde.isEmpty()) return {};
    // The bytes are read in place.
    const QJsonDocument belge =
        QJsonDocument::fromJson(QByteArray::fromRawData(govde.data(), govde.size()));
    return belge.isObject() ? belge.object() : QJsonObject();
}

// --- Reading one request -------------------------------------------------------------

qint64 Sunucu::Okuyucu::istenen() const {
    if (durum_ != Durum::Eksik || bekleyenBas_ >= 0) return 0;
    const qint64 sinira = kEnBuyukIstek + 1 - alinan_;  // one byte past the limit decides
    if (govdeBasi_ < 0) return std::min(kParca, sinira);
    return std::min(uzunluk_ - (yazilan_ - govdeBasi_), sinira);
}

char* Sunucu::Okuyucu::yer(qint64 adet) {
    // A head longer than a chunk gets room for the most a request may hold, at once: grown
    // step by step, the buffer would be copied again and again into fresh pages, each
    // faulted in on first touch, by the network thread. Pages not yet written cost no
    // memory.
    if (govdeBasi_ < 0 && yazilan_ + adet > kParca && tampon_.capacity() <= kEnBuyukIstek) {
        tampon_.reserve(kEnBuyukIstek + 1);
    }
    tampon_.resize(yazilan_ + adet);
    return tampon_.data() + yazilan_;
}

Sunucu::Okuyucu::Durum Sunucu::Okuyucu::alindi(qint64 adet) {
    yazilan_ += adet;
    alinan_ += adet;
    if (bozuk_) {
        yazilan_ = 0;  // counted, never kept
    } else if (govdeBasi_ < 0) {
        basiAra();
    }
    tampon_.resize(yazilan_);
    return karar();
}

Sunucu::Okuyucu::Durum Sunucu::Okuyucu::karar() {
    if (bekleyenBas_ >= 0) return durum_;  // decided once the head is known
    if (!bozuk_ && govdeBasi_ >= 0 && yazilan_ - govdeBasi_ >= uzunluk_) {
        durum_ = uzunluk_ <= kEnBuyukIstek - govdeBasi_ ? Durum::Tamam : Durum::Asti;
    } else if (alinan_ > kEnBuyukIstek) {
        durum_ = Durum::Asti;
    }
    return durum_;
}

qsizetype Sunucu::Okuyucu::ekle(QByteArrayView parca) {
    qsizetype alinan = 0;
    while (alinan < parca.size()) {
        const qint64 adet = std::min<qint64>(parca.size() - alinan, istenen());
        if (adet <= 0) break;
        std::memcpy(yer(adet), parca.data() + alinan, static_cast<std::size_t>(adet));
        alindi(adet);
        alinan += adet;
    }
    return alinan;
}

QByteArrayView Sunucu::Okuyucu::bekleyenBas() const {
    if (bekleyenBas_ < 0) return {};
    return QByteArrayView(tampon_).first(bekleyenBas_);
}

Sunucu::Okuyucu::Durum Sunucu::Okuyucu::basCozuldu(std::optional<Bas> bas) {
    if (bekleyenBas_ < 0) return durum_;
    basiUygula(std::exchange(bekleyenBas_, -1), std::move(bas));
    tampon_.resize(yazilan_);
    return karar();
}

QByteArrayView Sunucu::Okuyucu::govde() const {
    if (durum_ != Durum::Tamam) return {};
    return QByteArrayView(tampon_).sliced(govdeBasi_, uzunluk_);
}

void Sunucu::Okuyucu::basiAra() {
    // CR LF CR LF may straddle the bytes searched before and the new ones.
    const qsizetype ayrac = QByteArrayView(tampon_)
                                .first(yazilan_)
                                .indexOf(QByteArrayView("\r\n\r\n"),
                                         std::max<qsizetype>(0, aranan_ - 3));
    if (ayrac < 0) {
        aranan_ = yazilan_;
        return;
    }
    if (erteleSiniri_ >= 0 && ayrac > erteleSiniri_) {
        bekleyenBas_ = ayrac;
        return;
    }
    basiUygula(ayrac, basCoz(QByteArrayView(tampon_).first(ayrac)));
}

void Sunucu::Okuyucu::basiUygula(qsizetype ayrac, std::optional<Bas> bas) {
    if (!bas) {
        bozuk_ = true;
        tampon_ = QByteArray();
        yazilan_ = 0;
        return;
    }
    yol_ = std::move(bas->yol);
    uzunluk_ = bas->uzunluk;
    govdeBasi_ = ayrac + 4;
    // Room for the whole body at once, within the limit; pages not yet written cost no
    // memory.
    const qint64 sigan = std::max<qint64>(0, kEnBuyukIstek + 1 - govdeBasi_);
    const qint64 gerek = govdeBasi_ + std::min(uzunluk_, sigan);
    if (gerek > tampon_.capacity()) tampon_.reserve(gerek);
}

QByteArray Sunucu::yanitBaytlari(const QJsonObject& yanit) {
    const QByteArray govde =
        sonluMu(yanit) ? QJsonDocument(yanit).toJson(QJsonDocument::Compact) : QByteArray("{}");
    return "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " +
           QByteArray::number(govde.size()) + "\r\nConnection: close\r\n\r\n" + govde;
}

}  // namespace sakvel
