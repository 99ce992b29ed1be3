/*
 * Implements the single-instance handshake. baslat takes a non-blocking exclusive flock on the
 * lock file. The process that gets the lock calls dinle, which listens on the first usable socket
 * path and writes that path into the lock file as one newline-terminated line. Any other process
 * reads that line, connects, sends kIstek and waits for kYanit, retrying every 50 ms until the
 * deadline passes. The trailing newline marks a finished write, so a reader never connects to a
 * half-written address. The server answers only an exact request line and then emits yenidenAc.
 */
#include "Sakvel/Shell/TekOrnek.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/un.h>
#include <unistd.h>

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QThread>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "Sakvel/Services/Destek.hpp"

namespace sakvel {
namespace {

// Both messages are single lines that each side compares whole, so any other bytes fail the
// handshake.
const QByteArray kIstek = QByteArrayLiteral("ac\n");
const QByteArray kYanit = QByteArrayLiteral("tamam\n");

QString calismaKlasoru() {
    QString klasor = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (klasor.isEmpty()) klasor = QDir::tempPath();
    return klasor;
}

// The socket address the one instance wrote into the lock file; empty while it has not.
QString yazilanAdres(const QString& kilitYolu) {
    QFile f(kilitYolu);
    if (!f.open(QIODevice::ReadOnly)) return {};
    const QByteArray icerik = f.read(4096);
    // Without the trailing newline the holder has not finished writing the line, so the address
    // counts as not yet written and the caller retries later.
    if (!icerik.endsWith('\n')) return {};
    return QFile::decodeName(icerik.chopped(1));
}

}  // namespace

TekOrnek::TekOrnek(const QString& klasor) : klasor_(klasor.isEmpty() ? destekKlasoru() : klasor) {}

TekOrnek::~TekOrnek() {
    if (sunucu_) {
        sunucu_->close();
        sunucu_.reset();
    }
    if (kilit_ >= 0) ::close(kilit_);  // the lock goes with the descriptor
}

QStringList TekOrnek::soketYollari() const {
    QStringList yollar;
    const QString yaninda = klasor_ + QStringLiteral("/Sakvel.soket");
    // sun_path must also hold the terminating zero byte, hence the strict less-than; a path that
    // is too long is skipped rather than cut.
    if (static_cast<std::size_t>(QFile::encodeName(yaninda).size()) < sizeof(sockaddr_un::sun_path))
        yollar << yaninda;
    // The fallback name is the first 16 hex digits of the SHA-256 of the lock path, so every
    // launch sharing a support folder derives the same runtime socket path.
    const QByteArray ad =
        QCryptographicHash::hash(QFile::encodeName(kilitYolu()), QCryptographicHash::Sha256)
            .toHex()
            .left(16);
    yollar << calismaKlasoru() + QStringLiteral("/Sakvel-") + QString::fromLatin1(ad) +
                  QStringLiteral(".soket");
    return yollar;
}

TekOrnek::Sonuc TekOrnek::baslat(int bekleMs) {
    QDir().mkpath(klasor_);
    const QByteArray yol = QFile::encodeName(kilitYolu());
    // O_CLOEXEC keeps child processes from inheriting the descriptor and, with it, the lock.
    kilit_ = ::open(yol.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (kilit_ < 0) {
        // No support folder to hold: no instance can serve it, this one runs and reports
        // what it cannot write.
        std::fprintf(stderr, "Sakvel: cannot open the lock file %s: %s\n", yol.constData(),
                     std::strerror(errno));
        return Sonuc::ilk;
    }
    // One deadline covers the whole retry loop, including each wait for the reply; the 1000 ms
    // connect wait is counted separately.
    QDeadlineTimer son(bekleMs);
    for (;;) {
        if (::flock(kilit_, LOCK_EX | LOCK_NB) == 0) {
            dinle();
            return Sonuc::ilk;
        }
        // Another instance holds the lock: ask it to reopen. It may still be starting up
        // (locked, not yet listening) or busy, so try until the deadline.
        const QString adres = yazilanAdres(kilitYolu());
        if (!adres.isEmpty()) {
            QLocalSocket soket;
            soket.connectToServer(adres);
            if (soket.waitForConnected(1000)) {
                soket.write(kIstek);
                QByteArray yanit;
                // Reading stops at the first newline, on expiry, or when no data arrives within
                // the remaining time; the collected bytes must then equal kYanit exactly.
                while (!yanit.endsWith('\n') && !son.hasExpired() &&
                       soket.waitForReadyRead(static_cast<int>(son.remainingTime())))
                    yanit += soket.readAll();
                if (yanit == kYanit) {
                    ::close(kilit_);
                    kilit_ = -1;
                    return Sonuc::iletildi;
                }
            }
        }
        if (son.hasExpired()) {
            ::close(kilit_);
            kilit_ = -1;
            return Sonuc::ulasilamadi;
        }
        QThread::msleep(50);
    }
}

void TekOrnek::dinle() {
    QString adres;
    for (const QString& yol : soketYollari()) {
        // The lock is held: a socket left by a process that died goes first.
        QLocalServer::removeServer(yol);
        // A new server is made for each path, since one that failed to listen is discarded.
        sunucu_ = std::make_unique<QLocalServer>();
        sunucu_->setSocketOptions(QLocalServer::UserAccessOption);
        if (sunucu_->listen(yol)) {
            adres = yol;
            break;
        }
        std::fprintf(stderr, "Sakvel: cannot listen on %s: %s\n",
                     QFile::encodeName(yol).constData(),
                     sunucu_->errorString().toLocal8Bit().constData());
        sunucu_.reset();
    }
    // Without a socket reopening is lost; the application itself still runs.
    if (!sunucu_) return;
    const QByteArray satir = QFile::encodeName(adres) + '\n';
    // Truncating first means a shorter address cannot leave bytes of an older, longer one after
    // its newline.
    if (::ftruncate(kilit_, 0) != 0 || ::pwrite(kilit_, satir.constData(), satir.size(), 0) !=
                                           static_cast<ssize_t>(satir.size())) {
        std::fprintf(stderr, "Sakvel: cannot write the lock file: %s\n", std::strerror(errno));
    }
    connect(sunucu_.get(), &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* baglanti = sunucu_->nextPendingConnection()) {
            connect(baglanti, &QLocalSocket::disconnected, baglanti, &QObject::deleteLater);
            connect(baglanti, &QLocalSocket::readyRead, this, [this, baglanti] {
                // An incomplete line waits for more data, but more than 64 bytes without a newline
                // can never match kIstek, so the connection is dropped.
                if (!baglanti->canReadLine()) {
                    if (baglanti->bytesAvailable() > 64) baglanti->abort();
                    return;
                }
                const QByteArray istek = baglanti->readLine(64);
                if (istek != kIstek) {
                    baglanti->abort();
                    return;
                }
                baglanti->write(kYanit);
                baglanti->flush();
                baglanti->disconnectFromServer();
                // The signal is emitted only after the reply is flushed, so the launching process
                // can end without waiting for the window to appear.
                emit yenidenAc();
            });
        }
    });
}

}  // namespace sakvel
