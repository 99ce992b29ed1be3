#pragma once
// Why a photo could not be turned into model input. The texts are stored in the
// vector store as the reasons of failed and waiting photos, and the unreadable-photos
// sheet and the diagnostic report match them: they must never change.

#include <exception>
#include <string>

namespace sakvel {

class GoruntuHatasi : public std::exception {
public:
    enum class Tur { diskYok, dosyaYok, okunamadi };

    // The volume the photo lives on is not mounted; `disk` is its name.
    static GoruntuHatasi diskYok(std::string disk);
    // No file at the path.
    static GoruntuHatasi dosyaYok();
    // The file cannot be read or is not an image this system decodes.
    static GoruntuHatasi okunamadi();

    Tur tur() const noexcept { return tur_; }
    // The disk name of diskYok; empty for the other cases.
    const std::string& disk() const noexcept { return disk_; }
    // "Disk bağlı değil: <disk>", "Dosya bulunamadı" or
    // "Dosya okunamadı ya da biçim desteklenmiyor" (Turkish in every interface language).
    const std::string& description() const noexcept { return description_; }
    const char* what() const noexcept override { return description_.c_str(); }

    friend bool operator==(const GoruntuHatasi& a, const GoruntuHatasi& b) noexcept {
        return a.tur_ == b.tur_ && a.disk_ == b.disk_;
    }

private:
    GoruntuHatasi(Tur tur, std::string disk);

    Tur tur_;
    std::string disk_;
    std::string description_;
};

}  // namespace sakvel
