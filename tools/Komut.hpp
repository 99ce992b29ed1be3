#pragma once
// The command line of the developer tools: "--help" (or "-h") anywhere prints the usage
// to standard output and ends with 0; an unknown option, an option without its value or
// an option given twice is refused with a message naming it on standard error and the
// exit status 2, before the tool writes anything. "--" ends the options, so a name that
// starts with "-" can still be given.

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace sakvel::araclar {

class Komut {
public:
    // `degerli`: options followed by a value; `bayraklar`: options standing alone.
    Komut(std::string ad, std::string kullanim, int argc, const char* const* argv,
          const std::vector<std::string>& degerli, const std::vector<std::string>& bayraklar);

    // The exit status when the tool is done already: 0 after the usage, 2 after a refused
    // line; nothing when it goes on.
    std::optional<int> sonuc() const { return sonuc_; }

    const std::vector<std::string>& konumlular() const { return konumlular_; }
    bool bayrak(const std::string& secenek) const { return bayraklar_.count(secenek) > 0; }
    std::optional<std::string> deger(const std::string& secenek) const;
    // The option's value as a whole number in [enAz, enCok] stored in `hedef` (left as it
    // is when the option is absent); false with `hata()` set when it is not one.
    bool tamSayi(const std::string& secenek, std::int64_t enAz, std::int64_t enCok,
                 std::int64_t& hedef);
    const std::string& hata() const { return hata_; }

    // Prints "<tool>: <message>" and the hint to the usage on standard error; returns 2.
    int kullanimHatasi(const std::string& mesaj) const;
    // Prints "<tool>: <message>" on standard error; returns 1.
    int hataBildir(const std::string& mesaj) const;

private:
    std::string ad_;
    std::optional<int> sonuc_;
    std::vector<std::string> konumlular_;
    std::set<std::string> bayraklar_;
    std::map<std::string, std::string> degerler_;
    std::string hata_;
};

}  // namespace sakvel::araclar
