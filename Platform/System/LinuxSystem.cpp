// Linux implementation of System. Facts are read fresh on every call; nothing is
// cached, so a changed power source or a new mount shows at once.

#include "Platform/System/LinuxSystem.hpp"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusPendingCallWatcher>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDBusUnixFileDescriptor>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>
#include <QUrl>

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/statvfs.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#ifndef SAKVEL_VERSION
// Left empty when the build defines no version, which appVersion turns into no answer.
#define SAKVEL_VERSION ""
#endif

namespace platform {
namespace fs = std::filesystem;

namespace {

// Returns an empty string when the file cannot be opened, so callers treat a missing file and an
// empty one alike.
std::string readSmallFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return {};
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// Also strips trailing newlines, since proc and sysfs files end their value with one.
std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() &&
           (s.back() == ' ' || s.back() == '\t' || s.back() == '\n' || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

// The hardware name from uname, such as "x86_64" or "aarch64"; empty when uname fails.
std::string machine() {
    utsname u{};
    if (uname(&u) != 0) return {};
    return u.machine;
}

// Undoes the octal escapes (\040 for a blank) of the mount table.
std::string unescapeMountField(std::string_view field) {
    // An escape needs a backslash and three octal digits, so "\040" becomes one blank; a lone
    // backslash or a shorter sequence is copied as it stands.
    auto isOctal = [](char c) { return c >= '0' && c <= '7'; };
    std::string out;
    for (std::size_t i = 0; i < field.size(); ++i) {
        if (field[i] == '\\' && i + 3 < field.size() && isOctal(field[i + 1]) &&
            isOctal(field[i + 2]) && isOctal(field[i + 3])) {
            out.push_back(static_cast<char>((field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 +
                                            (field[i + 3] - '0')));
            i += 3;
        } else {
            out.push_back(field[i]);
        }
    }
    return out;
}

// Holds the descriptor logind returned from Inhibit; the inhibition lasts while this object lives.
class LogindInhibitor : public Activity {
public:
    explicit LogindInhibitor(QDBusUnixFileDescriptor fd) : fd_(std::move(fd)) {}

private:
    QDBusUnixFileDescriptor fd_;  // closing the descriptor ends the inhibition
};

class MountWatch : public Watch {
public:
    // If either descriptor cannot be made, no thread starts and the watch never reports; the
    // destructor still closes whatever was opened.
    MountWatch(fs::path mountinfo, std::function<void(const std::string&)> onMount)
        : onMount_(std::move(onMount)) {
        fd_ = ::open(mountinfo.c_str(), O_RDONLY | O_CLOEXEC);
        stop_ = ::eventfd(0, EFD_CLOEXEC);
        if (fd_ < 0 || stop_ < 0) return;
        // The table at start is the baseline, so mounts already present are never reported.
        known_ = LinuxSystem::mountPoints(readAll());
        thread_ = std::thread([this] { run(); });
    }

    // Writing to the eventfd wakes poll in run, which returns, so join does not hang; the
    // descriptors are closed only after the thread has ended.
    ~MountWatch() override {
        if (thread_.joinable()) {
            std::uint64_t one = 1;
            [[maybe_unused]] auto written = ::write(stop_, &one, sizeof one);
            thread_.join();
        }
        if (fd_ >= 0) ::close(fd_);
        if (stop_ >= 0) ::close(stop_);
    }

private:
    // Rereads the table from its start through the same descriptor, which is the one poll watches.
    // Interrupted reads are retried; any other error or end of file stops with what was read so
    // far.
    std::string readAll() {
        std::string text;
        if (::lseek(fd_, 0, SEEK_SET) < 0) return text;
        char buffer[4096];
        for (;;) {
            ssize_t n = ::read(fd_, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            text.append(buffer, static_cast<std::size_t>(n));
        }
        return text;
    }

    // Runs on the watch's own thread, so onMount_ is called there, not on the thread that began
    // the watch. poll waits without a timeout, and a pending stop is checked before a change, so
    // it wins.
    void run() {
        for (;;) {
            pollfd fds[2] = {{fd_, POLLPRI, 0}, {stop_, POLLIN, 0}};
            int ready = ::poll(fds, 2, -1);
            if (ready < 0) {
                if (errno == EINTR) continue;
                return;
            }
            if (fds[1].revents != 0) return;
            // The kernel reports a changed mount table as an exceptional condition on the
            // mountinfo descriptor, hence POLLPRI and POLLERR rather than POLLIN.
            if (fds[0].revents & (POLLPRI | POLLERR)) {
                auto now = LinuxSystem::mountPoints(readAll());
                auto added = LinuxSystem::newVolumes(known_, now);
                known_ = std::move(now);
                // Callbacks run after known_ is updated, one per new or newly stacked mount point.
                for (const auto& name : added) onMount_(name);
            }
        }
    }

    std::function<void(const std::string&)> onMount_;
    int fd_ = -1;
    int stop_ = -1;
    std::map<std::string, int> known_;
    std::thread thread_;
};

}  // namespace

LinuxSystem::LinuxSystem() = default;
LinuxSystem::LinuxSystem(Paths paths) : paths_(std::move(paths)) {}

// Each key is tried over the whole text before the next, so a "model name" line anywhere beats an
// earlier "Processor" line; keys compare exactly after trimming, so "cpu" does not match "cpu
// MHz". A key with an empty value is passed over, and no match gives an empty string.
std::string LinuxSystem::processorName(std::string_view cpuinfo) {
    // x86 names the model; ARM and others name the processor or the board.
    for (std::string_view key : {"model name", "Processor", "Hardware", "cpu model", "cpu"}) {
        std::size_t start = 0;
        while (start < cpuinfo.size()) {
            std::size_t end = cpuinfo.find('\n', start);
            if (end == std::string_view::npos) end = cpuinfo.size();
            std::string_view line = cpuinfo.substr(start, end - start);
            start = end + 1;
            std::size_t colon = line.find(':');
            if (colon == std::string_view::npos) continue;
            if (trim(line.substr(0, colon)) != key) continue;
            auto value = trim(line.substr(colon + 1));
            if (!value.empty()) return std::string(value);
        }
    }
    return {};
}

// Reads leading integers separated by dots and stops at the first other character:
// "6.5.0-14-generic" gives 6, 5, 0, and "6.8" gives 6, 8 with patch left at OsVersion's default,
// as are any parts not reached.
OsVersion LinuxSystem::parseRelease(std::string_view release) {
    OsVersion v;
    int* parts[] = {&v.major, &v.minor, &v.patch};
    const char* p = release.data();
    const char* end = release.data() + release.size();
    for (int* part : parts) {
        auto [next, ec] = std::from_chars(p, end, *part);
        if (ec != std::errc()) break;
        p = next;
        if (p == end || *p != '.') break;
        ++p;
    }
    return v;
}

// Counting each point lets a second mount stacked on the same folder register as new.
std::map<std::string, int> LinuxSystem::mountPoints(std::string_view mountinfo) {
    // Each line: id parent major:minor root mount-point options ...
    std::map<std::string, int> points;
    std::size_t start = 0;
    while (start < mountinfo.size()) {
        std::size_t end = mountinfo.find('\n', start);
        if (end == std::string_view::npos) end = mountinfo.size();
        std::string_view line = mountinfo.substr(start, end - start);
        start = end + 1;
        std::string_view field;
        // After the loop, field holds the fifth field, the mount point; a line with fewer than
        // five fields leaves it empty and is skipped.
        for (int i = 0; i < 5; ++i) {
            while (!line.empty() && line.front() == ' ') line.remove_prefix(1);
            std::size_t space = line.find(' ');
            field = line.substr(0, space);
            line = space == std::string_view::npos ? std::string_view{} : line.substr(space);
            if (field.empty()) break;
        }
        // Points are stored unescaped, so a name with a blank reaches newVolumes and the callbacks
        // as it is shown.
        if (!field.empty()) ++points[unescapeMountField(field)];
    }
    return points;
}

// A point is new when it is absent before or mounted more times after; an unmount lowers the count
// and reports nothing. The name is the last component, so "/media/me/USB STICK" reports "USB
// STICK", and "/" with its empty filename is never reported.
std::vector<std::string> LinuxSystem::newVolumes(const std::map<std::string, int>& before,
                                                 const std::map<std::string, int>& after) {
    std::vector<std::string> names;
    for (const auto& [point, count] : after) {
        auto it = before.find(point);
        if (it != before.end() && it->second >= count) continue;
        auto name = fs::path(point).filename().string();
        if (!name.empty()) names.push_back(name);
    }
    return names;
}

// Finds the mount whose point is the item or its nearest ancestor folder; "/" contains every path.
// With ">=", a later line of equal length wins, so of mounts stacked on one folder the last in the
// table is chosen. The device kept is the third field, major:minor.
std::optional<LinuxSystem::Mount> LinuxSystem::mountOf(std::string_view mountinfo,
                                                       const fs::path& item) {
    const std::string path = item.lexically_normal().generic_string();
    std::optional<Mount> found;
    std::size_t start = 0;
    while (start < mountinfo.size()) {
        std::size_t end = mountinfo.find('\n', start);
        if (end == std::string_view::npos) end = mountinfo.size();
        std::string_view line = mountinfo.substr(start, end - start);
        start = end + 1;
        std::string_view fields[5];
        int n = 0;
        while (n < 5) {
            while (!line.empty() && line.front() == ' ') line.remove_prefix(1);
            if (line.empty()) break;
            std::size_t space = line.find(' ');
            fields[n++] = line.substr(0, space);
            line = space == std::string_view::npos ? std::string_view{} : line.substr(space);
        }
        // Lines with fewer than five fields, such as an empty last line, are skipped.
        if (n < 5) continue;
        std::string point = unescapeMountField(fields[4]);
        const bool inside =
            path == point || point == "/" ||
            (path.size() > point.size() && path.starts_with(point) && path[point.size()] == '/');
        if (inside && (!found || point.size() >= found->point.size()))
            found = Mount{std::move(point), std::string(fields[2])};
    }
    return found;
}

// canonical resolves symlinks and needs the item to exist; a missing item gives no volume.
std::optional<Volume> LinuxSystem::volumeOf(const fs::path& item) const {
    std::error_code ec;
    const fs::path real = fs::canonical(item, ec);
    if (ec) return std::nullopt;
    const auto mount = mountOf(readSmallFile(paths_.proc / "self" / "mountinfo"), real);
    if (!mount) return std::nullopt;
    Volume volume;
    // The block device behind the mount, when there is one: a disk on a USB bus or one
    // the kernel calls removable is not internal.
    std::string kernelName;
    // The major:minor entry under dev/block is a symlink; resolving it gives the device's sysfs
    // folder, whose last component is the kernel name, such as "sda1".
    const fs::path device = fs::canonical(paths_.sys / "dev" / "block" / mount->device, ec);
    if (!ec) {
        kernelName = device.filename().string();
        const std::string where = device.generic_string();
        // Virtual devices, such as loop devices, leave internal unset here.
        if (where.find("/devices/virtual/") == std::string::npos) {
            bool removable = where.find("/usb") != std::string::npos;
            // When the device's own folder has no removable flag, as for a partition, its parent's
            // (the whole disk's) is read; the first non-empty flag decides, and a USB path counts
            // as removable either way.
            for (const fs::path& folder : {device, device.parent_path()}) {
                const std::string text = readSmallFile(folder / "removable");
                const std::string_view flag = trim(text);
                if (!flag.empty()) {
                    removable = removable || flag == "1";
                    break;
                }
            }
            volume.internal = !removable;
        }
    }
    // Its name: the file system's label, else the folder it is mounted at.
    if (!kernelName.empty()) {
        // Scans the labels folder for a link whose target names this kernel device; the first
        // match gives the label. A missing or unreadable folder just leaves the name unset.
        for (fs::directory_iterator it(paths_.diskLabels, ec), end; !ec && it != end;
             it.increment(ec)) {
            std::error_code linkError;
            const auto target = fs::read_symlink(it->path(), linkError);
            if (linkError || target.filename() != kernelName) continue;
            // udev writes a blank and other special characters as \xNN.
            const std::string escaped = it->path().filename().string();
            std::string label;
            for (std::size_t i = 0; i < escaped.size(); ++i) {
                // An escape needs a backslash, an x and two hex digits, and the pair becomes one
                // byte: "My\x20Disk" becomes "My Disk".
                if (escaped[i] == '\\' && i + 3 < escaped.size() && escaped[i + 1] == 'x' &&
                    std::isxdigit(static_cast<unsigned char>(escaped[i + 2])) &&
                    std::isxdigit(static_cast<unsigned char>(escaped[i + 3]))) {
                    label.push_back(
                        static_cast<char>(std::stoi(escaped.substr(i + 2, 2), nullptr, 16)));
                    i += 3;
                } else {
                    label.push_back(escaped[i]);
                }
            }
            volume.name = label;
            break;
        }
    }
    // Without a label, the mount folder's name is used, except for "/", whose filename is empty,
    // so the root stays unnamed.
    if (!volume.name && mount->point != "/")
        volume.name = fs::path(mount->point).filename().string();
    return volume;
}

// A charging or full battery never counts, and a supply scoped to a Device is skipped whatever its
// type. A missing or unreadable folder yields AC.
std::string LinuxSystem::powerSourceIn(const fs::path& powerSupply) {
    // On battery only when a system battery discharges and no external supply is
    // online; no information at all counts as mains.
    bool discharging = false;
    bool external = false;
    std::error_code ec;
    for (fs::directory_iterator it(powerSupply, ec), end; !ec && it != end; it.increment(ec)) {
        const auto& supply = it->path();
        auto type = std::string(trim(readSmallFile(supply / "type")));
        if (trim(readSmallFile(supply / "scope")) == "Device") continue;  // a mouse, a pen
        if (type == "Battery") {
            if (trim(readSmallFile(supply / "status")) == "Discharging") discharging = true;
        } else if (type == "Mains" || type == "USB" || type.starts_with("USB_")) {
            if (trim(readSmallFile(supply / "online")) == "1") external = true;
        }
    }
    return std::string(discharging && !external ? kBatteryPower : kAcPower);
}

std::optional<std::string> LinuxSystem::controlText(std::string_view name) const {
    // Falls back to the uname machine name when cpuinfo names no processor; an answer is returned
    // even if both are empty.
    if (name == "machdep.cpu.brand_string") {
        auto brand = processorName(readSmallFile(paths_.proc / "cpuinfo"));
        if (brand.empty()) brand = machine();
        return brand;
    }
    return std::nullopt;
}

std::optional<std::int64_t> LinuxSystem::controlInteger(std::string_view name) const {
    // Only these two machine names answer 1; any other machine, 32-bit ARM included, gets no
    // answer rather than 0.
    if (name == "hw.optional.arm64") {
        auto m = machine();
        if (m == "aarch64" || m == "arm64") return 1;
    }
    return std::nullopt;
}

OsVersion LinuxSystem::osVersion() const {
    utsname u{};
    if (uname(&u) != 0) return {};
    return parseRelease(u.release);
}

std::uint64_t LinuxSystem::physicalMemory() const {
    long pages = ::sysconf(_SC_PHYS_PAGES);
    long size = ::sysconf(_SC_PAGESIZE);
    // sysconf returns -1 when a value is unknown; both must be positive, or memory is reported as
    // 0.
    if (pages <= 0 || size <= 0) return 0;
    return static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(size);
}

std::optional<std::uint64_t> LinuxSystem::availableBytes(const fs::path& folder) const {
    struct statvfs s {};
    if (::statvfs(folder.c_str(), &s) != 0) return std::nullopt;
    // f_bavail counts the blocks an unprivileged process may use, leaving out the root reserve, in
    // units of f_frsize.
    return static_cast<std::uint64_t>(s.f_bavail) * static_cast<std::uint64_t>(s.f_frsize);
}

std::optional<std::string> LinuxSystem::powerSource() const {
    return powerSourceIn(paths_.powerSupply);
}

// No activity is returned whenever the bus, logind or a valid descriptor is missing; the caller
// then keeps nothing awake.
std::unique_ptr<Activity> LinuxSystem::keepAwake(const std::string& reason) {
    // No system bus, no logind: do not start D-Bus's connection thread for nothing.
    std::error_code ec;
    // The environment variable alone skips the socket checks; otherwise a socket must exist in one
    // of the two usual places.
    if (std::getenv("DBUS_SYSTEM_BUS_ADDRESS") == nullptr &&
        !fs::exists("/run/dbus/system_bus_socket", ec) &&
        !fs::exists("/var/run/dbus/system_bus_socket", ec))
        return nullptr;
    auto bus = QDBusConnection::systemBus();
    if (!bus.isConnected()) return nullptr;
    auto call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
        QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("Inhibit"));
    // Inhibit takes what, who, why and mode: "idle" in "block" mode holds off idle actions until
    // the descriptor closes. The call blocks this thread for up to five seconds.
    call << QStringLiteral("idle") << QStringLiteral("Sakvel") << QString::fromStdString(reason)
         << QStringLiteral("block");
    QDBusReply<QDBusUnixFileDescriptor> reply = bus.call(call, QDBus::Block, 5000);
    if (!reply.isValid() || !reply.value().isValid()) return nullptr;
    return std::make_unique<LogindInhibitor>(reply.value());
}

std::unique_ptr<Watch> LinuxSystem::watchMounts(std::function<void(const std::string&)> onMount) {
    // Each watch opens its own descriptor and runs its own thread.
    return std::make_unique<MountWatch>(paths_.proc / "self" / "mountinfo", std::move(onMount));
}

System::Trashed LinuxSystem::moveToTrash(const fs::path& item) {
    // The home Trash lives in the user's data folder, which a fresh account may not have
    // yet; the Trash itself is then made inside it.
    QDir().mkpath(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation));
    QFile file(QString::fromStdString(item.string()));
    if (file.moveToTrash()) return {true, {}};
    return {false, file.errorString().toStdString()};
}

namespace {

// Runs `opener` on `target` and tells `done` whether a program took it: the opener ended
// with status 0, or still runs after `patience` (it waits for the program it started).
// An opener that cannot start, or ends otherwise (xdg-open: no program for this kind of
// address, or the program failed), did not. The process outlives the call and is never
// killed, so a program it started stays open; its output goes nowhere.
void runOpener(const std::string& opener, const QString& target,
               std::chrono::milliseconds patience, System::Opened done) {
    // done is kept in one shared place so that only the first of the finish, start-failure and
    // timer paths answers; once empties it before calling, so any later path finds nothing.
    auto report = std::make_shared<System::Opened>(std::move(done));
    auto once = [report](bool opened) {
        if (!*report) return;
        auto call = std::move(*report);
        *report = nullptr;
        call(opened);
    };
    // The process has no parent and is deleted only on finishing or failing to start, so an opener
    // that keeps running keeps its QProcess.
    auto* process = new QProcess();
    process->setProgram(QString::fromStdString(opener));
    process->setArguments({target});
    process->setStandardInputFile(QProcess::nullDevice());
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    QObject::connect(process, &QProcess::finished, process,
                     [process, once](int code, QProcess::ExitStatus status) {
                         once(status == QProcess::NormalExit && code == 0);
                         process->deleteLater();
                     });
    // Only FailedToStart is answered here; other errors, such as a crash, are followed by
    // finished, which answers.
    QObject::connect(process, &QProcess::errorOccurred, process,
                     [process, once](QProcess::ProcessError error) {
                         if (error != QProcess::FailedToStart) return;
                         once(false);
                         process->deleteLater();
                     });
    // The timer is a child of the process, so it is destroyed with it and cannot fire after the
    // process has been deleted.
    auto* patienceTimer = new QTimer(process);
    patienceTimer->setSingleShot(true);
    // Once patience runs out, the opener counts as having taken the target, even if it later ends
    // with an error.
    QObject::connect(patienceTimer, &QTimer::timeout, process, [once] { once(true); });
    patienceTimer->start(patience);
    // Started only after every connection is made, so no signal of the start is missed.
    process->start();
}

// Whether the session names a message bus: its address in the environment, or the bus
// socket in the runtime folder. Without one the bus is not touched (no autolaunch).
bool sessionBusNamed() {
    if (!qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")) return true;
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    return !runtime.isEmpty() && QFileInfo::exists(runtime + QStringLiteral("/bus"));
}

}  // namespace

void LinuxSystem::revealInFileManager(const fs::path& item, Opened done) {
    // The D-Bus call shows the item itself; the opener fallback can only open the folder holding
    // it.
    const QString uri = QUrl::fromLocalFile(QString::fromStdString(item.string())).toString();
    const QString folder =
        QUrl::fromLocalFile(QString::fromStdString(item.parent_path().string())).toString();
    if (!sessionBusNamed()) {
        runOpener(paths_.opener, folder, paths_.openerPatience, std::move(done));
        return;
    }
    auto bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        runOpener(paths_.opener, folder, paths_.openerPatience, std::move(done));
        return;
    }
    auto call = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.FileManager1"),
                                               QStringLiteral("/org/freedesktop/FileManager1"),
                                               QStringLiteral("org.freedesktop.FileManager1"),
                                               QStringLiteral("ShowItems"));
    // ShowItems takes the list of item URIs and a startup id, left empty here.
    call << QStringList{uri} << QString();
    // No file manager on the bus: its folder through the opener instead.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, 5000));
    // The call runs asynchronously with a five-second timeout; any error, including no service
    // answering, falls back to the opener, and done moves into whichever path answers.
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                     [watcher, folder, opener = paths_.opener, patience = paths_.openerPatience,
                      done = std::move(done)]() mutable {
                         watcher->deleteLater();
                         if (!watcher->isError()) {
                             if (done) done(true);
                             return;
                         }
                         runOpener(opener, folder, patience, std::move(done));
                     });
}

