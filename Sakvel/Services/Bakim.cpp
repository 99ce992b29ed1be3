// Maintenance: diagnostic report, update check, removal.
#include "Sakvel/Services/Bakim.hpp"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QSettings>
#include <QStandardPaths>
#include <QStringDecoder>
#include <QTimer>
#include <QUrl>
#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>

#include "Sakvel/Services/Bicim.hpp"
#include "Sakvel/Services/Destek.hpp"
#include "Sakvel/Services/Dil.hpp"
#include "Sakvel/Services/DosyaHatasi.hpp"

namespace sakvel::Bakim {
namespace {

namespace fs = std::filesystem;

// Guards `saat`, because `saatKaynagi` may replace the function while `simdi` reads it; the lock
// is also held while the clock function itself runs, so a clock must not call `simdi` or
// `saatKaynagi`.
std::mutex saatKilidi;
// An empty function means `simdi` falls back to the current UTC time.
std::function<QDateTime()> saat;

// The cast makes one `QString::number` overload the match, whatever type `std::int64_t` is on the
// platform.
QString tamSayi(std::int64_t n) {
    return QString::number(static_cast<qlonglong>(n));
}

// The literals are UTF-8 (for example "hayır" has a non-ASCII letter), hence `fromUtf8` and not
// Latin-1.
QString evetHayir(bool deger, const char* evet, const char* hayir) {
    return QString::fromUtf8(deger ? evet : hayir);
}

// The largest update file read; a bigger answer is no version file.
constexpr qint64 kEnBuyukSurumDosyasi = 1 << 20;

// `QFile::encodeName` gives the bytes Qt itself would use for the name, so `std::filesystem`
// reaches the same file that Qt would open.
fs::path yolu(const QString& yol) {
    return fs::path(QFile::encodeName(yol).toStdString());
}

}  // namespace

QString destekAdresi() {
    return QStringLiteral("destek@sakvel.app");
}

QString webAdresi() {
    return QStringLiteral("sakvel.app");
}

// `isValid` separates a missing key from a stored empty one: an empty stored string is returned as
// it is and does not fall back to `yerlesik`.
QString sunucuAdresi(const QString& yerlesik) {
    const QVariant deger = QSettings().value(QStringLiteral("modelAdresi"));
    return deger.isValid() ? deger.toString() : yerlesik;
}

void saatKaynagi(std::function<QDateTime()> kaynak) {
    std::lock_guard kilit(saatKilidi);
    saat = std::move(kaynak);
}

// Without a test clock the answer is in UTC, so reports and file names do not depend on the local
// time zone.
QDateTime simdi() {
    std::lock_guard kilit(saatKilidi);
    return saat ? saat() : QDateTime::currentDateTimeUtc();
}

// --- Diagnostic report ----------------------------------------------------------

QString raporMetni(const Rapor& r) {
    // The lines are collected in a fixed order and joined once at the end; optional facts only add
    // a line when present, so the line count varies between reports.
    QStringList satirlar;
    satirlar << QStringLiteral("Sakvel tanı raporu / diagnostic report");
    // Converted to UTC before formatting, so the date ends in "Z" whatever time zone `r.zaman`
    // carries.
    satirlar << QStringLiteral("Tarih: ") + r.zaman.toUTC().toString(Qt::ISODate);
    satirlar << QStringLiteral("Bu dosyayı ") + destekAdresi() +
                    QStringLiteral(" adresine gönderin. / Please send this file to ") +
                    destekAdresi() + QStringLiteral(".");
    // The empty entry becomes a blank line after the join, separating the header from the facts.
    satirlar << QString();
    // A report from a development build, with no version, shows "geliştirme" instead.
    satirlar << QStringLiteral("Sakvel: ") + r.surum.value_or(QStringLiteral("geliştirme"));
    // The label is the report's fixed text; on Linux the numbers are the kernel's release.
    satirlar << QStringLiteral("macOS: %1.%2.%3")
                    .arg(r.sistem.major)
                    .arg(r.sistem.minor)
                    .arg(r.sistem.patch);
    satirlar << QStringLiteral("İşlemci: ") + r.islemci;
    // Bytes over 2^30, written with no decimals: 17179869184 bytes gives 16 GB.
    satirlar << QStringLiteral("Bellek: ") +
                    ondalik(static_cast<double>(r.bellek) / 1073741824.0, 0) +
                    QStringLiteral(" GB");
    satirlar << QStringLiteral("Lightroom Classic: ") +
                    r.lightroom.value_or(QStringLiteral("bulunamadı"));
    satirlar << QStringLiteral("Eklenti açık: ") + evetHayir(r.eklentiAcik, "evet", "hayır");
    satirlar << QStringLiteral("Dil: ") + r.dil;
    // Model files keep the caller's order; each is marked with a check mark or "EKSİK".
    QStringList dosyalar;
    for (const auto& [ad, var] : r.modelDosyalari)
        dosyalar << ad + (var ? QStringLiteral(" ✓") : QStringLiteral(" EKSİK"));
    satirlar << QStringLiteral("Model: ") + r.model + QStringLiteral("; model dosyaları: ") +
                    dosyalar.join(QStringLiteral(", "));
    satirlar << QStringLiteral("Kayıt yeri: ") + r.kayitYeriAdi + QStringLiteral(", boş ") +
                    ondalik(r.bosGB, 0) + QStringLiteral(" GB");
    satirlar << QStringLiteral("Kurulum bitti: ") + evetHayir(r.kurulumBitti, "true", "false") +
                    QStringLiteral(", ilk tarama bitti: ") +
                    evetHayir(r.ilkTaramaBitti, "true", "false");
    satirlar << QStringLiteral("Tarama durumu: ") + r.tarama;
    // The speed line appears only when a speed was measured.
    if (r.hiz)
        satirlar << QStringLiteral("Son tarama hızı: ") + ondalik(*r.hiz, 1) +
                        QStringLiteral(" kare/sn");
    satirlar << QStringLiteral("Taranmış katalog sayısı: ") + tamSayi(r.katalogSayisi);
    // The catalog line appears only when a summary of the active catalog exists.
    if (r.katalog)
        satirlar << QStringLiteral("Açık katalogda: ") + tamSayi(r.katalog->toplam) +
                        QStringLiteral(" kare (") + tamSayi(r.katalog->asil) +
                        QStringLiteral(" asıl, ") + tamSayi(r.katalog->sanal) +
                        QStringLiteral(" sanal, ") + tamSayi(r.katalog->video) +
                        QStringLiteral(" video)");
    // Keeps an unknown count ("bilinmiyor") distinct from a real 0.
    const auto sayiYaDa = [](const std::optional<std::int64_t>& n) {
        return n ? tamSayi(*n) : QStringLiteral("bilinmiyor");
    };
    satirlar << QStringLiteral("Taranmış: ") + sayiYaDa(r.taranmis) +
                    QStringLiteral(", bekleyen disk: ") + sayiYaDa(r.bekleyenDisk);
    // An empty summary (no problem rows) is shown as "yok".
    const QString ozet = sorunOzeti(r.sorunlular);
    satirlar << QStringLiteral("Sorunlu kareler: ") +
                    (ozet.isEmpty() ? QStringLiteral("yok") : ozet);
    // There is no line break after the last line, because the lines are joined rather than
    // terminated.
    if (r.sonHata) satirlar << QStringLiteral("Son hata: ") + *r.sonHata;
    return satirlar.join(QLatin1Char('\n'));
}

// Two rows with state "A" and reasons "okunamadı: x.jpg" and "okunamadı: y.jpg", plus one with
// reason "bozuk", give "A: bozuk ×1; A: okunamadı ×2".
QString sorunOzeti(const std::vector<Dizin::Sorunlu>& satirlar) {
    // Keys are normalised first, so one reason written in two Unicode forms counts once.
    std::map<QString, std::int64_t> sayilar;
    for (const auto& s : satirlar) {
        const QString neden = QString::fromStdString(s.neden);
        // Only the text before the first colon is kept, so details after it (such as a file name)
        // do not split one reason into many counts.
        const qsizetype iki = neden.indexOf(QLatin1Char(':'));
        const QString anahtar = QString::fromStdString(s.durum) + QStringLiteral(": ") +
                                (iki < 0 ? neden : neden.left(iki));
        // The map's own order is by UTF-16 units and is not used; the entries are sorted again
        // below.
        ++sayilar[anahtar.normalized(QString::NormalizationForm_C)];
    }
    std::vector<QString> parcalar;
    parcalar.reserve(sayilar.size());
    for (const auto& [anahtar, sayi] : sayilar)
        parcalar.push_back(anahtar + QStringLiteral(" ×") + tamSayi(sayi));
    // By code point: UTF-16 units would put characters beyond the basic plane before
    // those from U+E000 on.
    std::sort(parcalar.begin(), parcalar.end(), [](const QString& a, const QString& b) {
        // Each comparison converts both strings to UCS-4 anew; this is cheap for the few keys a
        // summary has.
        const auto ua = a.toUcs4();
        const auto ub = b.toUcs4();
        return std::lexicographical_compare(ua.begin(), ua.end(), ub.begin(), ub.end());
    });
    QStringList sonuc;
    // The strings are moved out, since `parcalar` is not used after this loop.
    for (auto& p : parcalar) sonuc << std::move(p);
    return sonuc.join(QStringLiteral("; "));
}

// Counts the entries that `directory_iterator` yields, which leaves out "." and ".."; links are
// counted as entries and are not followed.
std::int64_t girdiSayisi(const QString& klasor) {
    std::error_code ec;
    fs::directory_iterator it(yolu(klasor), ec);
    if (ec) return 0;
    std::int64_t n = 0;
    // Uses the non-throwing `increment`; a default-made iterator is the end.
    for (fs::directory_iterator son; it != son; it.increment(ec)) {
        // An error partway through gives 0 rather than a partial count, matching the case of a
        // folder that cannot be listed.
        if (ec) return 0;
        ++n;
    }
    return n;
}

QString masaustu() {
    // Qt reads the XDG user folders and falls back to home + "/Desktop" itself.
    QString yer = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    // Used only when Qt returns no location at all.
    if (yer.isEmpty()) yer = QDir::homePath() + QStringLiteral("/Desktop");
    // `cleanPath` removes a trailing slash and doubled separators, so `raporDosyasi` can append
    // "/Sakvel-tani-…" directly.
    return QDir::cleanPath(yer);
}

// A time of 1000 seconds after the epoch gives "<desktop>/Sakvel-tani-1000.txt"; two reports
// within the same second get the same name.
QString raporDosyasi(const QDateTime& zaman) {
    return masaustu() + QStringLiteral("/Sakvel-tani-") + tamSayi(zaman.toSecsSinceEpoch()) +
           QStringLiteral(".txt");
}

namespace {

// Percent-encodes every byte of the UTF-8 text except the unreserved characters.
QByteArray sorguDegeri(const QString& metin) {
    // Empty exclude and include lists leave only unreserved characters as they are: a space
    // becomes %20, "&" becomes %26 and "ı" becomes %C4%B1, so "&" or "=" in the report cannot end
    // the subject or body parameter.
    return metin.toUtf8().toPercentEncoding(QByteArray(), QByteArray(), '%');
}

}  // namespace

// The subject and prompt follow the current language; the report text itself is sent unchanged.
QString postaAdresi(const QString& rapor) {
    const QString konu = Dil::metin(QStringLiteral("Sakvel diagnostic report"),
                                    QStringLiteral("Sakvel tanı raporu"));
    const QString govde = Dil::metin(QStringLiteral("Briefly describe the problem:"),
                                     QStringLiteral("Sorunu kısaca anlatın:")) +
                          QStringLiteral("\n\n\n") + rapor;
    // `fromLatin1` loses nothing here, because percent-encoded output is plain ASCII.
    return QStringLiteral("mailto:") + destekAdresi() + QStringLiteral("?subject=") +
           QString::fromLatin1(sorguDegeri(konu)) + QStringLiteral("&body=") +
           QString::fromLatin1(sorguDegeri(govde));
}

// Writes first, then asks the platform to reveal the file, and only from that answer opens the
// mail link, so the two windows appear in a fixed order.
void raporuGonder(const QString& rapor, const QString& dosya,
                  std::function<void(const RaporSonucu&)> sonra) {
    // Shared because both nested callbacks fill in the same result after this function has
    // returned.
    auto sonuc = std::make_shared<RaporSonucu>();
    sonuc->dosya = dosya;
    // A folder that cannot be made tells why the report could not be written; else the
    // write itself does.
    std::error_code ec;
    // A failure here is only remembered; the write below is attempted anyway and decides
    // `yazildi`.
    fs::create_directories(yolu(QFileInfo(dosya).path()), ec);
    QString neden;
    sonuc->yazildi = dosyayiDegistir(dosya, rapor.toUtf8(), &neden);
    // The folder error, when there is one, explains the failed write better than the write's own
    // reason.
    if (!sonuc->yazildi) sonuc->yazmaHatasi = ec ? DosyaHatasi::metin(ec) : neden;
    // Built now and captured as `std::string`, so the callbacks do not need to keep the report
    // text.
    const std::string posta = postaAdresi(rapor).toStdString();
    // One after the other, each answering once it is known: the file manager, then the
    // mail program.
    platform::system().revealInFileManager(
        yolu(dosya), [sonuc, posta, sonra = std::move(sonra)](bool gosterildi) mutable {
            // The mail link is opened only after the file manager has answered, whatever that
            // answer was.
            sonuc->gosterildi = gosterildi;
            platform::system().openUrl(posta,
                                       [sonuc, sonra = std::move(sonra)](bool acildi) {
                                           sonuc->postaAcildi = acildi;
                                           // `sonra` is optional and is called once, with every
                                           // field set.
                                           if (sonra) sonra(*sonuc);
                                       });
        });
}

// The checks run in order: unsaved with the mail opened, unsaved with no mail, saved with the mail
// opened (no message), saved and shown, and finally saved only.
std::optional<QString> raporMesaji(const RaporSonucu& s) {
    const QString dosya = QDir::toNativeSeparators(s.dosya);
    const QString destek = destekAdresi();
    // Why it could not be saved, between the fact and what to do.
    const QString neden =
        s.yazmaHatasi.isEmpty() ? QStringLiteral(" ") : QLatin1Char(' ') + s.yazmaHatasi + ' ';
    // The report is not on disk, but the opened mail message carries it, so the user is pointed
    // there.
    if (!s.yazildi && s.postaAcildi)
        return Dil::metin(
            QStringLiteral("The report could not be saved as ") + dosya + QLatin1Char('.') + neden +
                QStringLiteral("The message in your mail program holds it."),
            QStringLiteral("Rapor ") + dosya + QStringLiteral(" olarak kaydedilemedi.") + neden +
                QStringLiteral("E-posta programınızdaki ileti raporu içeriyor."));
    // Nothing holds the report, so the user is asked to check the desktop folder's write access.
    if (!s.yazildi)
        return Dil::metin(
            QStringLiteral("The report could not be saved as ") + dosya + QLatin1Char('.') + neden +
                QStringLiteral("No mail program opened the message either. Check that your "
                               "Desktop folder can be written to, then try again."),
            QStringLiteral("Rapor ") + dosya + QStringLiteral(" olarak kaydedilemedi.") + neden +
                QStringLiteral("E-posta programı da iletiyi açmadı. Masaüstü klasörünüze "
                               "yazılabildiğini denetleyip yeniden deneyin."));
    // The report was saved and the mail opened, so there is nothing to tell.
    if (s.postaAcildi) return std::nullopt;
    // The mail did not open, but the file is visible in the file manager, so the user is asked to
    // send it by hand.
    if (s.gosterildi)
        return Dil::metin(QStringLiteral("No mail program opened the message. The report is "
                                         "shown in your file manager: ") +
                              dosya + QStringLiteral(". Please send it to ") + destek +
                              QStringLiteral("."),
                          QStringLiteral("E-posta programı iletiyi açmadı. Rapor dosya "
                                         "yöneticisinde gösterildi: ") +
                              dosya + QStringLiteral(". Lütfen ") + destek +
                              QStringLiteral(" adresine gönderin."));
    // The report was saved but nothing was opened; the message names the path, in native
    // separators.
    return Dil::metin(QStringLiteral("No mail program or file manager could be opened. The "
                                     "report is saved as ") +
                          dosya + QStringLiteral(". Please send it to ") + destek +
                          QStringLiteral("."),
                      QStringLiteral("E-posta programı da dosya yöneticisi de açılamadı. Rapor "
                                     "şuraya kaydedildi: ") +
                          dosya + QStringLiteral(". Lütfen ") + destek +
                          QStringLiteral(" adresine gönderin."));
}

// --- Update check ----------------------------------------------------------------

int surumKarsilastir(const QString& a, const QString& b) {
    // "1.10" against "1.9" gives 1, because the digit runs "10" and "9" differ in length; "1.02"
    // against "1.2" gives 0, because leading zeros are skipped; "2-beta" against "2" gives 1,
    // because the longer text wins.
    const QList<uint> x = a.toUcs4();
    const QList<uint> y = b.toUcs4();
    // Only ASCII digits form numbers; other Unicode digits compare as ordinary characters.
    auto rakam = [](uint c) { return c >= '0' && c <= '9'; };
    qsizetype i = 0;
    qsizetype j = 0;
    while (i < x.size() && j < y.size()) {
        if (rakam(x[i]) && rakam(y[j])) {
            // Two runs of digits: leading zeros skipped, then the longer run is the larger
            // number, and runs of one length compare digit by digit.
            qsizetype si = i;
            qsizetype sj = j;
            while (si < x.size() && x[si] == '0') ++si;
            while (sj < y.size() && y[sj] == '0') ++sj;
            qsizetype ei = si;
            qsizetype ej = sj;
            while (ei < x.size() && rakam(x[ei])) ++ei;
            while (ej < y.size() && rakam(y[ej])) ++ej;
            // A longer run, after its zeros are skipped, is the larger number, whatever its digits
            // are.
            if (ei - si != ej - sj) return ei - si < ej - sj ? -1 : 1;
            for (qsizetype k = 0; k < ei - si; ++k)
                if (x[si + k] != y[sj + k]) return x[si + k] < y[sj + k] ? -1 : 1;
            // Both texts resume after their runs, which may sit at different positions, as in
            // "01.x" against "1.x".
            i = ei;
            j = ej;
            continue;
        }
        if (x[i] != y[j]) return x[i] < y[j] ? -1 : 1;
        ++i;
        ++j;
    }
    // All compared characters were equal; any text left over makes that side the larger.
    if (i < x.size()) return 1;
    if (j < y.size()) return -1;
    return 0;
}

std::optional<SurumBilgisi> surumDosyasi(const QByteArray& govde) {
    // If any byte sequence is invalid, the whole file is rejected rather than decoded with
    // replacement characters.
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString metin = utf8.decode(govde);
    if (utf8.hasError()) return std::nullopt;
    // LF, VT, FF, CR, NEL, LS and PS each end a line; "\r\n" yields an empty line between them,
    // which is dropped.
    auto satirSonu = [](QChar c) {
        const char16_t u = c.unicode();
        return u == 0x0A || u == 0x0B || u == 0x0C || u == 0x0D || u == 0x85 || u == 0x2028 ||
               u == 0x2029;
    };
    // Only spaces and tabs are trimmed; other whitespace stays part of the value.
    auto kirp = [](QString s) {
        qsizetype bas = 0;
        qsizetype son = s.size();
        auto bosluk = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); };
        while (bas < son && bosluk(s[bas])) ++bas;
        while (son > bas && bosluk(s[son - 1])) --son;
        return s.mid(bas, son - bas);
    };
    QStringList satirlar;
    QString satir;
    // Iterates UTF-16 units; every line-end character above lies in the basic plane, so surrogate
    // pairs simply join the current line.
    for (QChar c : metin) {
        if (satirSonu(c)) {
            if (!satir.isEmpty()) satirlar << satir;
            satir.clear();
            // Stops after two non-empty lines; the rest of the file is never looked at.
            if (satirlar.size() == 2) break;
        } else {
            satir += c;
        }
    }
    // Keeps a last line that has no line end, such as a file holding only "1.2".
    if (!satir.isEmpty() && satirlar.size() < 2) satirlar << satir;
    if (satirlar.isEmpty()) return std::nullopt;
    SurumBilgisi bilgi;
    bilgi.surum = kirp(satirlar[0]);
    // A first line made of spaces is non-empty when split but blank after trimming, so "  \n1.2\n"
    // gives nothing.
    if (bilgi.surum.isEmpty()) return std::nullopt;
    if (satirlar.size() > 1) {
        const QString baglanti = kirp(satirlar[1]);
        // A blank second line leaves the link unset, so the web address is used instead.
        if (!baglanti.isEmpty()) bilgi.baglanti = baglanti;
    }
    return bilgi;
}

