// Zip archives through libarchive.

#include "Platform/Zip/Zip.hpp"

#include <archive.h>
#include <archive_entry.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <fstream>
#include <memory>

namespace platform::zip {

namespace fs = std::filesystem;

namespace {

// Block size of 2^20 bytes. It is the read block of each archive reader and the copy buffer in
// writeData, so a file of 3 MiB + 17 bytes is copied in four reads, the last one holding 17 bytes.
constexpr std::size_t kBlock = std::size_t{1} << 20;

// Deleters for the unique_ptr handles below, so each libarchive object is freed even when fail()
// throws halfway through a step.
struct ReadFree {
    void operator()(archive* a) const { archive_read_free(a); }
};
struct WriteFree {
    void operator()(archive* a) const { archive_write_free(a); }
};
struct EntryFree {
    void operator()(archive_entry* e) const { archive_entry_free(e); }
};
using Reader = std::unique_ptr<archive, ReadFree>;
using Writer = std::unique_ptr<archive, WriteFree>;
using EntryPtr = std::unique_ptr<archive_entry, EntryFree>;

// Reports a reader or writer failure as the archive's fault, with systemError left at 0. The text
// is the caller's label plus libarchive's last error, or "archive error" when there is none or a
// is null.
[[noreturn]] void fail(archive* a, const std::string& what) {
    const char* text = a ? archive_error_string(a) : nullptr;
    throw ZipError(what + ": " + (text ? text : "archive error"));
}

// A failure of the writer to disk: the file system's error number goes with it. libarchive's
// own codes are left out: -1 for its refusals and EILSEQ for a bad entry, which are the
// archive's fault.
[[noreturn]] void failOnDisk(archive* a, const std::string& what) {
    const char* text = archive_error_string(a);
    const int code = archive_errno(a);
    // Only a positive errno other than EILSEQ is kept; for example ENOSPC from a full disk passes
    // through, while 0 and negative codes become 0.
    throw ZipError(what + ": " + (text ? text : "archive error"),
                   code > 0 && code != EILSEQ ? code : 0);
}

// Opens a reader that accepts only the zip format. With Crc::skipVerifiedArchive it is told to
// ignore CRC-32 mismatches, and a refused option throws rather than silently keeping the check.
Reader openReader(const fs::path& path, Crc crc = Crc::check) {
    Reader a(archive_read_new());
    archive_read_support_format_zip(a.get());
    if (crc == Crc::skipVerifiedArchive &&
        archive_read_set_options(a.get(), "zip:ignorecrc32") != ARCHIVE_OK)
        fail(a.get(), path.string());
    if (archive_read_open_filename(a.get(), path.c_str(), kBlock) != ARCHIVE_OK)
        fail(a.get(), path.string());
    return a;
}

// An empty source marks a folder, whose name gets a trailing "/" (so "paket" is listed as
// "paket/"). The compression choice is set on the writer before each file's header, so it applies
// to that entry; folders leave the setting unchanged.
void writeHeader(archive* a, const Entry& entry) {
    EntryPtr e(archive_entry_new());
    const bool folder = entry.source.empty();
    std::string name = entry.name;
    if (folder && !name.ends_with('/')) name += '/';
    archive_entry_set_pathname(e.get(), name.c_str());
    archive_entry_set_filetype(e.get(), folder ? AE_IFDIR : AE_IFREG);
    archive_entry_set_perm(e.get(), folder ? 0755 : 0644);
    archive_entry_set_mtime(e.get(), std::time(nullptr), 0);
    if (!folder) {
        std::error_code ec;
        // The size goes into the header before any data is written. A missing source throws here,
        // before this entry's header is written.
        const auto size = fs::file_size(entry.source, ec);
        if (ec) throw ZipError(entry.source.string() + ": " + ec.message());
        archive_entry_set_size(e.get(), static_cast<la_int64_t>(size));
        if (entry.store)
            archive_write_zip_set_compression_store(a);
        else
            archive_write_zip_set_compression_deflate(a);
    }
    if (archive_write_header(a, e.get()) != ARCHIVE_OK) fail(a, entry.name);
}

// Copies the source in kBlock chunks. gcount() catches the short last read, and a short archive
// write fails. After the loop, only bad() counts as a read error, because the expected end of file
// sets eof and fail.
void writeData(archive* a, const Entry& entry) {
    std::ifstream in(entry.source, std::ios::binary);
    if (!in) throw ZipError("cannot read " + entry.source.string());
    std::vector<char> buffer(kBlock);
    while (in) {
        in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
        const auto n = in.gcount();
        if (n > 0 && archive_write_data(a, buffer.data(), static_cast<std::size_t>(n)) != n)
            fail(a, entry.name);
    }
    if (in.bad()) throw ZipError("cannot read " + entry.source.string());
}

// A name that stays inside the folder: relative, not empty, no ".." part.
bool staysInside(const fs::path& name) {
    // Callers pass a lexically_normal path, so only leading ".." parts remain; for example
    // "a/../../kacak.txt" becomes "../kacak.txt" and is refused here.
    if (name.empty() || name.is_absolute() || name.has_root_name()) return false;
    for (const auto& part : name)
        if (part == "..") return false;
    return true;
}

// Whether a link at `name` whose target is `target` resolves inside the folder.
bool linkStaysInside(const fs::path& name, const std::string& target) {
    if (target.empty()) return false;
    const fs::path t(target);
    if (t.is_absolute()) return false;
    // The target is resolved from the link's own folder. For link "a/c" → "../a/veri.txt",
    // "a/../a/veri.txt" normalizes to "a/veri.txt" and is kept; for link "disari" → "..", the
    // result is ".." and is refused.
    const fs::path resolved = (name.parent_path() / t).lexically_normal();
    return resolved.empty() || (*resolved.begin() != ".." && !resolved.is_absolute());
}

}  // namespace

// The pid suffix keeps two processes that write the same archive on different temporaries. The
// Writer lives inside the try, so it is freed before the temporary is removed or renamed.
std::uintmax_t write(const std::vector<Entry>& entries, const fs::path& archivePath) {
    const fs::path temporary = archivePath.string() + ".yaziliyor-" + std::to_string(::getpid());
    try {
        Writer a(archive_write_new());
        archive_write_set_format_zip(a.get());
        if (archive_write_open_filename(a.get(), temporary.c_str()) != ARCHIVE_OK)
            fail(a.get(), temporary.string());
        for (const auto& entry : entries) {
            writeHeader(a.get(), entry);
            if (!entry.source.empty()) writeData(a.get(), entry);
        }
        // The close writes the end of the zip. Its failure must throw here, so a partly written
        // file is never renamed into place.
        if (archive_write_close(a.get()) != ARCHIVE_OK) fail(a.get(), temporary.string());
    } catch (...) {
        std::error_code ignored;
        fs::remove(temporary, ignored);
        throw;
    }
    std::error_code ec;
    // The temporary sits beside the target, so the rename replaces an existing archive in one
    // step.
    fs::rename(temporary, archivePath, ec);
    if (ec) {
        fs::remove(temporary, ec);
        throw ZipError(archivePath.string() + ": " + ec.message());
    }
    return fs::file_size(archivePath);
}

// Headers that come with ARCHIVE_WARN are still listed, and a missing pathname lists as "". The
// loop stops on any other result, and only EOF counts as success, so a truncated archive throws
// instead of returning part of a list.
std::vector<std::string> list(const fs::path& archivePath) {
    Reader a = openReader(archivePath);
    std::vector<std::string> names;
    archive_entry* e = nullptr;
    int r;
    while ((r = archive_read_next_header(a.get(), &e)) == ARCHIVE_OK || r == ARCHIVE_WARN) {
        const char* name = archive_entry_pathname(e);
        names.emplace_back(name ? name : "");
        if (archive_read_data_skip(a.get()) != ARCHIVE_OK) fail(a.get(), archivePath.string());
    }
    if (r != ARCHIVE_EOF) fail(a.get(), archivePath.string());
    return names;
}

void extract(const fs::path& archivePath, const fs::path& folder, Crc crc) {
    Reader in = openReader(archivePath, crc);
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec) throw ZipError(folder.string() + ": " + ec.message(), ec.value());
    // The folder's own path has no link in it, so the secure checks below look only at
    // what the archive itself creates.
    const fs::path root = fs::canonical(folder, ec);
    if (ec) throw ZipError(folder.string() + ": " + ec.message(), ec.value());

