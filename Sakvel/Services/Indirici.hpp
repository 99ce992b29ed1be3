#pragma once
// The model downloader: fetches one model archive over HTTP(S) into a file and accepts it
// only when its size and its SHA-256 digest are exactly the expected ones.
//
// The body streams into a temporary file beside `hedef`, which takes the place of `hedef`
// only after a complete transfer with status 200; so a failed transfer or another status
// leaves `hedef` as it was. No retry, no resumption, no cancellation.
//
// Errors are sakvel::Hata:
//   - "Sakvel", the HTTP status as code: a status other than 200 ("The model server did
//     not respond (404).");
//   - "Sakvel", 3: size or digest differ, or the body runs past the expected size (the
//     damaged-file text); the file at `hedef` is removed;
//   - "QNetworkReply", Qt's error code: a transfer error (no connection, host not found,
//     TLS failure, connection closed early) with the text of `agHatasiMetni`; a transfer
//     that receives nothing for `Secenekler::sessizlik` fails with
//     QNetworkReply::TimeoutError;
//   - "QFileDevice", Qt's error code: the file cannot be written, placed, or read for the
//     digest, with the text of `DosyaHatasi::metin` (Qt's text after it in brackets).
// Texts are in the interface language at the moment of the failure.
//
// Threads: `indir` blocks its calling thread (a background thread; it runs an event
// loop of its own) and calls `ilerleme` there.

#include <QString>
#include <QUrl>
#include <atomic>
#include <chrono>
#include <functional>

namespace sakvel {

class Indirici {
public:
    struct Secenekler {
        // A transfer that receives nothing for this long fails.
        std::chrono::milliseconds sessizlik{std::chrono::seconds(60)};
        // Set from another thread, it ends the transfer within a moment (the owner is going
        // away); the call then fails with QNetworkReply::OperationCanceledError.
        const std::atomic<bool>* iptal = nullptr;
    };

    // Downloads `adres` to `hedef`, expecting `boyut` bytes whose SHA-256 digest (lower-case
    // hex) is `sha256`. `ilerleme` gets received / expected bytes whenever data arrives and
    // the server announced a length (unclamped); never when it did not.
    static void indir(const QUrl& adres, const QString& hedef, qint64 boyut, const QString& sha256,
                      const std::function<void(double)>& ilerleme, const Secenekler& secenekler);
    static void indir(const QUrl& adres, const QString& hedef, qint64 boyut, const QString& sha256,
                      const std::function<void(double)>& ilerleme) {
        indir(adres, hedef, boyut, sha256, ilerleme, Secenekler{});
    }

    // The text of a transfer error: for the failures a person meets (host not found,
    // connection refused, time-out, TLS failure, no network, connection lost) the
    // application's own sentence in the interface language, with Qt's `ayrinti` after it in
    // brackets when there is one, without its closing full stop ("The model server refused
    // the connection (Connection refused)."); for any other code, `ayrinti` unchanged.
    static QString agHatasiMetni(int kod, const QString& ayrinti);

    // The SHA-256 digest of a file as 64 lower-case hex digits, read in 8 MiB blocks.
    static QString ozet(const QString& dosya);

    // Size of the blocks `ozet` reads.
    static constexpr qint64 kOzetBlogu = 8 * 1024 * 1024;
};

}  // namespace sakvel