QString guncellemeMesaji(const SurumBilgisi& bilgi, const QString& kurulu) {
    // Only a strictly newer server version is offered; an equal or older one, such as a server
    // behind the installed build, counts as up to date.
    if (surumKarsilastir(bilgi.surum, kurulu) > 0) {
        const QString baglanti = bilgi.baglanti.value_or(webAdresi());
        return Dil::metin(
            QStringLiteral("Sakvel ") + bilgi.surum + QStringLiteral(" is available: ") + baglanti,
            QStringLiteral("Sakvel ") + bilgi.surum + QStringLiteral(" çıktı: ") + baglanti);
    }
    return Dil::metin(QStringLiteral("Sakvel is up to date."), QStringLiteral("Sakvel güncel."));
}

namespace {

QString baglantiYok() {
    return Dil::metin(QStringLiteral("Could not check; please check your internet connection."),
                      QStringLiteral("Denetlenemedi; internet bağlantınızı kontrol edin."));
}

QString bilgiYok() {
    return Dil::metin(
        QStringLiteral("Version information is not available right now; please try again later."),
        QStringLiteral("Sürüm bilgisi şu an alınamadı; daha sonra yeniden deneyin."));
}

// The base URL with "surum.txt" appended as one more path component.
QUrl surumAdresi(const QString& taban) {
    // `StrictMode` rejects malformed text, and a relative URL or one without a host is refused;
    // the empty `QUrl` returned is what `guncellemeDenetle` tests with `isEmpty`.
    QUrl adres(taban, QUrl::StrictMode);
    if (!adres.isValid() || adres.isRelative() || adres.host().isEmpty()) return {};
    QString yol = adres.path();
    if (!yol.endsWith(QLatin1Char('/'))) yol += QLatin1Char('/');
    adres.setPath(yol + QStringLiteral("surum.txt"));
    return adres;
}

}  // namespace

