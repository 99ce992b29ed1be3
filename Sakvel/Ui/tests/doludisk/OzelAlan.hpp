#pragma once
// The tests of this folder change mounts: each runs in a private mount namespace of this
// process alone, which the executable's own main() (OzelAlan.cpp) enters before any
// thread starts, so a file system a test mounts never reaches the machine and goes away
// with the process. Where the machine does not allow one, the tests skip with the reason.

#include <filesystem>
#include <optional>
#include <string>

namespace sakvel::test {

// Nothing when this process runs in a private mount namespace of its own; otherwise why
// it does not.
std::optional<std::string> ozelAlanYok();

// Mounts a tmpfs at `yer` (made when missing) with the mount options `secenekler`
// ("size=16m", ...), read-only when `saltOkunur`; nothing on success, else why not.
std::optional<std::string> tmpfsBagla(const std::filesystem::path& yer,
                                      const std::string& secenekler, bool saltOkunur = false);
// Makes a mounted tmpfs read-only from now on, keeping what it holds; else why not.
std::optional<std::string> saltOkunurYap(const std::filesystem::path& yer);
// Unmounts what is mounted at `yer` (lazily, so nothing still open blocks it).
void ayir(const std::filesystem::path& yer);

// Free bytes of the file system that holds `yer`.
std::uint64_t bosBayt(const std::filesystem::path& yer);
// Fills the file system that holds `yer` with the file `dolgu` until at most `kalan`
// bytes are free; false when the filler did not fit.
bool doldur(const std::filesystem::path& dolgu, std::uint64_t kalan);

}  // namespace sakvel::test
