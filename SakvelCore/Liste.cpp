// Liste: reads the photo list "liste.jsonl" (one JSON object per line) into `Kare`
// records. The whole file is read at once, checked as UTF-8, split at every line
// feed (empty lines ignored) and decoded line by line with one parser; the first
// line that does not decode fails the whole read.

#include "SakvelCore/Liste.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <chrono>
#include <string_view>
#include <system_error>
#include <thread>

#include <simdjson.h>

namespace sakvel {
namespace {

namespace fs = std::filesystem;
using simdjson::dom::element;
using simdjson::dom::element_type;

// Reports a file-level failure as std::filesystem::filesystem_error carrying the path and the
// errno as a generic-category code, so callers can compare it with std::errc values.
[[noreturn]] void dosyaHatasi(const fs::path& dosya, const char* ne, int kod) {
    throw fs::filesystem_error(ne, dosya, std::error_code(kod, std::generic_category()));
}

// The whole file, followed by SIMDJSON_PADDING zero bytes (the parser may read past
// the end of the last line).
simdjson::padded_string dosyayiOku(const fs::path& dosya) {
    // O_CLOEXEC keeps the descriptor out of child processes; a missing file fails here with its
    // errno (ENOENT).
    const int fd = ::open(dosya.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) dosyaHatasi(dosya, "cannot open the photo list", errno);
    // Closes the descriptor on every way out of this function, the throws below included.
    struct Kapat {
        int fd;
        ~Kapat() { ::close(fd); }
    } kapat{fd};

    struct stat bilgi {};
    if (::fstat(fd, &bilgi) != 0) dosyaHatasi(dosya, "cannot read the photo list", errno);
    // Opening a directory read-only can succeed, so it is turned away here with EISDIR.
    if (S_ISDIR(bilgi.st_mode)) dosyaHatasi(dosya, "cannot read the photo list", EISDIR);

    std::string metin;
    // st_size only sizes the reservation; reading goes on until read returns 0, so a file that
    // reports size 0 or grows meanwhile is still read to its end.
    metin.reserve(static_cast<std::size_t>(bilgi.st_size > 0 ? bilgi.st_size : 0));
    char parca[1 << 16];
    for (;;) {
        const ssize_t n = ::read(fd, parca, sizeof parca);
        if (n < 0) {
            // A read interrupted by a signal is retried, not reported.
            if (errno == EINTR) continue;
            dosyaHatasi(dosya, "cannot read the photo list", errno);
        }
        if (n == 0) break;
        metin.append(parca, static_cast<std::size_t>(n));
    }
    // The returned buffer holds the text followed by the padding bytes the parser needs.
    return simdjson::padded_string(metin);
}

// Only when the whole text fails is it scanned again line by line; the line number counts from 1
// with empty lines included, as ListeHatasi::satir does.
void utf8Denetle(const fs::path& dosya, std::string_view metin) {
    if (simdjson::validate_utf8(metin.data(), metin.size())) return;
    // Find the first bad line to name it; a UTF-8 sequence never spans a line feed.
    std::size_t bas = 0;
    std::size_t satir = 1;
    while (bas <= metin.size()) {
        std::size_t son = metin.find('\n', bas);
        if (son == std::string_view::npos) son = metin.size();
        if (!simdjson::validate_utf8(metin.data() + bas, son - bas)) break;
        bas = son + 1;
        ++satir;
    }
    throw fs::filesystem_error(
        "the photo list is not UTF-8 text (line " + std::to_string(satir) + ")", dosya,
        std::make_error_code(std::errc::illegal_byte_sequence));
}

// Wording for messages; INT64 and UINT64 both read as "a number", and the last return covers a
// value outside the listed kinds.
const char* tipAdi(element_type tip) {
    switch (tip) {
        case element_type::ARRAY:
            return "an array";
        case element_type::OBJECT:
            return "an object";
        case element_type::INT64:
        case element_type::UINT64:
            return "a number";
        case element_type::DOUBLE:
            return "a number written with a fraction or an exponent";
        case element_type::STRING:
            return "a string";
        case element_type::BOOL:
            return "true or false";
        case element_type::NULL_VALUE:
            return "null";
    }
    return "a value";
}

class Cozucu {
public:
    // Only the file name, not the full path, goes into line error messages.
    explicit Cozucu(const fs::path& dosya) : ad_(dosya.filename().string()) {}

    Kare coz(std::string_view satirMetni, std::size_t satir) {
        // Stored first so that every error thrown while decoding this line names it.
        satir_ = satir;
        element kok;
        // The buffer is padded (see dosyayiOku), so the parser may read past the line.
        if (const auto hata = parser_.parse(satirMetni.data(), satirMetni.size(), false).get(kok)) {
            at(ListeHatasi::Tur::bozukSatir, "",
               std::string("not valid JSON (") + simdjson::error_message(hata) + ")");
        }
        simdjson::dom::object nesne;
        // A line such as [1] parses but is not an object, giving "not a JSON object but an array".
        if (kok.get(nesne)) {
            at(ListeHatasi::Tur::bozukSatir, "",
               std::string("not a JSON object but ") + tipAdi(kok.type()));
        }
        // Members are read in this order and the first failure throws, so a line lacking both uuid
        // and yol reports uuid.
        Kare kare;
        kare.uuid = metin(nesne, "uuid");
        kare.yol = metin(nesne, "yol");
        kare.bicim = metin(nesne, "bicim");
        kare.sanal = mantiksal(nesne, "sanal");
        kare.asil_uuid = secimliMetin(nesne, "asil_uuid");
        kare.yerel = secimliTamsayi(nesne, "yerel");
        return kare;
    }

private:
    [[noreturn]] void at(ListeHatasi::Tur tur, const char* uye, const std::string& ne) const {
        std::string mesaj = ad_ + " line " + std::to_string(satir_) + ": ";
        if (*uye) mesaj += std::string("member \"") + uye + "\" ";
        throw ListeHatasi(tur, satir_, uye, mesaj + ne);
    }