void guncellemeDenetle(const QString& taban, QObject* baglam, std::function<void(QString)> sonra,
                       std::chrono::milliseconds sure) {
    QObject* sahip = baglam != nullptr ? baglam : QCoreApplication::instance();
    // Without a known installed version, "0" is compared, so nearly any published version counts
    // as newer.
    const QString kurulu =
        QString::fromStdString(platform::system().appVersion().value_or(std::string("0")));
    const QUrl adres = surumAdresi(taban);
    if (adres.isEmpty()) {
        // A base URL that names no server cannot be asked; answered like a lost connection.
        QTimer::singleShot(0, sahip, [sonra = std::move(sonra)] { sonra(baglantiYok()); });
        return;
    }

    // A new manager for each check, without a parent; the finished handler frees it.
    auto* ag = new QNetworkAccessManager();
    QNetworkRequest istek(adres);
    QNetworkReply* yanit = ag->get(istek);
    // Shared by the progress and finished handlers, so a size abort can be told apart from a
    // timeout or a network abort, since all of them end with an error.
    struct Durum {
        bool cokBuyuk = false;
    };
    auto durum = std::make_shared<Durum>();
    // One time limit for the whole request, also for a server that answers byte by byte.
    auto* zamanAsimi = new QTimer(yanit);
    zamanAsimi->setSingleShot(true);
    QObject::connect(zamanAsimi, &QTimer::timeout, yanit, &QNetworkReply::abort);
    zamanAsimi->start(sure);
    // `toplam` is -1 when the size is unknown; checking the announced size too stops a large
    // download before its bytes arrive.
    QObject::connect(yanit, &QNetworkReply::downloadProgress, yanit,
                     [yanit, durum](qint64 alinan, qint64 toplam) {
                         if (alinan > kEnBuyukSurumDosyasi || toplam > kEnBuyukSurumDosyasi) {
                             durum->cokBuyuk = true;
                             yanit->abort();
                         }
                     });
    QObject::connect(
        yanit, &QNetworkReply::finished, yanit,
        [yanit, ag, durum, kurulu, bekci = QPointer<QObject>(sahip), sonra = std::move(sonra)] {
            const QVariant kod = yanit->attribute(QNetworkRequest::HttpStatusCodeAttribute);
            const auto hata = yanit->error();
            // The body is read only from a reply without error; otherwise it stays empty.
            const QByteArray govde =
                hata == QNetworkReply::NoError ? yanit->readAll() : QByteArray();
            ag->deleteLater();  // and the reply with it
            // Deletion is already scheduled, so a destroyed context still frees the manager and
            // the reply but gets no callback.
            if (!bekci) return;
            // The language is the one of the moment the answer arrived.
            QString mesaj;
            // Checked first, because the size abort also sets an error and would otherwise read as
            // a lost connection.
            if (durum->cokBuyuk) {
                mesaj = bilgiYok();
            } else if (kod.isValid() && kod.toInt() != 200) {
                mesaj = bilgiYok();  // the server answered, with another status
            } else if (hata != QNetworkReply::NoError) {
                mesaj = baglantiYok();  // no answer, or the transfer broke off
            } else if (!kod.isValid()) {
                mesaj = bilgiYok();  // an answer that is no HTTP response
            } else if (auto bilgi = surumDosyasi(govde)) {
                mesaj = guncellemeMesaji(*bilgi, kurulu);
            } else {
                mesaj = bilgiYok();
            }
            sonra(mesaj);
        });
}

