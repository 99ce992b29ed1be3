// The model downloader over Qt Network; digests through OpenSSL.
#include "Sakvel/Services/Indirici.hpp"

#include <openssl/evp.h>

#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSaveFile>
#include <QTimer>
#include <memory>
#include <vector>

#include "Sakvel/Services/Destek.hpp"
#include "Sakvel/Services/Dil.hpp"
#include "Sakvel/Services/DosyaHatasi.hpp"
#include "SakvelCore/Hata.hpp"

namespace sakvel {
namespace {

// The reply's data is taken in pieces of this size, and Qt buffers no more than eight.
constexpr qint64 kParca = 1024 * 1024;

// Domain "Sakvel", code 3. Used for a body longer than expected, a size that differs and a digest
// that differs.
Hata bozukDosya() {
    return Hata(
        "Sakvel", 3,
        Dil::metin(QStringLiteral("The downloaded model file is damaged. Please try again."),
                   QStringLiteral("İndirilen model dosyası bozuk geldi. Yeniden deneyin."))
            .toStdString());
}

// The code is Qt's error code of the file; the text is the application's wording of Qt's error
// string.
Hata dosyaHatasi(const QFileDevice& dosya) {
    return Hata("QFileDevice", static_cast<int>(dosya.error()),
                DosyaHatasi::metin(dosya).toStdString());
}

// Lets `unique_ptr` free the OpenSSL digest context on every exit from `ozet`, including its
// throws.
struct EvpFree {
    void operator()(EVP_MD_CTX* c) const { EVP_MD_CTX_free(c); }
};

}  // namespace

// Only the listed codes get a sentence of their own. Any other code returns `ayrinti` as it is,
// without the bracket form.
QString Indirici::agHatasiMetni(int kod, const QString& ayrinti) {
    QString metin;
    switch (kod) {
        case QNetworkReply::HostNotFoundError:
            metin = Dil::metin(
                QStringLiteral("The model server could not be found; check the internet connection"),
                QStringLiteral("Model sunucusu bulunamadı; internet bağlantınızı denetleyin"));
            break;
        case QNetworkReply::ConnectionRefusedError:
            metin = Dil::metin(QStringLiteral("The model server refused the connection"),
                               QStringLiteral("Model sunucusu bağlantıyı reddetti"));
            break;
        case QNetworkReply::TimeoutError:
            metin = Dil::metin(QStringLiteral("The model server did not answer in time"),
                               QStringLiteral("Model sunucusu zamanında cevap vermedi"));
            break;
        case QNetworkReply::SslHandshakeFailedError:
            metin = Dil::metin(
                QStringLiteral("No secure connection could be made to the model server"),
                QStringLiteral("Model sunucusuyla güvenli bağlantı kurulamadı"));
            break;
        case QNetworkReply::RemoteHostClosedError:
            metin = Dil::metin(QStringLiteral("The network connection was lost"),
                               QStringLiteral("Ağ bağlantısı koptu"));
            break;
        case QNetworkReply::UnknownNetworkError:
        case QNetworkReply::NetworkSessionFailedError:
        case QNetworkReply::TemporaryNetworkFailureError:
            metin = Dil::metin(
                QStringLiteral("The model server could not be reached; check the internet "
                               "connection"),
                QStringLiteral("Model sunucusuna ulaşılamadı; internet bağlantınızı denetleyin"));
            break;
        default:
            return ayrinti;
    }
    // The same bracket form as `DosyaHatasi::metin`: "Connection refused." becomes "… (Connection
    // refused)."
    QString ek = ayrinti.trimmed();
    if (ek.endsWith(QLatin1Char('.'))) ek.chop(1);
    if (ek.isEmpty()) return metin + QLatin1Char('.');
    return metin + QStringLiteral(" (") + ek + QStringLiteral(").");
}

void Indirici::indir(const QUrl& adres, const QString& hedef, qint64 boyut, const QString& sha256,
                     const std::function<void(double)>& ilerleme, const Secenekler& secenekler) {
    QEventLoop dongu;
    QNetworkAccessManager ag;
    QNetworkRequest istek(adres);
    // Redirects are followed only when they do not lower the protocol's safety, for example from
    // HTTPS to HTTP.
    istek.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                       QNetworkRequest::NoLessSafeRedirectPolicy);
    std::unique_ptr<QNetworkReply> yanit(ag.get(istek));
    // Caps Qt's buffer at eight pieces of `kParca`, so the data held in memory stays bounded while
    // the disk lags.
    yanit->setReadBufferSize(8 * kParca);

