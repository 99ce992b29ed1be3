#pragma once
// A store file held as another program holds it while it recovers the write-ahead log
// that a killed process left: the first connection to open the file after the kill
// rebuilds the log's shared index under the write, checkpoint and recovery locks, and
// any connection opening the store meanwhile finds the recovery under way
// (SQLITE_BUSY_RECOVERY). Here that moment lasts until `birak()`, so a test meets it on
// purpose instead of by chance.
//
// A child process holds the locks (SQLite's unix locks are per process: a lock of this
// process would not stand in another connection's way), at the unix VFS's offsets: on the
// log's index file ("<store>-shm") 120 + lock number (write 0, checkpoint 1, recovery 2)
// and the dead-man switch at 128, held shared; on the store file the shared range from
// 0x40000002 (510 bytes), as every open connection holds it (so no connection of this
// process takes itself for the last one and checkpoints while it closes).
// The index is zeroed first, as the recovering connection found it; a store without a
// log (closed cleanly) is given an empty one, as a kill right after it was made leaves.

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

namespace sakvel::test {

class KurtarmaKilidi {
public:
    explicit KurtarmaKilidi(const std::filesystem::path& dizin) {
        const std::string yol = dizin.string();
        const std::string log = dizin.string() + "-wal";
        const std::string paylasim = dizin.string() + "-shm";
        if (!std::filesystem::exists(log)) std::ofstream(log, std::ios::binary).close();
        {
            std::ofstream sifir(paylasim, std::ios::binary | std::ios::trunc);
            const std::string bos(32768, '\0');
            sifir.write(bos.data(), static_cast<std::streamsize>(bos.size()));
        }
        int hazir[2];
        int son[2];
        if (::pipe(hazir) != 0 || ::pipe(son) != 0) throw std::runtime_error("pipe");
        cocuk_ = ::fork();
        if (cocuk_ < 0) throw std::runtime_error("fork");
        if (cocuk_ == 0) {
            // Only async-signal-safe calls in the child of a threaded process.
            ::close(hazir[0]);
            ::close(son[1]);
            const int dosya = ::open(yol.c_str(), O_RDWR);
            const int fd = ::open(paylasim.c_str(), O_RDWR);
            const char tuttu = dosya >= 0 && kilitle(dosya, F_RDLCK, 0x40000002, 510) &&
                                       fd >= 0 && kilitle(fd, F_RDLCK, 128, 1) &&
                                       kilitle(fd, F_WRLCK, 120, 3)
                                   ? 1
                                   : 0;
            if (::write(hazir[1], &tuttu, 1) != 1) ::_exit(2);
            // Until released, or until the test process is gone.
            char c = 0;
            while (::read(son[0], &c, 1) < 0) {
            }
            ::_exit(0);
        }
        ::close(hazir[1]);
        ::close(son[0]);
        birakma_ = son[1];
        char tamam = 0;
        const bool okundu = ::read(hazir[0], &tamam, 1) == 1;
        ::close(hazir[0]);
        if (!okundu || !tamam) {
            birak();
            throw std::runtime_error("the recovery locks of " + paylasim + " could not be taken");
        }
    }
    ~KurtarmaKilidi() { birak(); }
    KurtarmaKilidi(const KurtarmaKilidi&) = delete;
    KurtarmaKilidi& operator=(const KurtarmaKilidi&) = delete;

    // The recovery ends: the locks go with the child.
    void birak() {
        if (cocuk_ <= 0) return;
        ::close(birakma_);
        int durum = 0;
        ::waitpid(cocuk_, &durum, 0);
        cocuk_ = -1;
    }

private:
    static bool kilitle(int fd, short tur, off_t bas, off_t uzunluk) {
        struct flock k {};
        k.l_type = tur;
        k.l_whence = SEEK_SET;
        k.l_start = bas;
        k.l_len = uzunluk;
        return ::fcntl(fd, F_SETLK, &k) == 0;
    }

    pid_t cocuk_ = -1;
    int birakma_ = -1;
};

}  // namespace sakvel::test
