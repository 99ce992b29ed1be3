// Image loading for the encoder: a photo file to an upright picture of at most 1024
// pixels, and a picture to the encoder's [1, 3, n, n] half-precision input.

#include "SakvelCore/Goruntu.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "Platform/Float16.hpp"
#include "Platform/Image/BitmapContext.hpp"
#include "Platform/Image/ImageWorkers.hpp"

namespace sakvel::Goruntu {

namespace {

constexpr int kEnUzunKenar = 1024;
constexpr int kEnKisaOnizleme = 499;  // a stored preview must be larger than this

// Something (file, folder, ...) exists at the path; links are followed.
bool varMi(const std::string& yol) {
    struct stat st {};
    return ::stat(yol.c_str(), &st) == 0;
}

// Which error a missing file gives: a path on an unmounted volume waits for its disk.
GoruntuHatasi eksikDosyaHatasi(const std::string& yol) {
    static const std::string kBirimler = "/Volumes/";
    if (yol.starts_with(kBirimler)) {
        std::vector<std::string> parcalar;
        std::size_t bas = 0;
        while (bas <= yol.size()) {
            std::size_t son = yol.find('/', bas);
            if (son == std::string::npos) son = yol.size();
            if (son > bas) parcalar.push_back(yol.substr(bas, son - bas));
            bas = son + 1;
        }
        if (parcalar.size() >= 2 && !varMi(kBirimler + parcalar[1]))
            return GoruntuHatasi::diskYok(parcalar[1]);
    }
    return GoruntuHatasi::dosyaYok();
}

// byte / 127.5 - 1 in single precision, rounded to half, for every byte value.
const std::array<std::uint16_t, 256>& yarimTablosu() {
    static const std::array<std::uint16_t, 256> tablo = [] {
        std::array<std::uint16_t, 256> t{};
        for (int b = 0; b < 256; ++b)
            t[b] = platform::halfBits(static_cast<float>(b) / 127.5f - 1.0f);
        return t;
    }();
    return tablo;
}

}  // namespace

platform::Image ac(const std::string& yol) {
    if (!varMi(yol)) throw eksikDosyaHatasi(yol);

    // Decoded in a worker process: a file that crashes or hangs a decoder gives no
    // picture, like any other unreadable file.
    std::optional<platform::Image> goruntu = platform::imageWorkers()->decode(
        {.path = yol, .maxPixelSize = kEnUzunKenar, .minStoredShorterSide = kEnKisaOnizleme});
    if (!goruntu) throw GoruntuHatasi::okunamadi();
    return std::move(*goruntu);
}

platform::MultiArray girdi(const platform::Image& goruntu, int boyut) {
    std::optional<platform::Image> bitmap = platform::drawStretched(goruntu, boyut, boyut);
    if (!bitmap || bitmap->channels != 3) throw GoruntuHatasi::okunamadi();

    const std::int64_t n = boyut;
    platform::MultiArray tensor({1, 3, n, n}, platform::ElementType::Float16);
    const std::size_t alan = static_cast<std::size_t>(n * n);
    std::span<std::uint16_t> degerler = tensor.values<std::uint16_t>();
    const auto& tablo = yarimTablosu();
    const std::uint8_t* piksel = bitmap->pixels.data();
    for (std::size_t p = 0; p < alan; ++p, piksel += 3) {
        degerler[p] = tablo[piksel[0]];
        degerler[alan + p] = tablo[piksel[1]];
        degerler[2 * alan + p] = tablo[piksel[2]];
    }
    return tensor;
}

}  // namespace sakvel::Goruntu
