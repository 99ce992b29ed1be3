// The text an error shows: the engine's and the file system's failures of a disk that
// refused in the application's words with the system's (or SQLite's) after them, naming
// the item; every other error as it is.
#include "Sakvel/State/HataMetni.hpp"

#include <gtest/gtest.h>

#include <QSettings>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <system_error>

#include "Platform/Model/Model.hpp"
#include "Sakvel/testing/TestOrtami.hpp"
#include "SakvelCore/Hata.hpp"

namespace sakvel {
namespace {

namespace fs = std::filesystem;

// The C library's message for an errno value, decoded from the local 8-bit encoding. The expected
// texts embed it after the translated words, so they match whatever message this machine's C
// library prints.
QString sistem(int kod) {
    return QString::fromLocal8Bit(std::strerror(kod));
}

// Each row is one error and its expected text in both languages. The "dil" setting written before
// each call picks the language that hataMetni answers in.
TEST(HataMetni, DiskHatalariUygulamaninSozleriyle) {
    // Run at both ends so that the "dil" value the loop writes does not carry over into other
    // tests.
    test::temizle();
    // The generic category makes the code a POSIX errno value, whose message is the strerror text
    // that `sistem` builds.
    const auto ec = [](int kod) { return std::error_code(kod, std::generic_category()); };
    struct Satir {
        const char* ne;
        // A factory rather than a stored exception_ptr, so that each language pass converts an
        // exception made just for it.
        std::function<std::exception_ptr()> hata;
        QString en, tr;
    };
    const Satir satirlar[] = {
        {"a store on a full disk",
         [] {
             // A store error keeps its own prefix. A recognised SQLite message after it becomes
             // the translated sentence, with the original message kept in parentheses.
             return std::make_exception_ptr(
                 Hata("Dizin", 1, "Dizin yazılamadı: database or disk is full"));
         },
         "Dizin yazılamadı: There is not enough free space on the disk (database or disk is "
         "full).",
         "Dizin yazılamadı: Diskte yeterli boş yer yok (database or disk is full)."},
        {"a store that cannot be written",
         [] {
             return std::make_exception_ptr(
                 Hata("Dizin", 1, "Dizin komut: attempt to write a readonly database"));
         },
         "Dizin komut: The disk operation could not be completed (attempt to write a readonly "
         "database).",
         "Dizin komut: Disk işlemi tamamlanamadı (attempt to write a readonly database)."},
        {"a store's error of another kind, unchanged",
         [] {
             // Only SQLite messages that are recognised get rewritten; this one passes through
             // whole, as the next row does for the application's own error even though its words
             // match a full disk.
             return std::make_exception_ptr(Hata("Dizin", 1, "Dizin komut: no such table: kare"));
         },
         "Dizin komut: no such table: kare", "Dizin komut: no such table: kare"},
        {"the application's own text, unchanged",
         [] { return std::make_exception_ptr(Hata("Sakvel", 3, "database or disk is full")); },
         "database or disk is full", "database or disk is full"},
        {"a missing photo list",
         [&] {
             // The item is named by its file name alone, in curly quotes, and not by the full
             // path.
             return std::make_exception_ptr(fs::filesystem_error("cannot open the photo list",
                                                                 "/k/A/liste.jsonl", ec(ENOENT)));
         },
         "\u201cliste.jsonl\u201d: The item could not be found (" + sistem(ENOENT) + ").",
         "\u201cliste.jsonl\u201d: Öğe bulunamadı (" + sistem(ENOENT) + ")."},
        {"a file-system error without an item",
         [&] { return std::make_exception_ptr(fs::filesystem_error("copy", ec(EROFS))); },
         "The disk is read-only (" + sistem(EROFS) + ").",
         "Disk salt okunur (" + sistem(EROFS) + ")."},
        {"a system error",
         [&] { return std::make_exception_ptr(std::system_error(ec(EACCES), "open")); },
         "Sakvel does not have permission for this item (" + sistem(EACCES) + ").",
         "Sakvel'in bu öğe için izni yok (" + sistem(EACCES) + ")."},
        {"a compiled model the disk refused",
         [] {
             // The model error is translated from its errno alone, and the path in its text is
             // dropped. The next row has no code and comes back unchanged.
             return std::make_exception_ptr(
                 platform::ModelError("cannot write /m/derlenmis/model.bin", ENOSPC));
         },
         "There is not enough free space on the disk (" + sistem(ENOSPC) + ").",
         "Diskte yeterli boş yer yok (" + sistem(ENOSPC) + ")."},
        {"a model that is damaged, unchanged",
         [] { return std::make_exception_ptr(platform::ModelError("goruntu: truncated")); },
         "goruntu: truncated", "goruntu: truncated"},
        {"anything else, unchanged",
         [] { return std::make_exception_ptr(std::runtime_error("Read-only file system")); },
         "Read-only file system", "Read-only file system"},
    };
    for (const Satir& s : satirlar) {
        SCOPED_TRACE(s.ne);
        for (const char* dil : {"en", "tr"}) {
            // The language is read from the settings on each call, so switching it between the two
            // passes is enough.
            QSettings().setValue(QStringLiteral("dil"), QString::fromLatin1(dil));
            // Compared as std::string so that a mismatch prints readable text.
            EXPECT_EQ(hataMetni(s.hata()).toStdString(),
                      (std::string(dil) == "en" ? s.en : s.tr).toStdString())
                << dil;
        }
    }
    test::temizle();
}

}  // namespace
}  // namespace sakvel
