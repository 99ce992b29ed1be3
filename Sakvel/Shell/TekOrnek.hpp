#pragma once
// One running instance per support folder, whatever the runtime folder of each launch.
// The first launch holds an exclusive lock on the lock file "Sakvel.kilit" in the support
// folder, listens on a local socket beside it and writes the socket's address into the
// lock file. A later launch with the same support folder finds the lock taken, asks the
// running instance to reopen (open and raise its main window) and ends with status 0,
// before it has made a state object, so it never touches the connection file. The lock
// is the operating system's and goes with the process that holds it, however that
// process ends, so a crashed instance never blocks the next launch.

#include <QObject>
#include <QString>
#include <QStringList>
#include <memory>

class QLocalServer;

namespace sakvel {

class TekOrnek : public QObject {
    Q_OBJECT

public:
    enum class Sonuc {
        ilk,         // this process is the one instance
        iletildi,    // another instance runs and was asked to reopen
        ulasilamadi  // another instance holds the lock but did not answer
    };

    // The lock and socket live in `klasor` (default: the support folder).
    explicit TekOrnek(const QString& klasor = {});
    ~TekOrnek() override;

    // Becomes the one instance, or asks the running one to reopen. Waits at most
    // `bekleMs` for a running instance that is still starting up or busy.
    Sonuc baslat(int bekleMs = 30000);

    QString kilitYolu() const { return klasor_ + QStringLiteral("/Sakvel.kilit"); }
    // Where the one instance may listen, in this order: beside the lock (unless that path
    // is too long for a local socket), then in the runtime folder under a name made from
    // the lock's path (also where the support folder cannot hold a socket).
    QStringList soketYollari() const;

signals:
    // A later launch asked this instance to reopen.
    void yenidenAc();

private:
    void dinle();

    QString klasor_;
    int kilit_ = -1;  // the open lock file, locked, while this process is the one instance
    std::unique_ptr<QLocalServer> sunucu_;
};

}  // namespace sakvel