void LinuxSystem::openUrl(const std::string& url, Opened done) {
    const QUrl qurl(QString::fromStdString(url));
    // A URL without a scheme, such as a bare file name, counts as nothing to hand over.
    if (!qurl.isValid() || qurl.scheme().isEmpty()) {
        // Nothing to hand over; answered in the next turn like every other attempt.
        QTimer::singleShot(0, [done = std::move(done)] {
            if (done) done(false);
        });
        return;
    }
    // Handed over fully encoded, so the opener receives one escaped argument.
    runOpener(paths_.opener, qurl.toString(QUrl::FullyEncoded), paths_.openerPatience,
              std::move(done));
}

std::optional<std::string> LinuxSystem::appVersion() const {
    std::string version = SAKVEL_VERSION;
    if (version.empty()) return std::nullopt;
    return version;
}

std::optional<fs::path> LinuxSystem::resourcesFolder() const {
    // Installed layout: <prefix>/bin/<executable> and <prefix>/share/sakvel.
    auto folder = (executableFolder().parent_path() / "share" / "sakvel").lexically_normal();
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) return std::nullopt;
    return folder;
}

fs::path LinuxSystem::executableFolder() const {
    // A folder given in Paths overrides the lookup.
    if (!paths_.executableFolder.empty()) return paths_.executableFolder;
    std::error_code ec;
    auto exe = fs::read_symlink(paths_.proc / "self" / "exe", ec);
    // When /proc/self/exe cannot be read, the current folder is used; if that also fails, the
    // result is empty.
    if (ec) return fs::current_path(ec);
    return exe.parent_path();
}

std::optional<fs::path> LinuxSystem::applicationFor(std::string_view) const {
    // Linux keeps no register of applications by bundle identifier.
    return std::nullopt;
}

}  // namespace platform
