/*
 * Turns a caught exception into the text shown to the user. `hataMetni` rethrows the pointer, and
 * the first matching catch wins: `Hata`, then model errors, then `filesystem_error` ahead of its
 * base `system_error`, then `std::exception`, then anything else. A store error from the "Dizin"
 * area goes through `dizinHatasi`. That function matches the message's ending against SQLite's
 * text for four disk-related result codes and swaps that text for the `DosyaHatasi` wording,
 * keeping the prefix.
 */
#include "Sakvel/State/HataMetni.hpp"

#include <sqlite3.h>

#include <filesystem>
#include <system_error>

#include "Platform/Model/Model.hpp"
#include "Sakvel/Services/DosyaHatasi.hpp"
#include "SakvelCore/Hata.hpp"

namespace sakvel {
namespace {

// A store's error ends in SQLite's words after "Dizin <what>: "; those of a disk that
// refused are said in the application's words, SQLite's after them in brackets.
QString dizinHatasi(const std::string& aciklama) {
    const struct {
        int kod;
        DosyaHatasi::Tur tur;
    } diskHatalari[] = {
        {SQLITE_FULL, DosyaHatasi::Tur::yerYok},
        {SQLITE_READONLY, DosyaHatasi::Tur::genel},
        {SQLITE_IOERR, DosyaHatasi::Tur::genel},
        {SQLITE_CANTOPEN, DosyaHatasi::Tur::genel},
    };
    // Matching is on the message's ending text and not on a result code, so only these four
    // primary codes are recognised; the first row whose text matches wins.
    for (const auto& h : diskHatalari) {
        const std::string sqlite = std::string(": ") + sqlite3_errstr(h.kod);
        if (aciklama.ends_with(sqlite)) {
            // The kept prefix includes the ": " separator: for a 30-character message whose error
            // text is 20 characters long, `sqlite` is 22 characters and the first 30 - 22 + 2 = 8
            // characters are kept.
            const std::string onEk = aciklama.substr(0, aciklama.size() - sqlite.size() + 2);
            return QString::fromStdString(onEk) +
                   DosyaHatasi::metin(h.tur, QString::fromUtf8(sqlite3_errstr(h.kod)));
        }
    }
    return QString::fromStdString(aciklama);
}

}  // namespace

QString hataMetni(const std::exception_ptr& hata) {
    try {
        std::rethrow_exception(hata);
    } catch (const Hata& h) {
        if (h.alan() == "Dizin") return dizinHatasi(h.aciklama());
        return QString::fromStdString(h.aciklama());
    } catch (const platform::ModelError& e) {
        // A compiled model the disk would not take.
        if (e.systemError() != 0) return DosyaHatasi::metin(e.systemError());
        return QString::fromUtf8(e.what());
    } catch (const std::filesystem::filesystem_error& e) {
        if (e.path1().has_filename())
            return QString::fromStdString(DosyaHatasi::hata(e.path1(), e.code()).aciklama());
        return DosyaHatasi::metin(e.code());
    } catch (const std::system_error& e) {
        const auto& tur = e.code().category();
        // Only these two categories carry operating-system error numbers; errors of any other
        // category keep their own `what()`.
        if (tur == std::generic_category() || tur == std::system_category())
            return DosyaHatasi::metin(e.code());
        return QString::fromUtf8(e.what());
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("?");
    }
}

}  // namespace sakvel
