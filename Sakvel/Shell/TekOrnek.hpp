#pragma once
// One running instance per user. The first launch holds a lock file and listens on a
// local socket in the user's runtime folder; a later launch finds the lock taken, asks the
// running instance to reopen (open and raise its main window) and ends with status 0,
// before it has made a state object, so it never touches the connection file. A lock
// left by a process that no longer runs is taken over.

#include <QLockFile>
#include <QObject>
#include <QString>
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

    // The lock and socket live in `klasor` (default: the user's runtime folder).
    explicit TekOrnek(const QString& klasor = {});
    ~TekOrnek() override;

    // Becomes the one instance, or asks the running one to reopen. Waits at most
    // `bekleMs` for a running instance that is still starting up.
    Sonuc baslat(int bekleMs = 5000);

    QString soketYolu() const { return klasor_ + QStringLiteral("/Sakvel.soket"); }

signals:
    // A later launch asked this instance to reopen.
    void yenidenAc();

private:
    QString klasor_;
    QLockFile kilit_;
    std::unique_ptr<QLocalServer> sunucu_;
};

}  // namespace sakvel
