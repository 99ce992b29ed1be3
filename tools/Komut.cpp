// The developer tools' command line.

#include "tools/Komut.hpp"

#include <algorithm>
#include <charconv>
#include <cstdio>

namespace sakvel::araclar {

Komut::Komut(std::string ad, std::string kullanim, int argc, const char* const* argv,
             const std::vector<std::string>& degerli, const std::vector<std::string>& bayraklar)
    : ad_(std::move(ad)) {
    // Drops argv[0], the program name. std::min keeps argc of 0 from pointing past the array.
    const std::vector<std::string> argumanlar(argv + std::min(argc, 1), argv + argc);
    // The usage wins over everything else on the line, even over mistakes.
    for (const std::string& a : argumanlar) {
        // A "--help" after "--" is a positional argument, so this scan stops there just as the
        // parser below does.
        if (a == "--") break;
        if (a == "--help" || a == "-h") {
            std::fputs(kullanim.c_str(), stdout);
            sonuc_ = 0;
            return;
        }
    }
    auto bilinir = [](const std::vector<std::string>& liste, const std::string& a) {
        return std::find(liste.begin(), liste.end(), a) != liste.end();
    };
    bool secenekler = true;
    for (std::size_t i = 0; i < argumanlar.size(); ++i) {
        const std::string& a = argumanlar[i];
        if (secenekler && a == "--") {
            secenekler = false;
        } else if (!secenekler || a.size() < 2 || a[0] != '-') {
            konumlular_.push_back(a);
        } else if (bilinir(bayraklar, a)) {
            bayraklar_.insert(a);
        } else if (bilinir(degerli, a)) {
            if (i + 1 >= argumanlar.size()) {
                sonuc_ = kullanimHatasi(a + " needs a value");
                return;
            }
            if (degerler_.count(a) > 0) {
                sonuc_ = kullanimHatasi(a + " is given twice");
                return;
            }
            // The next argument is taken as the value even if it starts with '-', so "--out -x"
            // stores "-x".
            degerler_[a] = argumanlar[++i];
        } else {
            sonuc_ = kullanimHatasi("unknown option '" + a + "'");
            return;
        }
    }
}

std::optional<std::string> Komut::deger(const std::string& secenek) const {
    const auto it = degerler_.find(secenek);
    if (it == degerler_.end()) return std::nullopt;
    return it->second;
}

bool Komut::tamSayi(const std::string& secenek, std::int64_t enAz, std::int64_t enCok,
                    std::int64_t& hedef) {
    const auto metin = deger(secenek);
    // An absent option counts as success and leaves hedef unchanged, so the caller's default
    // stands.
    if (!metin) return true;
    std::int64_t n = 0;
    const char* son = metin->data() + metin->size();
    const auto [p, ec] = std::from_chars(metin->data(), son, n);
    // The p != son check rejects trailing text: for "0x10" from_chars reads only "0" and stops at
    // 'x', so the value is refused. Overflow also fails, since it sets ec to result_out_of_range.
    if (ec != std::errc() || p != son || metin->empty() || n < enAz || n > enCok) {
        hata_ = secenek + " takes a whole number from " + std::to_string(enAz) + " to " +
                std::to_string(enCok) + ", not '" + *metin + "'";
        return false;
    }
    hedef = n;
    return true;
}

int Komut::kullanimHatasi(const std::string& mesaj) const {
    std::fprintf(stderr, "%s: %s\nRun '%s --help' for its usage.\n", ad_.c_str(), mesaj.c_str(),
                 ad_.c_str());
    return 2;
}

int Komut::hataBildir(const std::string& mesaj) const {
    std::fprintf(stderr, "%s: %s\n", ad_.c_str(), mesaj.c_str());
    return 1;
}

}  // namespace sakvel::araclar