    // libarchive itself also refuses paths through existing symlinks and paths with "..", on top
    // of the checks below.
    Writer out(archive_write_disk_new());
    archive_write_disk_set_options(
        out.get(), ARCHIVE_EXTRACT_SECURE_SYMLINKS | ARCHIVE_EXTRACT_SECURE_NODOTDOT);

    archive_entry* e = nullptr;
    for (;;) {
        const int r = archive_read_next_header(in.get(), &e);
        if (r == ARCHIVE_EOF) break;
        if (r != ARCHIVE_OK && r != ARCHIVE_WARN) fail(in.get(), archivePath.string());

        const char* rawName = archive_entry_pathname(e);
        const std::string nameText = rawName ? rawName : "";
        const fs::path name = fs::path(nameText).lexically_normal();
        // Normalizing first turns "a/.." into ".", which is refused as well, since it names the
        // folder itself.
        if (!staysInside(name) || name == ".")
            throw ZipError("the entry \"" + nameText + "\" lies outside the folder");

        const auto type = archive_entry_filetype(e);
        const char* hardlink = archive_entry_hardlink(e);
        if (hardlink != nullptr) {
            const fs::path target = fs::path(hardlink).lexically_normal();
            if (!staysInside(target))
                throw ZipError("the link \"" + nameText + "\" leads outside the folder");
            // The hard-link target is made absolute under root, like the entry's own name below,
            // so both resolve inside the folder whatever the working directory is.
            archive_entry_set_hardlink(e, (root / target).c_str());
        } else if (type == AE_IFLNK) {
            const char* target = archive_entry_symlink(e);
            // A symlink's target is kept relative, exactly as stored; only where it resolves is
            // checked.
            if (!linkStaysInside(name, target ? target : ""))
                throw ZipError("the link \"" + nameText + "\" leads outside the folder");
        } else if (type != AE_IFREG && type != AE_IFDIR) {
            throw ZipError("the entry \"" + nameText + "\" is not a file, a folder or a link");
        }
        // Every entry is written by absolute path under the canonical root, never relative to the
        // working directory.
        archive_entry_set_pathname(e, (root / name).c_str());

        if (archive_write_header(out.get(), e) != ARCHIVE_OK) failOnDisk(out.get(), nameText);
        // Only regular files that are not hard links carry data. A read error (a bad CRC,
        // truncation or damaged deflate data) goes through fail() with systemError 0, and a write
        // error carries the errno.
        if (type == AE_IFREG && hardlink == nullptr) {
            for (;;) {
                const void* block = nullptr;
                std::size_t size = 0;
                la_int64_t offset = 0;
                const int d = archive_read_data_block(in.get(), &block, &size, &offset);
                if (d == ARCHIVE_EOF) break;
                if (d != ARCHIVE_OK) fail(in.get(), nameText);
                if (archive_write_data_block(out.get(), block, size, offset) != ARCHIVE_OK)
                    failOnDisk(out.get(), nameText);
            }
        }
        // Each entry is finished before the next header is read; a refusal here reports the file
        // system's error like the other disk steps.
        if (archive_write_finish_entry(out.get()) != ARCHIVE_OK) failOnDisk(out.get(), nameText);
    }
    if (archive_write_close(out.get()) != ARCHIVE_OK) failOnDisk(out.get(), folder.string());
}

}  // namespace platform::zip
