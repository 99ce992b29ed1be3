#pragma once
// Measuring helpers shared by the benchmarks: resident memory from /proc, the process's
// CPU time and a measurement taken in a fresh child process, so that no earlier allocation of
// the benchmark process is reused.

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <string_view>

namespace sakvel::olcum {

// A line of /proc/self/status in KiB: "VmRSS" (resident now) or "VmHWM" (peak
// resident since start or since the peak was reset). 0 when the line is missing.
inline long durumKiB(std::string_view anahtar) {
    std::ifstream durum("/proc/self/status");
    for (std::string satir; std::getline(durum, satir);) {
        if (satir.size() > anahtar.size() && satir.starts_with(anahtar) &&
            satir[anahtar.size()] == ':') {
            return std::stol(satir.substr(anahtar.size() + 1));
        }
    }
    return 0;
}

// Seconds of CPU (user + system) this process has used.
inline double islemciSaniyesi() {
    rusage r{};
    getrusage(RUSAGE_SELF, &r);
    return static_cast<double>(r.ru_utime.tv_sec + r.ru_stime.tv_sec) +
           static_cast<double>(r.ru_utime.tv_usec + r.ru_stime.tv_usec) / 1e6;
}

// Runs `olc` in a forked child and returns the number it gives; -1 when the
// child fails. `olc` must not throw.
template <class F>
long cocuktaOlc(F olc) {
    int boru[2];
    if (::pipe(boru) != 0) return -1;
    const pid_t pid = ::fork();
    if (pid < 0) {
        ::close(boru[0]);
        ::close(boru[1]);
        return -1;
    }
    if (pid == 0) {
        ::close(boru[0]);
        const long sonuc = olc();
        const bool yazildi = ::write(boru[1], &sonuc, sizeof sonuc) == sizeof sonuc;
        ::_exit(yazildi ? 0 : 1);
    }
    ::close(boru[1]);
    long sonuc = -1;
    if (::read(boru[0], &sonuc, sizeof sonuc) != sizeof sonuc) sonuc = -1;
    ::close(boru[0]);
    int durum = 0;
    ::waitpid(pid, &durum, 0);
    return WIFEXITED(durum) && WEXITSTATUS(durum) == 0 ? sonuc : -1;
}

}  // namespace sakvel::olcum