// --- Removal -----------------------------------------------------------------------

QStringList kaldirilacaklar(const QString& kayitYeri) {
    QStringList adaylar;
    // A storage folder that is not an absolute path names nothing safe to remove.
    if (QDir::isAbsolutePath(kayitYeri)) {
        adaylar << QDir::cleanPath(kayitYeri + QStringLiteral("/modeller"));
        adaylar << QDir::cleanPath(kayitYeri + QStringLiteral("/kataloglar"));
    }
    adaylar << destekKlasoru();
    adaylar << QDir::cleanPath(Lightroom::moduller() + QStringLiteral("/Sakvel.lrplugin"));
    QStringList var;
    for (const QString& aday : adaylar) {
        std::error_code ec;
        // `symlink_status` does not follow links, so a dangling link is still listed; a lookup
        // error leaves the item out.
        if (fs::symlink_status(yolu(aday), ec).type() != fs::file_type::not_found && !ec)
            var << aday;
    }
    return var;
}

// Button 0 is the remove button in both languages, which is what `herSeyiKaldir` tests for.
Uyari kaldirmaUyarisi(const QStringList& ogeler) {
    QStringList satirlar;
    for (const QString& oge : ogeler) satirlar << QStringLiteral("• ") + oge;
    const QString liste = satirlar.join(QLatin1Char('\n'));
    Uyari uyari;
    uyari.ikaz = true;
    // The whole text is chosen once by language, rather than line by line with `Dil::metin`.
    if (Dil::ingilizce()) {
        uyari.mesaj = QStringLiteral("Remove Sakvel");
        uyari.bilgi =
            QStringLiteral(
                "The following will be moved to the Trash (you can restore them if needed):\n") +
            liste + QStringLiteral("\nSakvel's settings will also be deleted.\n\n") +
            QStringLiteral(
                "Your photos and catalog are not touched. You can delete the "
                "\"Sakvel\" collections in Lightroom if you like. Finally, drag the "
                "Sakvel app from Applications to the Trash.");
        uyari.dugmeler = {QStringLiteral("Remove"), QStringLiteral("Cancel")};
    } else {
        uyari.mesaj = QStringLiteral("Sakvel'i kaldır");
        uyari.bilgi =
            QStringLiteral("Şunlar Çöp Sepeti'ne taşınacak (gerekirse geri alabilirsiniz):\n") +
            liste + QStringLiteral("\nAyrıca Sakvel'in ayarları silinecek.\n\n") +
            QStringLiteral(
                "Fotoğraflarınıza ve kataloğunuza dokunulmaz. Lightroom'daki "
                "\"Sakvel\" koleksiyonlarını isterseniz Lightroom'dan silebilirsiniz. "
                "Son olarak Sakvel uygulamasını Uygulamalar klasöründen Çöp "
                "Sepeti'ne sürükleyin.");
        uyari.dugmeler = {QStringLiteral("Kaldır"), QStringLiteral("Vazgeç")};
    }
    return uyari;
}

