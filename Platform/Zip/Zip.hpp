#pragma once
// Zip archives through libarchive: writing a list of entries, listing an archive, and
// unpacking one into a folder without ever writing outside it.
//
// Unpacking takes only regular files, folders and links whose target stays inside the
// folder; an absolute name, a name with "..", a link leading out, a device, a FIFO or a
// socket entry, and a damaged or truncated archive all stop it with a ZipError, and so does
// a file system that refuses a write (read-only, full, ...), whose error number the
// ZipError then carries. Entries already written before the fault stay in the folder;
// nothing is written anywhere else.

#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace platform::zip {

class ZipError : public std::runtime_error {
public:
    explicit ZipError(const std::string& what, int systemError = 0)
        : std::runtime_error(what), systemError_(systemError) {}
    // The system error number (errno) when the file system refused a step; 0 when the
    // archive itself is at fault.
    int systemError() const noexcept { return systemError_; }

private:
    int systemError_;
};

// One entry to write: a folder when `source` is empty, else the file `source`, stored as
// is when `store` is set and deflated otherwise.
struct Entry {
    std::string name;  // inside the archive, "/"-separated, without a leading "/"
    std::filesystem::path source;
    bool store = false;
};

// Writes the entries in order to a temporary name beside `archive`, then renames it into
// place; a failure removes the temporary file and leaves `archive` as it was. Returns the
// archive's size.
std::uintmax_t write(const std::vector<Entry>& entries, const std::filesystem::path& archive);

// The entry names in archive order.
std::vector<std::string> list(const std::filesystem::path& archive);

// Whether unpacking checks each entry's CRC-32. A caller that has verified the whole
// archive already (by its SHA-256, say) may skip that second, weaker check.
enum class Crc { check, skipVerifiedArchive };

// Unpacks `archive` into `folder` (created when missing); see the top of this file.
void extract(const std::filesystem::path& archive, const std::filesystem::path& folder,
             Crc crc = Crc::check);

}  // namespace platform::zip
