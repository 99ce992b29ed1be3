#pragma once
// The executable itself (build/bin/Sakvel) run as a child process the way a user starts
// it, in a home folder of its own: HOME with its settings file and its support folder
// (where the one-instance lock lives), a private runtime folder, the offscreen platform
// (no tray there) or the X display and, when given, the facts file. Its output goes to
// `ev`/sakvel.log. Blocking calls only: no event loop is needed in the test.

#include <sys/types.h>

#include <QString>
#include <QVariant>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "Platform/testing/TimeLimits.hpp"
#include "Sakvel/testing/OrnekKatalog.hpp"

namespace sakvel::test {

class SakvelSureci {
public:
    // `program`: the executable; `ev`: its home folder (created when missing).
    SakvelSureci(std::filesystem::path program, std::filesystem::path ev);
    // A process still running is killed.
    ~SakvelSureci();
    SakvelSureci(const SakvelSureci&) = delete;
    SakvelSureci& operator=(const SakvelSureci&) = delete;

    const std::filesystem::path& ev() const { return ev_; }
    // `ev`/Library/Application Support/Sakvel: the support and default storage folder.
    std::filesystem::path destek() const;
    // The catalog folders of the plug-in: destek()/kataloglar.
    std::filesystem::path kataloglar() const;

    // SAKVEL_FACTS_FILE of the next starts.
    void gercekler(const std::filesystem::path& dosya) { gercekler_ = dosya; }
    // The next starts use an X display (the xcb platform) instead of the offscreen
    // platform: `ekran` (":2"), or DISPLAY when it is empty.
    void ekranda(bool evet, std::string ekran = {}) {
        ekranda_ = evet;
        ekran_ = std::move(ekran);
    }
    // A setting in the executable's own settings file, read and written anew each time
    // (the running application writes the same file).
    void ayarla(const QString& anahtar, const QVariant& deger);
    QVariant ayar(const QString& anahtar) const;
    // The settings of a user who has finished setup with the catalog `katalog` active, the
    // interface in English and no download possible; `taramaSuruyordu` as given.
    void kurulmusAyarla(const QString& katalog, bool taramaSuruyordu);

    // Starts the executable and waits until its connection file names it; false (and
    // the reason in the log) when it ended or did not get that far within `sure`.
    bool baslat(std::chrono::milliseconds sure = platform::testing::kStateLimit);
    bool calisiyor();
    // Launches the executable again with the same home and environment, as a user opens
    // it while it runs, and waits up to `sure` for that launch's end: its exit status (as
    // waitpid gives it), or -1 when it had to be killed.
    int yenidenAc(std::chrono::milliseconds sure = platform::testing::kStateLimit);
    pid_t pid() const { return pid_; }
    // The request port of the running process.
    quint16 kapi() const { return kapi_; }
    // SIGKILL, then reaps the process.
    void oldur();
    // SIGTERM and waits up to `sure` for the end; the exit status (as waitpid gives it),
    // or -1 when it had to be killed.
    int durdur(std::chrono::milliseconds sure = platform::testing::kStateLimit);
    // Processes whose parent is the running process (its image workers).
    std::vector<pid_t> cocuklar() const;
    // Open descriptors and resident memory (kB) of the running process.
    int tanimlayicilar() const;
    // What each open descriptor of the running process refers to ("socket:[…]", a path);
    // with `kipli`, a file opened for reading only ends in " (salt okunur)".
    std::vector<std::string> tanimlayiciHedefleri(bool kipli = false) const;
    // The running process's threads by name, with how many bear each.
    std::map<std::string, int> iplikler() const;
    long bellekKb() const;
    // The last lines of the log, for failure messages.
    std::string gunlukSonu(int satir = 30) const;

private:
    std::filesystem::path program_;
    std::filesystem::path ev_;
    std::filesystem::path gercekler_;
    // Spawns the executable in its environment; its pid, or -1.
    pid_t cocukBaslat() const;

    bool ekranda_ = false;
    std::string ekran_;
    pid_t pid_ = -1;
    quint16 kapi_ = 0;
};

// Waits, blocking and without an event loop, until `kosul` holds; whether it does. The limit
// only bounds a hang.
bool olanaKadarBekle(const std::function<bool()>& kosul,
                     std::chrono::milliseconds sure = platform::testing::kStateLimit);

// The seed of a randomised test: the value of the environment variable `degisken` when it
// is set (to repeat a run), a fresh one otherwise.
std::uint32_t tohum(const char* degisken);

// Makes `sakvel`'s home that of a user who has finished setup and whose scan of the catalog
// "Ana" was running when the application last ended: the facts file, a generated catalog of
// `foto` photos (ev/Fotograflar), the tiny model in the storage folder and the settings.
// The application goes on with that scan when it starts.
OrnekKatalog kurulumHazirla(SakvelSureci& sakvel, int foto);

// The same home with that scan run to its end by the application (started offscreen, or on
// the screen when `sakvel` is set so) and the application stopped: the first full scan is
// recorded and no scan is remembered. Nothing when it did not get there; the log says why.
std::optional<OrnekKatalog> taranmisKurulumHazirla(SakvelSureci& sakvel, int foto);

}  // namespace sakvel::test
