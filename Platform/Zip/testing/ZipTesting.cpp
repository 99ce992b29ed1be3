// Archives written entry by entry for tests.

#include "Platform/Zip/testing/ZipTesting.hpp"

#include <archive.h>
#include <archive_entry.h>

#include <stdexcept>

namespace platform::testing {

// Entries are written with no name or target checks, so tests can build archives that lead outside
// the folder. The writer handle is freed by hand on every exit path. Only files get a size;
// folders are switched to 0755.
void writeRawZip(const std::filesystem::path& path, const std::vector<RawEntry>& entries) {
    archive* a = archive_write_new();
    archive_write_set_format_zip(a);
    if (archive_write_open_filename(a, path.c_str()) != ARCHIVE_OK) {
        archive_write_free(a);
        throw std::runtime_error("cannot write " + path.string());
    }
    for (const auto& raw : entries) {
        archive_entry* e = archive_entry_new();
        archive_entry_set_pathname(e, raw.name.c_str());
        archive_entry_set_perm(e, 0644);
        switch (raw.kind) {
            case RawEntry::Kind::file:
                archive_entry_set_filetype(e, AE_IFREG);
                archive_entry_set_size(e, static_cast<la_int64_t>(raw.data.size()));
                break;
            case RawEntry::Kind::folder:
                archive_entry_set_filetype(e, AE_IFDIR);
                archive_entry_set_perm(e, 0755);
                break;
            case RawEntry::Kind::symlink:
                archive_entry_set_filetype(e, AE_IFLNK);
                archive_entry_set_symlink(e, raw.link.c_str());
                break;
        }
        // The && skips the data write when the header fails. Empty data writes nothing, and a
        // short write counts as a failure too.
        const bool ok =
            archive_write_header(a, e) == ARCHIVE_OK &&
            (raw.data.empty() || archive_write_data(a, raw.data.data(), raw.data.size()) ==
                                     static_cast<la_ssize_t>(raw.data.size()));
        // The entry is freed before the check, so it is released on success and failure alike.
        archive_entry_free(e);
        if (!ok) {
            const std::string text = archive_error_string(a) ? archive_error_string(a) : "";
            archive_write_free(a);
            throw std::runtime_error(raw.name + ": " + text);
        }
    }
    archive_write_close(a);
    archive_write_free(a);
}

}  // namespace platform::testing