    std::vector<char> tampon(static_cast<std::size_t>(kParca));
    QSaveFile dosya(hedef);
    // With the direct-write fallback off, `hedef` is never written in place; it changes only when
    // `commit()` renames the temporary file.
    dosya.setDirectWriteFallback(false);
    bool acik = false;
    qint64 yazilan = 0;
    bool fazla = false;       // the body ran past `boyut`
    bool zamanAsimi = false;  // nothing arrived for too long
    std::optional<Hata> yazmaHatasi;

    // The HTTP status, or nothing while no status is known, such as before the headers have
    // arrived.
    auto durum = [&]() -> std::optional<int> {
        const QVariant v = yanit->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        if (!v.isValid()) return std::nullopt;
        return v.toInt();
    };

    // Restarted by every `readyRead` and `downloadProgress`. When it fires, it aborts the reply,
    // which ends the loop through `finished`; `zamanAsimi` records why the loop ended.
    QTimer sessizlik;
    sessizlik.setSingleShot(true);
    sessizlik.setInterval(secenekler.sessizlik);
    QObject::connect(&sessizlik, &QTimer::timeout, [&] {
        zamanAsimi = true;
        yanit->abort();
    });

    // For each burst of data: do nothing once an overrun or write error is recorded, drain and
    // discard a non-200 body, open the temporary file on the first 200 data, then copy piece by
    // piece.
    QObject::connect(yanit.get(), &QNetworkReply::readyRead, [&] {
        sessizlik.start();
        if (fazla || yazmaHatasi) return;
        const auto kod = durum();
        if (kod && *kod != 200) {
            // Another status: the body is of no use and is never written.
            yanit->skip(yanit->bytesAvailable());
            return;
        }
        if (!acik) {
            // The file is opened only when data arrives. A request that fails before any body
            // therefore creates no temporary file.
            if (!dosya.open(QIODevice::WriteOnly)) {
                yazmaHatasi = dosyaHatasi(dosya);
                yanit->abort();
                return;
            }
            acik = true;
        }
        while (yanit->bytesAvailable() > 0) {
            const qint64 n = yanit->read(tampon.data(), kParca);
            if (n <= 0) break;
            // Checked before writing, so no byte beyond `boyut` reaches the disk. For example,
            // with `boyut` 10 and 6 bytes written, a 5-byte piece aborts the transfer.
            if (yazilan + n > boyut) {
                fazla = true;
                yanit->abort();
                return;
            }
            if (!hepsiniYaz(dosya, tampon.data(), n)) {
                yazmaHatasi = dosyaHatasi(dosya);
                yanit->abort();
                return;
            }
            yazilan += n;
        }
    });
    QObject::connect(yanit.get(), &QNetworkReply::downloadProgress,
                     [&](qint64 alinan, qint64 toplam) {
                         sessizlik.start();
                         // Without an announced length there is no fraction to report
                         // (Qt reports the received total as the total at the end).
                         if (!yanit->header(QNetworkRequest::ContentLengthHeader).isValid()) return;
                         // A `toplam` below 1 (unknown, or 0) reports nothing, which also avoids
                         // dividing by zero.
                         if (toplam >= 1 && ilerleme)
                             ilerleme(static_cast<double>(alinan) / static_cast<double>(toplam));
                     });
    // `abort()` also ends in `finished`, so the timer, cancellation and error paths all leave the
    // loop here.
    QObject::connect(yanit.get(), &QNetworkReply::finished, &dongu, &QEventLoop::quit);
    QTimer iptalSaati;
    bool iptalEdildi = false;
    if (secenekler.iptal) {
        // Polls the atomic flag every 50 ms on this thread, because only this thread may touch the
        // reply.
        QObject::connect(&iptalSaati, &QTimer::timeout, [&] {
            if (!*secenekler.iptal) return;
            iptalEdildi = true;
            yanit->abort();
        });
        iptalSaati.start(50);
    }
    sessizlik.start();
    // A reply that has already finished would not emit `finished` again, and `exec()` would wait
    // forever.
    if (!yanit->isFinished()) dongu.exec();
    sessizlik.stop();

