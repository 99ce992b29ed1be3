#include "Sakvel/Shell/TekOrnek.hpp"

#include <QDeadlineTimer>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QThread>

namespace sakvel {
namespace {

const QByteArray kIstek = QByteArrayLiteral("ac\n");
const QByteArray kYanit = QByteArrayLiteral("tamam\n");

QString calismaKlasoru() {
    QString klasor = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (klasor.isEmpty()) klasor = QDir::tempPath();
    return klasor;
}

}  // namespace

TekOrnek::TekOrnek(const QString& klasor)
    : klasor_(klasor.isEmpty() ? calismaKlasoru() : klasor),
      kilit_(klasor_ + QStringLiteral("/Sakvel.kilit")) {
    // A lock is stale only when its process is gone; QLockFile checks that itself.
    kilit_.setStaleLockTime(0);
}

TekOrnek::~TekOrnek() {
    if (sunucu_) {
        sunucu_->close();
        sunucu_.reset();
    }
}

TekOrnek::Sonuc TekOrnek::baslat(int bekleMs) {
    QDir().mkpath(klasor_);
    QDeadlineTimer son(bekleMs);
    for (;;) {
        if (kilit_.tryLock(0)) {
            // The one instance: a socket left by a process that died goes first.
            QLocalServer::removeServer(soketYolu());
            sunucu_ = std::make_unique<QLocalServer>();
            sunucu_->setSocketOptions(QLocalServer::UserAccessOption);
            if (!sunucu_->listen(soketYolu())) {
                // Reopening is lost, the application itself still runs.
                sunucu_.reset();
                return Sonuc::ilk;
            }
            connect(sunucu_.get(), &QLocalServer::newConnection, this, [this] {
                while (QLocalSocket* baglanti = sunucu_->nextPendingConnection()) {
                    connect(baglanti, &QLocalSocket::disconnected, baglanti, &QObject::deleteLater);
                    connect(baglanti, &QLocalSocket::readyRead, this, [this, baglanti] {
                        if (!baglanti->canReadLine()) return;
                        const QByteArray satir = baglanti->readLine(64);
                        if (satir != kIstek) {
                            baglanti->abort();
                            return;
                        }
                        baglanti->write(kYanit);
                        baglanti->flush();
                        baglanti->disconnectFromServer();
                        emit yenidenAc();
                    });
                }
            });
            return Sonuc::ilk;
        }
        // Another instance holds the lock: ask it to reopen. It may still be starting up
        // (locked, not yet listening), so try until the deadline.
        QLocalSocket soket;
        soket.connectToServer(soketYolu());
        if (soket.waitForConnected(500)) {
            soket.write(kIstek);
            soket.waitForBytesWritten(1000);
            QByteArray yanit;
            while (!yanit.endsWith('\n') && soket.waitForReadyRead(2000)) yanit += soket.readAll();
            if (yanit == kYanit) return Sonuc::iletildi;
        }
        if (son.hasExpired()) return Sonuc::ulasilamadi;
        QThread::msleep(50);
    }
}

}  // namespace sakvel
