// The executable as a child process of a test.
#include "Sakvel/testing/SakvelSureci.hpp"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fstream>
#include <random>
#include <sstream>
#include <thread>

// POSIX declares environ in no header, so it is declared here for ortam to read this process's
// environment.
extern char** environ;

namespace sakvel::test {
namespace {

namespace fs = std::filesystem;

QString qYol(const fs::path& yol) {
    return QString::fromStdString(yol.string());
}

// The environment of the child: this process's own, with these variables replaced or
// removed.
std::vector<std::string> ortam(const std::vector<std::pair<std::string, std::string>>& yeni,
                               const std::vector<std::string>& silinen) {
    // Each existing entry whose name is in either list is dropped, and then the replacements are
    // appended. For example, an inherited HOME gives way to HOME=ev, while DISPLAY in `silinen` is
    // dropped with nothing added.
    std::vector<std::string> sonuc;
    for (char** e = environ; *e; ++e) {
        const std::string satir(*e);
        const std::string ad = satir.substr(0, satir.find('='));
        bool degisti = false;
        for (const auto& [a, d] : yeni) degisti = degisti || a == ad;
        for (const std::string& s : silinen) degisti = degisti || s == ad;
        if (!degisti) sonuc.push_back(satir);
    }
    for (const auto& [a, d] : yeni) sonuc.push_back(a + "=" + d);
    return sonuc;
}

}  // namespace

SakvelSureci::SakvelSureci(fs::path program, fs::path ev)
    : program_(std::move(program)), ev_(std::move(ev)) {
    fs::create_directories(ev_ / "run");
    // The runtime folder is set to owner-only (0700), replacing any mode from the umask or from an
    // earlier run.
    fs::permissions(ev_ / "run", fs::perms::owner_all, fs::perm_options::replace);
}

SakvelSureci::~SakvelSureci() {
    if (pid_ > 0) oldur();
}

fs::path SakvelSureci::destek() const {
    return ev_ / "Library" / "Application Support" / "Sakvel";
}

fs::path SakvelSureci::kataloglar() const {
    return destek() / "kataloglar";
}

void SakvelSureci::ayarla(const QString& anahtar, const QVariant& deger) {
    // Since the child gets HOME=ev_ and no XDG_CONFIG_HOME, Qt in the child resolves its settings
    // to this same file.
    QSettings ayarlar(qYol(ev_ / ".config" / "Sakvel" / "Sakvel.conf"), QSettings::IniFormat);
    ayarlar.setValue(anahtar, deger);
    // sync writes the value out at once, so a child started afterwards reads it.
    ayarlar.sync();
}

QVariant SakvelSureci::ayar(const QString& anahtar) const {
    QSettings ayarlar(qYol(ev_ / ".config" / "Sakvel" / "Sakvel.conf"), QSettings::IniFormat);
    // A fresh QSettings on each call rereads the file, so values the running child wrote are seen.
    ayarlar.sync();
    return ayarlar.value(anahtar);
}

void SakvelSureci::kurulmusAyarla(const QString& katalog, bool taramaSuruyordu) {
    ayarla(QStringLiteral("kurulumBitti"), true);
    ayarla(QStringLiteral("aktifKatalog"), katalog);
    ayarla(QStringLiteral("taramaSuruyordu"), taramaSuruyordu);
    ayarla(QStringLiteral("dil"), QStringLiteral("en"));
    // Never the internet: the model is in place, and the address is a closed port.
    ayarla(QStringLiteral("modelAdresi"), QStringLiteral("http://127.0.0.1:9/"));
}

pid_t SakvelSureci::cocukBaslat() const {
    std::vector<std::pair<std::string, std::string>> yeni = {
        {"HOME", ev_.string()},
        {"XDG_RUNTIME_DIR", (ev_ / "run").string()},
        {"QT_QPA_PLATFORM", ekranda_ ? "xcb" : "offscreen"},
    };
    std::vector<std::string> silinen = {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME",
                                        "WAYLAND_DISPLAY"};
    // Offscreen runs drop DISPLAY. An xcb run with an empty ekran_ keeps the inherited DISPLAY.
    if (!ekranda_) {
        silinen.emplace_back("DISPLAY");
    } else if (!ekran_.empty()) {
        yeni.emplace_back("DISPLAY", ekran_);
    }
    if (!gercekler_.empty()) {
        yeni.emplace_back("SAKVEL_FACTS_FILE", gercekler_.string());
    } else {
        // Removed when not given, so a value from the test's own environment does not reach the
        // child.
        silinen.emplace_back("SAKVEL_FACTS_FILE");
    }
    const std::vector<std::string> degiskenler = ortam(yeni, silinen);
    std::vector<char*> envp;
    // envp points into degiskenler, which must stay alive until posix_spawn returns.
    for (const std::string& d : degiskenler) envp.push_back(const_cast<char*>(d.c_str()));
    envp.push_back(nullptr);
    const std::string yol = program_.string();
    char* argv[] = {const_cast<char*>(yol.c_str()), nullptr};

    posix_spawn_file_actions_t eylemler;
    posix_spawn_file_actions_init(&eylemler);
    const std::string gunluk = (ev_ / "sakvel.log").string();
    // stdin reads /dev/null, and stdout is appended to the log with stderr duplicated onto it.
    // This way every start, including yenidenAc's, adds both outputs to one file.
    posix_spawn_file_actions_addopen(&eylemler, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&eylemler, STDOUT_FILENO, gunluk.c_str(),
                                     O_WRONLY | O_CREAT | O_APPEND, 0644);
    posix_spawn_file_actions_adddup2(&eylemler, STDOUT_FILENO, STDERR_FILENO);
    pid_t pid = -1;
    const int hata = posix_spawn(&pid, yol.c_str(), &eylemler, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&eylemler);
    // posix_spawn reports failure through its return value, not errno, so any non-zero value maps
    // to -1.
    return hata == 0 ? pid : -1;
}

bool SakvelSureci::baslat(std::chrono::milliseconds sure) {
    // A running child is never replaced: a second baslat returns false without spawning.
    if (pid_ > 0) return false;
    pid_ = cocukBaslat();
    if (pid_ <= 0) {
        pid_ = -1;
        return false;
    }

    // The connection file of this process: written once its server listens.
    const auto son = std::chrono::steady_clock::now() + sure;
    // Polls every 20 ms. A file left by an earlier process is ignored because only a matching
    // "pid" is accepted.
    const QString dosya = qYol(destek() / "baglanti.json");
    while (std::chrono::steady_clock::now() < son) {
        // If the child has exited, calisiyor reaps it and clears pid_, so the wait ends at once
        // instead of running out the bound.
        if (!calisiyor()) return false;
        QFile f(dosya);
        if (f.open(QIODevice::ReadOnly)) {
            const QJsonObject icerik = QJsonDocument::fromJson(f.readAll()).object();
            if (icerik.value(QStringLiteral("pid")).toInteger() == pid_) {
                kapi_ = static_cast<quint16>(icerik.value(QStringLiteral("kapi")).toInt());
                // A matching file with no usable "kapi" gives 0 and counts as a failed start.
                return kapi_ != 0;
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

bool SakvelSureci::calisiyor() {
    if (pid_ <= 0) return false;
    int durum = 0;
    // With WNOHANG, waitpid returns 0 while the child runs. Once the child is reaped, pid_ and
    // kapi_ are cleared so no later call signals a reused pid. A waitpid error counts as still
    // running.
    if (::waitpid(pid_, &durum, WNOHANG) == pid_) {
        pid_ = -1;
        kapi_ = 0;
        return false;
    }
    return true;
}

int SakvelSureci::yenidenAc(std::chrono::milliseconds sure) {
    // The second launch is tracked only here. pid_ keeps naming the first process.
    const pid_t ikinci = cocukBaslat();
    if (ikinci <= 0) return -1;
    const auto son = std::chrono::steady_clock::now() + sure;
    int durum = 0;
    while (std::chrono::steady_clock::now() < son) {
        // Returns early as soon as the second instance exits within `sure`.
        if (::waitpid(ikinci, &durum, WNOHANG) == ikinci) return durum;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ::kill(ikinci, SIGKILL);
    ::waitpid(ikinci, &durum, 0);
    return -1;
}

void SakvelSureci::oldur() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    int durum = 0;
    ::waitpid(pid_, &durum, 0);
    pid_ = -1;
    kapi_ = 0;
}

int SakvelSureci::durdur(std::chrono::milliseconds sure) {
    if (pid_ <= 0) return -1;
    ::kill(pid_, SIGTERM);
    const auto son = std::chrono::steady_clock::now() + sure;
    int durum = 0;
    while (std::chrono::steady_clock::now() < son) {
        // The raw waitpid status is returned, so 0 means exit code 0 after a normal exit.
        if (::waitpid(pid_, &durum, WNOHANG) == pid_) {
            pid_ = -1;
            kapi_ = 0;
            return durum;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // Once the bound passes, the process is killed with SIGKILL and reaped, and -1 reports that it
    // had to be killed.
    oldur();
    return -1;
}

std::vector<pid_t> SakvelSureci::cocuklar() const {
    std::vector<pid_t> sonuc;
    if (pid_ <= 0) return sonuc;
    std::error_code hata;
    for (const auto& giris :
         fs::directory_iterator("/proc/" + std::to_string(pid_) + "/task", hata)) {
        std::ifstream akis(giris.path() / "children");
        pid_t p = 0;
        while (akis >> p) sonuc.push_back(p);
    }
    return sonuc;
}

int SakvelSureci::tanimlayicilar() const {
    if (pid_ <= 0) return -1;
    int sayi = 0;
    std::error_code hata;
    // Counts the entries of /proc/<pid>/fd. Any error during the listing gives -1 rather than a
    // partial count.
    for (fs::directory_iterator it("/proc/" + std::to_string(pid_) + "/fd", hata), son;
         !hata && it != son; it.increment(hata))
        ++sayi;
    return hata ? -1 : sayi;
}

std::vector<std::string> SakvelSureci::tanimlayiciHedefleri(bool kipli) const {
    std::vector<std::string> hedefler;
    if (pid_ <= 0) return hedefler;
    const fs::path surec = "/proc/" + std::to_string(pid_);
    std::error_code hata;
    for (fs::directory_iterator it(surec / "fd", hata), son; !hata && it != son;
         it.increment(hata)) {
        std::error_code e;
        std::string hedef = fs::read_symlink(it->path(), e).string();
        // Only targets that start with '/' get the mode check. Sockets, pipes and similar targets
        // are kept as read.
        if (kipli && hedef.rfind('/', 0) == 0) {
            // "flags:" in octal; the lowest two bits are the access mode.
            std::ifstream bilgi(surec / "fdinfo" / it->path().filename());
            std::string satir;
            while (std::getline(bilgi, satir)) {
                if (satir.rfind("flags:", 0) != 0) continue;
                // For example, "flags:\t0100000" masked with O_ACCMODE gives 0, which is
                // read-only, while 0100002 gives 2, which is read-write.
                if ((std::stoul(satir.substr(6), nullptr, 8) & O_ACCMODE) == O_RDONLY)
                    hedef += " (salt okunur)";
                break;
            }
        }
        hedefler.push_back(std::move(hedef));
    }
    // Sorting makes the list independent of descriptor numbers, so runs compare directly.
    std::sort(hedefler.begin(), hedefler.end());
    return hedefler;
}

std::map<std::string, int> SakvelSureci::iplikler() const {
    std::map<std::string, int> adlar;
    if (pid_ <= 0) return adlar;
    std::error_code hata;
    for (fs::directory_iterator it("/proc/" + std::to_string(pid_) + "/task", hata), son;
         !hata && it != son; it.increment(hata)) {
        std::ifstream akis(it->path() / "comm");
        std::string ad;
        // Threads with the same name share one entry: four workers named alike give 4.
        if (std::getline(akis, ad)) ++adlar[ad];
    }
    return adlar;
}

long SakvelSureci::bellekKb() const {
    if (pid_ <= 0) return -1;
    std::ifstream akis("/proc/" + std::to_string(pid_) + "/status");
    std::string satir;
    while (std::getline(akis, satir)) {
        // A line like "VmRSS:   12345 kB" gives 12345, because stol skips the spaces and stops at
        // the unit.
        if (satir.rfind("VmRSS:", 0) == 0) return std::stol(satir.substr(6));
    }
    return -1;
}

std::string SakvelSureci::gunlukSonu(int satir) const {
    std::ifstream akis(ev_ / "sakvel.log");
    std::deque<std::string> son;
    std::string s;
    while (std::getline(akis, s)) {
        son.push_back(s);
        if (static_cast<int>(son.size()) > satir) son.pop_front();
    }
    std::ostringstream metin;
    for (const std::string& x : son) metin << x << '\n';
    return metin.str();
}

bool olanaKadarBekle(const std::function<bool()>& kosul, std::chrono::milliseconds sure) {
    const auto son = std::chrono::steady_clock::now() + sure;
    while (std::chrono::steady_clock::now() < son) {
        if (kosul()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    // One last check after the deadline, so a condition that became true during the final sleep
    // still counts.
    return kosul();
}

std::uint32_t tohum(const char* degisken) {
    const char* verilen = std::getenv(degisken);
    // A value that does not parse as a number gives seed 0.
    return verilen ? static_cast<std::uint32_t>(std::strtoul(verilen, nullptr, 10))
                   : std::random_device{}();
}

OrnekKatalog kurulumHazirla(SakvelSureci& sakvel, int foto) {
    sakvel.gercekler(gerceklerYaz(sakvel.ev()));
    // The catalog folder is named "Ana", so its id matches the active catalog set below.
    OrnekKatalog katalog =
        ornekKatalogYaz(sakvel.kataloglar() / "Ana", sakvel.ev() / "Fotograflar", foto);
    ornekModelYerlestir(sakvel.destek());
    // Passing taramaSuruyordu = true makes the started application resume that scan.
    sakvel.kurulmusAyarla("Ana", true);
    return katalog;
}

std::optional<OrnekKatalog> taranmisKurulumHazirla(SakvelSureci& sakvel, int foto) {
    OrnekKatalog katalog = kurulumHazirla(sakvel, foto);
    if (!sakvel.baslat()) return std::nullopt;
    const bool bitti = olanaKadarBekle(
        [&] {
            // Both must hold: the first scan is recorded as finished and no scan is still
            // remembered as running.
            return sakvel.ayar(QStringLiteral("ilkTaramaBitti")).toBool() &&
                   !sakvel.ayar(QStringLiteral("taramaSuruyordu")).toBool();
        },
        platform::testing::kWorkLimit);
    // durdur runs even when the wait failed, so the process is always stopped. A non-zero exit
    // status or a missed condition gives nothing.
    if (sakvel.durdur() != 0 || !bitti) return std::nullopt;
    return katalog;
}

}  // namespace sakvel::test