    iptalSaati.stop();
    // The causes are checked in this order: cancellation, overrun, non-200 status, silence, write
    // error, network error, short body. Each path first discards the temporary file, so `hedef`
    // stays as it was.
    if (iptalEdildi) {
        dosya.cancelWriting();
        throw Hata("QNetworkReply", QNetworkReply::OperationCanceledError, "cancelled");
    }
    if (fazla) {
        dosya.cancelWriting();
        // Also removes the file already at `hedef`, as every damaged-file case does.
        QFile::remove(hedef);
        throw bozukDosya();
    }
    // The status first: Qt reports a 404 as an error of its own.
    if (const auto kod = durum(); kod && *kod != 200) {
        dosya.cancelWriting();
        const QString sayi = QString::number(*kod);
        throw Hata("Sakvel", *kod,
                   Dil::metin(QStringLiteral("The model server did not respond (") + sayi + ").",
                              QStringLiteral("Model sunucusu cevap vermedi (") + sayi + ").")
                       .toStdString());
    }
    if (zamanAsimi) {
        dosya.cancelWriting();
        throw Hata("QNetworkReply", QNetworkReply::TimeoutError,
                   agHatasiMetni(QNetworkReply::TimeoutError, {}).toStdString());
    }
    if (yazmaHatasi) {
        dosya.cancelWriting();
        throw *yazmaHatasi;
    }
    if (yanit->error() != QNetworkReply::NoError) {
        dosya.cancelWriting();
        throw Hata("QNetworkReply", yanit->error(),
                   agHatasiMetni(yanit->error(), yanit->errorString()).toStdString());
    }
    // A connection closed before the announced length arrived is a lost connection, not
    // a complete transfer.
    if (const QVariant uzunluk = yanit->header(QNetworkRequest::ContentLengthHeader);
        uzunluk.isValid() && uzunluk.toLongLong() != yazilan && durum()) {
        // The `durum()` check limits this to replies that had a status.
        dosya.cancelWriting();
        throw Hata("QNetworkReply", QNetworkReply::RemoteHostClosedError,
                   agHatasiMetni(QNetworkReply::RemoteHostClosedError, {}).toStdString());
    }
    // An empty body still places an (empty) file.
    if (!acik && !dosya.open(QIODevice::WriteOnly)) throw dosyaHatasi(dosya);
    // `commit()` renames the temporary file over `hedef`; when it fails, `hedef` stays as it was.
    if (!dosya.commit()) throw dosyaHatasi(dosya);

    const QFileInfo bilgi(hedef);
    // Checked on the placed file, since that is what the digest reads. A body shorter than `boyut`
    // but matching its own announced length (or with none announced) fails here, and the file is
    // removed.
    if (!bilgi.exists() || bilgi.size() != boyut) {
        QFile::remove(hedef);
        throw bozukDosya();
    }
    // Compared as text, so `sha256` matches only in lower-case hex.
    if (ozet(hedef) != sha256) {
        QFile::remove(hedef);
        throw bozukDosya();
    }
}

QString Indirici::ozet(const QString& yol) {
    QFile dosya(yol);
    // A file that cannot be opened or read throws the file error. A digest context that cannot be
    // set up throws "Sakvel", 3.
    if (!dosya.open(QIODevice::ReadOnly)) throw dosyaHatasi(dosya);
    std::unique_ptr<EVP_MD_CTX, EvpFree> baglam(EVP_MD_CTX_new());
    if (!baglam || EVP_DigestInit_ex(baglam.get(), EVP_sha256(), nullptr) != 1)
        throw Hata("Sakvel", 3, "SHA-256 is not available");
    std::vector<char> blok(static_cast<std::size_t>(kOzetBlogu));
    for (;;) {
        // Reads until `read` returns 0; a negative count is a read error.
        const qint64 n = dosya.read(blok.data(), kOzetBlogu);
        if (n < 0) throw dosyaHatasi(dosya);
        if (n == 0) break;
        EVP_DigestUpdate(baglam.get(), blok.data(), static_cast<std::size_t>(n));
    }
    unsigned char ozet[EVP_MAX_MD_SIZE];
    unsigned int uzunluk = 0;
    EVP_DigestFinal_ex(baglam.get(), ozet, &uzunluk);
    // SHA-256 gives 32 bytes, which `toHex` turns into 64 lower-case digits.
    return QString::fromLatin1(
        QByteArray(reinterpret_cast<const char*>(ozet), static_cast<qsizetype>(uzunluk)).toHex());
}

}  // namespace sakvel
