// The private mount namespace of this folder's test executable, its own main(), and the
// small file systems the tests mount in it.
#include "Sakvel/Ui/tests/doludisk/OzelAlan.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include <sched.h>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace sakvel::test {
namespace {

// Set by main(): "1" when this process runs in a private mount namespace of its own,
// otherwise "-" and why it does not.
constexpr const char* kAlanIsareti = "SAKVEL_OZEL_BAGLAMA_ALANI";

}  // namespace

std::optional<std::string> ozelAlanYok() {
    const char* alan = std::getenv(kAlanIsareti);
    if (alan != nullptr && std::string(alan) == "1") return std::nullopt;
    return std::string("no private mount namespace: ") + (alan ? alan + 1 : "not entered");
}

std::optional<std::string> tmpfsBagla(const std::filesystem::path& yer,
                                      const std::string& secenekler, bool saltOkunur) {
    std::error_code ec;
    std::filesystem::create_directories(yer, ec);
    const unsigned long bayrak = MS_NOSUID | MS_NODEV | (saltOkunur ? MS_RDONLY : 0);
    if (::mount("sakvel-test", yer.c_str(), "tmpfs", bayrak, secenekler.c_str()) != 0)
        return std::string("cannot mount a tmpfs: ") + std::strerror(errno);
    return std::nullopt;
}

std::optional<std::string> saltOkunurYap(const std::filesystem::path& yer) {
    if (::mount(nullptr, yer.c_str(), nullptr, MS_REMOUNT | MS_RDONLY | MS_NOSUID | MS_NODEV,
                nullptr) != 0)
        return std::string("cannot make the tmpfs read-only: ") + std::strerror(errno);
    return std::nullopt;
}

void ayir(const std::filesystem::path& yer) {
    ::umount2(yer.c_str(), MNT_DETACH);
}

std::uint64_t bosBayt(const std::filesystem::path& yer) {
    struct statvfs v {};
    if (::statvfs(yer.c_str(), &v) != 0) return 0;
    return static_cast<std::uint64_t>(v.f_bavail) * v.f_frsize;
}

bool doldur(const std::filesystem::path& dolgu, std::uint64_t kalan) {
    const std::uint64_t bos = bosBayt(dolgu.parent_path());
    if (bos <= kalan) return true;
    std::ofstream dosya(dolgu, std::ios::binary);
    const std::string parca(64 * 1024, '\0');
    for (std::uint64_t yazilan = 0; yazilan < bos - kalan;) {
        const std::uint64_t n = std::min<std::uint64_t>(parca.size(), bos - kalan - yazilan);
        dosya.write(parca.data(), static_cast<std::streamsize>(n));
        yazilan += n;
    }
    dosya.close();
    return dosya.good() && bosBayt(dolgu.parent_path()) <= kalan;
}

}  // namespace sakvel::test

// This executable's own main: it moves the process into a private mount namespace before
// any thread starts. unshare() moves only the calling thread, and libraries may start
// threads while loading, so the process enters the namespace and re-executes itself there:
// every thread of the new image lives in it. Where that is refused, the tests run outside
// and skip with the reason. (It replaces gtest's main, which is then not linked in.)
int main(int argc, char** argv) {
    using sakvel::test::kAlanIsareti;
    if (std::getenv(kAlanIsareti) == nullptr) {
        std::string neden;
        if (::unshare(CLONE_NEWNS) != 0) {
            neden = std::string("unshare(CLONE_NEWNS): ") + std::strerror(errno);
        } else if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
            neden = std::string("making / private: ") + std::strerror(errno);
        } else {
            ::setenv(kAlanIsareti, "1", 1);
            ::execv("/proc/self/exe", argv);
            neden = std::string("re-executing: ") + std::strerror(errno);
        }
        ::setenv(kAlanIsareti, ("-" + neden).c_str(), 1);
    }
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