    [[noreturn]] void tipHatasi(const char* uye, const char* beklenen, element deger) const {
        at(ListeHatasi::Tur::tipUyusmazligi, uye,
           std::string("has the wrong type: expected ") + beklenen + ", found " +
               tipAdi(deger.type()));
    }

    // An absent member is eksikUye; a present null reaches the caller's type check and becomes
    // tipUyusmazligi with "found null".
    element gerekli(simdjson::dom::object nesne, const char* uye) const {
        element deger;
        if (nesne.at_key(uye).get(deger)) {
            at(ListeHatasi::Tur::eksikUye, uye, "is missing");
        }
        return deger;
    }

    std::string metin(simdjson::dom::object nesne, const char* uye) const {
        const element deger = gerekli(nesne, uye);
        std::string_view s;
        if (deger.get(s)) tipHatasi(uye, "a string", deger);
        return std::string(s);
    }

    bool mantiksal(simdjson::dom::object nesne, const char* uye) const {
        const element deger = gerekli(nesne, uye);
        bool b = false;
        if (deger.get(b)) tipHatasi(uye, "true or false", deger);
        return b;
    }

    std::optional<std::string> secimliMetin(simdjson::dom::object nesne, const char* uye) const {
        element deger;
        // For optional members, absence and null both give nullopt; any other non-string type is
        // an error.
        if (nesne.at_key(uye).get(deger) || deger.is_null()) return std::nullopt;
        std::string_view s;
        if (deger.get(s)) tipHatasi(uye, "a string or null", deger);
        return std::string(s);
    }

    std::optional<std::int64_t> secimliTamsayi(simdjson::dom::object nesne, const char* uye) const {
        element deger;
        if (nesne.at_key(uye).get(deger) || deger.is_null()) return std::nullopt;
        // The parser stores an integer as UINT64 only when it is above the signed 64-bit range, so
        // it gets its own message.
        if (deger.type() == element_type::UINT64) {
            at(ListeHatasi::Tur::tipUyusmazligi, uye, "does not fit a 64-bit signed integer");
        }
        std::int64_t n = 0;
        if (deger.type() == element_type::INT64 && !deger.get(n)) return n;
        // A whole number written as 2.0 or 1e3 is still an integer; 2.5 is not.
        double d = 0;
        // Accepts whole doubles from -2^63 inclusive up to 2^63 exclusive, the range the cast can
        // hold: 1e3 gives 1000, while 2.5 or 1e19 fall through to the type error.
        if (deger.type() == element_type::DOUBLE && !deger.get(d) && std::trunc(d) == d &&
            d >= -0x1p63 && d < 0x1p63) {
            return static_cast<std::int64_t>(d);
        }
        // tipHatasi never returns, so this path needs no return value.
        tipHatasi(uye, "an integer or null", deger);
    }

    std::string ad_;
    std::size_t satir_ = 0;
    simdjson::dom::parser parser_;
};

// Reads, checks and decodes the whole list; every record, virtual copies included.
std::vector<Kare> hepsiniOku(const fs::path& dosya) {
    const simdjson::padded_string metin = dosyayiOku(dosya);
    // The view excludes the padding, so splitting and decoding see only the file's bytes.
    const std::string_view gorunum(metin.data(), metin.size());
    utf8Denetle(dosya, gorunum);

    Cozucu cozucu(dosya);
    std::vector<Kare> kareler;
    std::size_t bas = 0;
    std::size_t satir = 1;
    while (bas < gorunum.size()) {
        std::size_t son = gorunum.find('\n', bas);
        if (son == std::string_view::npos) son = gorunum.size();
        // Empty lines are skipped but still counted, so numbers in errors match the file; a final
        // line feed ends the loop with no extra record.
        if (son > bas) kareler.push_back(cozucu.coz(gorunum.substr(bas, son - bas), satir));
        bas = son + 1;
        ++satir;
    }
    return kareler;
}

}  // namespace

namespace Liste {

std::vector<Kare> oku(const std::filesystem::path& dosya) {
    // Up to 10 checks, 1 s apart; once the file is there, no more sleeping.
    for (int deneme = 0; deneme < 10; ++deneme) {
        // The error_code form never throws; an error is treated like an absent file and waited on.
        // After ten failed checks the read goes ahead anyway and open reports the missing file.
        std::error_code ec;
        if (fs::exists(dosya, ec)) break;
        std::this_thread::sleep_for(std::chrono::seconds(1));
    }
    std::vector<Kare> kareler = hepsiniOku(dosya);
    // Virtual copies are dropped only after the full decode, so a bad virtual-copy line still
    // fails the read.
    std::erase_if(kareler, [](const Kare& k) { return k.sanal; });
    return kareler;
}

std::unordered_map<std::int64_t, std::string> numaralar(const std::filesystem::path& dosya) {
    std::unordered_map<std::int64_t, std::string> harita;
    // The vector is a temporary, so its strings may be moved out.
    for (Kare& kare : hepsiniOku(dosya)) {
        if (!kare.yerel) continue;
        if (kare.sanal) {
            if (!kare.asil_uuid) continue;
            // insert_or_assign lets a later line with the same number replace an earlier one.
            harita.insert_or_assign(*kare.yerel, std::move(*kare.asil_uuid));
        } else {
            harita.insert_or_assign(*kare.yerel, std::move(kare.uuid));
        }
    }
    return harita;
}

}  // namespace Liste
}  // namespace sakvel
