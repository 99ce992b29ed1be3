#pragma once
// The error object of the engine and the application: a domain ("Dizin", "Arama",
// "Sakvel"), a code and the text shown to the user.

#include <exception>
#include <string>

namespace sakvel {

class Hata : public std::exception {
public:
    Hata(std::string alan, int kod, std::string aciklama)
        : alan_(std::move(alan)), kod_(kod), aciklama_(std::move(aciklama)) {}

    const std::string& alan() const noexcept { return alan_; }
    int kod() const noexcept { return kod_; }
    // The localized description.
    const std::string& aciklama() const noexcept { return aciklama_; }
    const char* what() const noexcept override { return aciklama_.c_str(); }

private:
    std::string alan_;
    int kod_;
    std::string aciklama_;
};

}  // namespace sakvel
