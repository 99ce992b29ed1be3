#pragma once
// The text an error shows the user, in the application's words wherever a disk refused:
// - the application's and the engine's errors (`Hata`): their description; a store's
//   error that ends in SQLite's words of a full, read-only or unreadable disk has those
//   said as a file-system failure;
// - a file-system failure (std::filesystem::filesystem_error, a std::system_error of a
//   system error number, a compiled model the disk refused): what happened in the
//   interface language with the system's description after it (`DosyaHatasi`), naming
//   the item when the error names one;
// - every other error: its message (the platform's and the tokenizer's pass unchanged).

#include <QString>
#include <exception>

namespace sakvel {

QString hataMetni(const std::exception_ptr& hata);

}  // namespace sakvel
