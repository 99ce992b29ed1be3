// The plug-in's installation, version check and menu titles, and the catalog folders.
// File work goes through descriptors: removal and copying never follow a symbolic
// link, a new copy is built under a hidden name and moved into place whole, and
// files are only ever read when they are regular files (a FIFO cannot block us).

#include "Sakvel/Services/Lightroom.hpp"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QStringDecoder>

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "Platform/System/System.hpp"
#include "Sakvel/Services/Dil.hpp"
#include "Sakvel/Services/DosyaHatasi.hpp"
#include "SakvelCore/Hata.hpp"

namespace sakvel::Lightroom {
namespace {

namespace fs = std::filesystem;

// The bundle's name, both in Lightroom's module folder and at the shipped location.
const char* const kEklenti = "Sakvel.lrplugin";
// The prefix of hidden build names. Each install removes every entry that starts with it, so
// leftovers of an install cut short go at the next install.
const char* const kGeciciOnek = ".Sakvel.lrplugin-";
// Going deeper fails with ELOOP, which bounds the recursion of `sil` and `klasorKopyala`.
constexpr int kEnDerin = 64;                // deepest folder nesting copied or removed
// 64 << 20 is 67108864 bytes, that is 64 MiB.
constexpr qint64 kEnBuyukDosya = 64 << 20;  // largest text file read

struct Menu {
    const char* dosya;
    const char* ingilizce;
    const char* turkce;
};
// Each entry pairs a script file with its menu title in both languages; `menuBasliklari` rewrites
// the title next to each file name.
const Menu kMenuler[] = {
    {"Ara.lua", "Search in Everyday Language\u2026", "Gündelik Dille Ara\u2026"},
    {"Benzer.lua", "Find Similar", "Benzerlerini Bul"},
    {"Gruplar.lua", "Find Similar Groups\u2026", "Benzer Grupları Bul\u2026"},
    {"OneGetir.lua", "Bring Sorted Results to Front", "Sıralı Sonuçları Öne Getir"},
    {"KareListesi.lua", "Sync Photo List", "Fotoğraf Listesini Eşitle"},
};

// A descriptor closed when it goes out of scope.
class Fd {
public:
    // Owns one descriptor; -1 means none. Move assignment swaps, so the previously held descriptor
    // is closed when the moved-from object is destroyed.
    explicit Fd(int fd = -1) : fd_(fd) {}
    Fd(Fd&& o) noexcept : fd_(o.fd_) { o.fd_ = -1; }
    Fd& operator=(Fd&& o) noexcept {
        std::swap(fd_, o.fd_);
        return *this;
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd() {
        if (fd_ >= 0) ::close(fd_);
    }
    int get() const { return fd_; }
    explicit operator bool() const { return fd_ >= 0; }

private:
    int fd_;
};

// A failed step on an item, named by its whole path (Lightroom's folders are not the
// application's), in the application's words with the system's description.
[[noreturn]] void firlat(int hata, const QString& yol) {
    throw DosyaHatasi::hata(yol, hata);
}

// Qt's byte encoding of a path, the form the POSIX calls take.
QByteArray yerel(const QString& yol) {
    return QFile::encodeName(yol);
}

// Reads a regular file whole; nothing when it is missing, no regular file or too large.
std::optional<QByteArray> oku(int klasor, const char* ad, bool baglantiIzle) {
    // `O_NONBLOCK` keeps the open from waiting on a FIFO. Without `baglantiIzle`, `O_NOFOLLOW`
    // makes a link at the last component fail to open.
    int bayrak = O_RDONLY | O_CLOEXEC | O_NONBLOCK | (baglantiIzle ? 0 : O_NOFOLLOW);
    Fd fd(::openat(klasor, ad, bayrak));
    if (!fd) return std::nullopt;
    struct stat st {};
    // The type and size are checked on the opened descriptor, so they belong to the very file that
    // is read.
    if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > kEnBuyukDosya)
        return std::nullopt;
    QByteArray veri;
    char tampon[65536];
    for (;;) {
        ssize_t n = ::read(fd.get(), tampon, sizeof tampon);
        // A read interrupted by a signal is retried rather than treated as a failure.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return std::nullopt;
        if (n == 0) break;
        veri.append(tampon, n);
        // The size is checked again while reading, because the file can grow after `fstat`.
        if (veri.size() > kEnBuyukDosya) return std::nullopt;
    }
    return veri;
}

std::optional<QByteArray> oku(const QString& yol) {
    // A relative path resolves against the working directory, and links are followed.
    return oku(AT_FDCWD, yerel(yol).constData(), true);
}

// Strict UTF-8; the bytes of a leading byte-order mark are kept as text.
std::optional<QString> utf8(const QByteArray& veri) {
    QStringDecoder cozucu(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom);
    QString metin = cozucu.decode(veri);
    // Any invalid sequence rejects the whole text.
    if (cozucu.hasError()) return std::nullopt;
    return metin;
}

// Removes the item `ad` inside the folder `klasor`, a folder with all it holds. A
// symbolic link is removed itself; nothing outside `klasor` is touched.
void sil(int klasor, const char* ad, const QString& yol, int derinlik = 0) {
    struct stat st {};
    // The item is judged as itself, a link as a link. A missing item counts as removed, so removal
    // can be repeated.
    if (::fstatat(klasor, ad, &st, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno == ENOENT) return;
        firlat(errno, yol);
    }
    if (!S_ISDIR(st.st_mode)) {
        // Files and links are unlinked directly. ENOENT means the item has gone meanwhile and
        // counts as success.
        if (::unlinkat(klasor, ad, 0) != 0 && errno != ENOENT) firlat(errno, yol);
        return;
    }
    if (derinlik >= kEnDerin) firlat(ELOOP, yol);
    // `O_NOFOLLOW` keeps a folder that was replaced by a link after the check from being entered.
    Fd alt(::openat(klasor, ad, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!alt) firlat(errno, yol);
    // All names are collected and the listing is closed before any removal, so deleting does not
    // disturb the reading.
    std::vector<std::string> adlar;
    {
        // `fdopendir` takes ownership of the descriptor it is given, so it gets a duplicate and
        // `alt` stays open for the removals.
        DIR* liste = ::fdopendir(::dup(alt.get()));
        if (liste == nullptr) firlat(errno, yol);
        std::unique_ptr<DIR, int (*)(DIR*)> kapat(liste, ::closedir);
        while (dirent* g = ::readdir(liste))
            if (std::strcmp(g->d_name, ".") != 0 && std::strcmp(g->d_name, "..") != 0)
                adlar.emplace_back(g->d_name);
    }
    // Children go first, each named by its full path for error texts, one level deeper.
    for (const auto& alAd : adlar)
        sil(alt.get(), alAd.c_str(), yol + QLatin1Char('/') + QFile::decodeName(alAd.c_str()),
            derinlik + 1);
    // The folder itself goes last, once it is empty.
    if (::unlinkat(klasor, ad, AT_REMOVEDIR) != 0 && errno != ENOENT) firlat(errno, yol);
}

void dosyaKopyala(int kaynak, int hedefKlasor, const char* hedefAd, mode_t kip,
                  const QString& yol) {
    // `O_EXCL` with `O_NOFOLLOW` means only a newly created file is written, never an existing
    // file or a link. It is created with permission bits only.
    Fd hedef(::openat(hedefKlasor, hedefAd, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                      kip & 0777));
    if (!hedef) firlat(errno, yol);
    char tampon[65536];
    for (;;) {
        ssize_t n = ::read(kaynak, tampon, sizeof tampon);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) firlat(errno, yol);
        if (n == 0) break;
        for (ssize_t yazilan = 0; yazilan < n;) {
            ssize_t m = ::write(hedef.get(), tampon + yazilan, static_cast<size_t>(n - yazilan));
            if (m < 0 && errno == EINTR) continue;
            if (m < 0) firlat(errno, yol);
            yazilan += m;
        }
    }
    // The full mode, including the special bits, is set after the content, since the create mode
    // passes through the umask.
    if (::fchmod(hedef.get(), kip & 07777) != 0) firlat(errno, yol);
}

// Copies the folder open at `kaynak` into the new folder `hedefAd` of `hedefKlasor`.
// Links are copied as links, never followed; other special files are left out.
void klasorKopyala(int kaynak, int hedefKlasor, const char* hedefAd, mode_t kip, const QString& yol,
                   int derinlik) {
    if (derinlik >= kEnDerin) firlat(ELOOP, yol);
    // Created 0700 while it is being filled; the source's mode is applied at the end.
    if (::mkdirat(hedefKlasor, hedefAd, 0700) != 0) firlat(errno, yol);
    Fd hedef(::openat(hedefKlasor, hedefAd, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!hedef) firlat(errno, yol);
    // A duplicate shares its offset with `kaynak`, which may already have been read, so the
    // listing is rewound first.
    DIR* liste = ::fdopendir(::dup(kaynak));
    if (liste == nullptr) firlat(errno, yol);
    std::unique_ptr<DIR, int (*)(DIR*)> kapat(liste, ::closedir);
    ::rewinddir(liste);
    while (dirent* g = ::readdir(liste)) {
        const char* ad = g->d_name;
        if (std::strcmp(ad, ".") == 0 || std::strcmp(ad, "..") == 0) continue;
        const QString altYol = yol + QLatin1Char('/') + QFile::decodeName(ad);
        struct stat st {};
        if (::fstatat(kaynak, ad, &st, AT_SYMLINK_NOFOLLOW) != 0) firlat(errno, altYol);
        if (S_ISDIR(st.st_mode)) {
            Fd alt(::openat(kaynak, ad, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
            if (!alt) firlat(errno, altYol);
            klasorKopyala(alt.get(), hedef.get(), ad, st.st_mode, altYol, derinlik + 1);
        } else if (S_ISREG(st.st_mode)) {
            Fd dosya(::openat(kaynak, ad, O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
            if (!dosya) firlat(errno, altYol);
            dosyaKopyala(dosya.get(), hedef.get(), ad, st.st_mode, altYol);
        } else if (S_ISLNK(st.st_mode)) {
            // One byte more than the link's recorded length, or 4096 when that is 0. `readlinkat`
            // does not terminate the text, so the string is cut to what it returned.
            std::string hedefi(static_cast<size_t>(st.st_size > 0 ? st.st_size : 4096) + 1, '\0');
            ssize_t n = ::readlinkat(kaynak, ad, hedefi.data(), hedefi.size());
            if (n < 0) firlat(errno, altYol);
            hedefi.resize(static_cast<size_t>(n));
            if (::symlinkat(hedefi.c_str(), hedef.get(), ad) != 0) firlat(errno, altYol);
        }
    }
    // The mode is applied after the contents, so a read-only source folder does not block creating
    // entries in the copy.
    if (::fchmod(hedef.get(), kip & 07777) != 0) firlat(errno, yol);
}

QString evKlasoru() {
    return QDir::homePath();
}

}  // namespace

// The last component of the catalog's folder path.
QString Katalog::kimlik() const {
    return QFileInfo(klasor).fileName();
}

// Fixed at the first call.
QString moduller() {
    static const QString yol =
        evKlasoru() + QStringLiteral("/Library/Application Support/Adobe/Lightroom/Modules");
    return yol;
}

QString listeler() {
    static const QString yol =
        evKlasoru() + QStringLiteral("/Library/Application Support/Sakvel/kataloglar");
    return yol;
}

// Prefers the bundle's resources folder. Otherwise it walks up from the canonical executable
// folder and tries `eklenti/<bundle>` at each level: from /x/build/bin it tries /x/build/bin,
// /x/build and /x, but not the root. With no hit it returns the root-level path, which the
// caller's open then tries like any other.
QString eklentiKaynagi() {
    auto& sistem = platform::system();
    std::error_code ec;
    if (auto kaynaklar = sistem.resourcesFolder()) {
        auto aday = *kaynaklar / kEklenti;
        if (fs::exists(aday, ec)) return QFile::decodeName(aday.c_str());
    }
    fs::path klasor = sistem.executableFolder();
    if (auto gercek = fs::canonical(klasor, ec); !ec) klasor = gercek;
    while (klasor.has_parent_path() && klasor != klasor.root_path()) {
        auto aday = klasor / "eklenti" / kEklenti;
        if (fs::exists(aday, ec)) return QFile::decodeName(aday.c_str());
        klasor = klasor.parent_path();
    }
    return QStringLiteral("/eklenti/") + QLatin1String(kEklenti);
}

// The order is: the folder, leftover cleanup, removal of the installed copy, the build under a
// hidden name, the rename into place, then the menu titles.
void eklentiyiKur() {
    const QString hedefKlasor = moduller();
    const QString hedef = hedefKlasor + QLatin1Char('/') + QLatin1String(kEklenti);
    // 1. Lightroom's plug-in folder, with its missing parents.
    std::error_code ec;
    fs::create_directories(fs::path(yerel(hedefKlasor).toStdString()), ec);
    if (ec) firlat(ec.value(), hedefKlasor);
    // Opened once; every later step works relative to this descriptor rather than to the path.
    Fd modul(::open(yerel(hedefKlasor).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!modul) firlat(errno, hedefKlasor);

    // Leftovers of an install that was cut short.
    if (DIR* liste = ::fdopendir(::dup(modul.get()))) {
        std::vector<std::string> artiklar;
        while (dirent* g = ::readdir(liste))
            if (std::strncmp(g->d_name, kGeciciOnek, std::strlen(kGeciciOnek)) == 0)
                artiklar.emplace_back(g->d_name);
        ::closedir(liste);
        // Failures here are ignored, so a leftover never blocks the install.
        for (const auto& ad : artiklar) {
            try {
                sil(modul.get(), ad.c_str(),
                    hedefKlasor + QLatin1Char('/') + QString::fromStdString(ad));
            } catch (const Hata&) {
            }
        }
    }

    // 2. The installed copy goes, a link as a link.
    sil(modul.get(), kEklenti, hedef);

    // 3. The shipped copy is built under a hidden name and moved into place whole.
    const QString kaynak = eklentiKaynagi();
    // Follows links at the source path. `O_NONBLOCK` keeps a FIFO from stalling the open; `fstat`
    // then decides, and only folders and regular files are copied.
    Fd kaynakFd(::open(yerel(kaynak).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (!kaynakFd) firlat(errno, kaynak);
    struct stat st {};
    if (::fstat(kaynakFd.get(), &st) != 0) firlat(errno, kaynak);
    std::string gecici;
    // Draws random base-36 names until one is free. After more than 100 taken names the install
    // fails with EEXIST.
    for (int deneme = 0;; ++deneme) {
        gecici =
            kGeciciOnek + QString::number(QRandomGenerator::global()->generate(), 36).toStdString();
        struct stat yok {};
        if (::fstatat(modul.get(), gecici.c_str(), &yok, AT_SYMLINK_NOFOLLOW) != 0 &&
            errno == ENOENT)
            break;
        if (deneme > 100) firlat(EEXIST, hedef);
    }
    try {
        if (S_ISDIR(st.st_mode)) {
            klasorKopyala(kaynakFd.get(), modul.get(), gecici.c_str(), st.st_mode, kaynak, 0);
        } else if (S_ISREG(st.st_mode)) {
            dosyaKopyala(kaynakFd.get(), modul.get(), gecici.c_str(), st.st_mode, kaynak);
        } else {
            firlat(EINVAL, kaynak);
        }
        // `RENAME_NOREPLACE` fails if something has appeared at the bundle's name since the
        // removal, instead of replacing it.
        if (::renameat2(modul.get(), gecici.c_str(), modul.get(), kEklenti, RENAME_NOREPLACE) != 0)
            firlat(errno, hedef);
    } catch (const Hata&) {
        // The partial copy is removed and the original error is rethrown; a failure of that
        // cleanup is swallowed.
        try {
            sil(modul.get(), gecici.c_str(), hedef);
        } catch (const Hata&) {
        }
        throw;
    }

    // 4. The menu titles of the current language.
    menuDiliniAyarla();
}

// Reinstalls only when an installed `Info.lua` has a version line and the shipped line differs or
// is missing. Without an installed plug-in it does nothing, and install failures are ignored.
void eklentiyiGuncelle() {
    const QString kurulu =
        moduller() + QLatin1Char('/') + QLatin1String(kEklenti) + QStringLiteral("/Info.lua");
    auto kuruluVeri = oku(kurulu);
    auto kuruluSatir = kuruluVeri ? surumSatiri(*kuruluVeri) : std::nullopt;
    if (!kuruluSatir) return;
    auto gelenVeri = oku(eklentiKaynagi() + QStringLiteral("/Info.lua"));
    auto gelenSatir = gelenVeri ? surumSatiri(*gelenVeri) : std::nullopt;
    if (gelenSatir && *gelenSatir == *kuruluSatir) return;
    try {
        eklentiyiKur();
    } catch (const Hata&) {
    }
}

// Every failure returns without a word, leaving the titles as they were.
void menuDiliniAyarla() {
    // The bundle is opened without following a link: a link at the install place is
    // not Lightroom's plug-in folder, and nothing is written through it.
    Fd modul(::open(yerel(moduller()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!modul) return;
    Fd paket(::openat(modul.get(), kEklenti, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!paket) return;
    auto veri = oku(paket.get(), "Info.lua", false);
    if (!veri) return;
    auto metin = utf8(*veri);
    if (!metin) return;
    struct stat st {};
    // The old file's mode is read so that the replacement keeps it.
    if (::fstatat(paket.get(), "Info.lua", &st, AT_SYMLINK_NOFOLLOW) != 0) return;
    const QByteArray yeni = menuBasliklari(*metin, Dil::ingilizce()).toUtf8();

    // Written whole under a hidden name, then moved over the old file.
    const std::string gecici =
        ".Info.lua-" + QString::number(QRandomGenerator::global()->generate(), 36).toStdString();
    Fd dosya(::openat(paket.get(), gecici.c_str(),
                      O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, st.st_mode & 0777));
    if (!dosya) return;
    // The write loop stops at an error or a zero-byte write. `fsync` runs before the rename, so
    // the new content is on disk before it replaces the old.
    bool tamam = ::fchmod(dosya.get(), st.st_mode & 07777) == 0;
    for (qsizetype yazilan = 0; tamam && yazilan < yeni.size();) {
        ssize_t n = ::write(dosya.get(), yeni.constData() + yazilan,
                            static_cast<size_t>(yeni.size() - yazilan));
        if (n < 0 && errno == EINTR) continue;
        tamam = n > 0;
        if (tamam) yazilan += n;
    }
    tamam = tamam && ::fsync(dosya.get()) == 0;
    // On any failure the hidden file is removed and `Info.lua` stays as it was.
    if (!tamam || ::renameat(paket.get(), gecici.c_str(), paket.get(), "Info.lua") != 0)
        ::unlinkat(paket.get(), gecici.c_str(), 0);
}

// The whole first line that contains "VERSION =" is the comparison key. Invalid UTF-8, or no such
// line, gives nothing.
std::optional<QString> surumSatiri(const QByteArray& infoLua) {
    auto metin = utf8(infoLua);
    if (!metin) return std::nullopt;
    for (const QString& satir : metin->split(QLatin1Char('\n')))
        if (satir.contains(QStringLiteral("VERSION ="))) return satir;
    return std::nullopt;
}

// Every entry of exactly this shape, single spaces included, gets its title replaced, whatever it
// was. For example, "{ title = 'x', file = 'Ara.lua' }" becomes the same entry with "Search in
// Everyday Language…" when English is chosen.
QString menuBasliklari(QString infoLua, bool ingilizce) {
    for (const Menu& m : kMenuler) {
        const QString dosya = QString::fromUtf8(m.dosya);
        const QString baslik = QString::fromUtf8(ingilizce ? m.ingilizce : m.turkce);
        // The file name enters the pattern as it is.
        const QRegularExpression desen(QStringLiteral("\\{ title = '[^']*', file = '") + dosya +
                                       QStringLiteral("' \\}"));
        infoLua.replace(desen, QStringLiteral("{ title = '") + baslik +
                                   QStringLiteral("', file = '") + dosya + QStringLiteral("' }"));
    }
    return infoLua;
}

namespace {

// A whole number of 64 bits; a fraction, a text, a truth value or null is not.
bool tamSayi(const QJsonValue& v, std::int64_t& sonuc) {
    // Only JSON numbers qualify.
    if (!v.isDouble()) return false;
    const QVariant ham = v.toVariant();
    // Qt keeps integers that fit in 64 bits as LongLong, exact even beyond 2^53.
    if (ham.typeId() == QMetaType::LongLong) {
        sonuc = ham.toLongLong();
        return true;
    }
    const double d = v.toDouble();
    // Otherwise the double must be whole and lie in [-2^63, 2^63): 1.5 and 1e19 are both rejected.
    if (!std::isfinite(d) || std::trunc(d) != d || d < -9223372036854775808.0 ||
        d >= 9223372036854775808.0)
        return false;
    sonuc = static_cast<std::int64_t>(d);
    return true;
}

}  // namespace

// All five keys are required: "katalog" a text and the four counts whole numbers. A missing key or
// a wrong type rejects the whole summary; extra keys are ignored.
std::optional<Ozet> ozetiCoz(const QByteArray& json) {
    QJsonParseError hata{};
    const QJsonDocument belge = QJsonDocument::fromJson(json, &hata);
    if (hata.error != QJsonParseError::NoError || !belge.isObject()) return std::nullopt;
    const QJsonObject nesne = belge.object();
    Ozet ozet;
    const QJsonValue katalog = nesne.value(QStringLiteral("katalog"));
    if (!katalog.isString()) return std::nullopt;
    ozet.katalog = katalog.toString();
    if (!tamSayi(nesne.value(QStringLiteral("toplam")), ozet.toplam) ||
        !tamSayi(nesne.value(QStringLiteral("asil")), ozet.asil) ||
        !tamSayi(nesne.value(QStringLiteral("sanal")), ozet.sanal) ||
        !tamSayi(nesne.value(QStringLiteral("video")), ozet.video))
        return std::nullopt;
    return ozet;
}

// Each subfolder with a readable, valid `liste.json` becomes a catalog, dated by that file's
// modification time, to the millisecond, in UTC. Other entries are skipped without a word; the
// order is the listing's.
QList<Katalog> tumListeler() {
    QList<Katalog> sonuc;
    const QString kok = listeler();
    DIR* liste = ::opendir(yerel(kok).constData());
    if (liste == nullptr) return sonuc;
    std::unique_ptr<DIR, int (*)(DIR*)> kapat(liste, ::closedir);
    while (dirent* g = ::readdir(liste)) {
        if (std::strcmp(g->d_name, ".") == 0 || std::strcmp(g->d_name, "..") == 0) continue;
        const QString klasor = kok + QLatin1Char('/') + QFile::decodeName(g->d_name);
        const QByteArray dosya = yerel(klasor + QStringLiteral("/liste.json"));
        auto veri = oku(AT_FDCWD, dosya.constData(), true);
        if (!veri) continue;
        auto ozet = ozetiCoz(*veri);
        if (!ozet) continue;
        struct stat st {};
        // Follows links, as the read did.
        if (::stat(dosya.constData(), &st) != 0) continue;
        const qint64 ms =
            static_cast<qint64>(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1000000;
        sonuc.append(Katalog{klasor, *ozet, QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC)});
    }
    return sonuc;
}

// The newest by date; among equal dates, the first in listing order stays.
std::optional<Katalog> sonListe() {
    std::optional<Katalog> en;
    for (const Katalog& k : tumListeler())
        if (!en || k.tarih > en->tarih) en = k;
    return en;
}

// The first catalog whose folder name equals `kimlik`.
std::optional<Katalog> liste(const QString& kimlik) {
    for (const Katalog& k : tumListeler())
        if (k.kimlik() == kimlik) return k;
    return std::nullopt;
}

bool eklentiAcik() {
    // A marker file in the parent of the catalogs folder; only its existence counts.
    static const QString isaret = QFileInfo(listeler()).path() + QStringLiteral("/eklenti.json");
    return QFileInfo::exists(isaret);
}

}  // namespace sakvel::Lightroom