void ayarlariSil() {
    QString dosya;
    {
        QSettings ayarlar;
        dosya = ayarlar.fileName();
        ayarlar.clear();
        ayarlar.sync();
    }
    // The result is ignored; the settings were already cleared above.
    QFile::remove(dosya);
}

void herSeyiKaldir(Etkilesim& etkilesim, const QString& kayitYeri,
                   const std::function<void()>& duraklat, const std::function<void()>& cik) {
    // Exactly the items the alert names are removed, even if others appear meanwhile.
    const QStringList ogeler = kaldirilacaklar(kayitYeri);
    etkilesim.oneGetir();
    // Any answer other than button 0, including Cancel, returns before anything is paused or
    // moved.
    if (etkilesim.uyar(kaldirmaUyarisi(ogeler)) != 0) return;

    // Called before anything moves, and only after the user has confirmed.
    if (duraklat) duraklat();
    // Each item that stays, with why.
    QStringList satirlar;
    for (const QString& oge : ogeler) {
        // The Trash takes the entry itself: a link moves as a link.
        const auto tasindi = platform::system().moveToTrash(yolu(oge));
        if (!tasindi)
            satirlar << QStringLiteral("• ") + oge + QStringLiteral(": ") +
                            DosyaHatasi::qtMetni(QString::fromStdString(tasindi.failure));
    }
    // The failure alert appears only when something stayed behind; the settings are removed and
    // `cik` is called either way.
    if (!satirlar.isEmpty()) {
        Uyari uyari;
        uyari.ikaz = true;
        uyari.mesaj = Dil::metin(QStringLiteral("Some items could not be moved to the Trash"),
                                 QStringLiteral("Bazı öğeler Çöp Sepeti'ne taşınamadı"));
        uyari.bilgi = Dil::metin(QStringLiteral("You can delete them yourself:\n"),
                                 QStringLiteral("Bunları kendiniz silebilirsiniz:\n")) +
                      satirlar.join(QLatin1Char('\n'));
        etkilesim.uyar(uyari);
    }
    // The settings go last before quitting, after every move and the failure alert.
    ayarlariSil();
    if (cik) cik();
}

}  // namespace sakvel::Bakim
