// libFuzzer target of the request parser: any bytes, no crash, and a complete request
// stays the same request whatever bytes follow it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "Sakvel/Services/Sunucu.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* veri, std::size_t boyut) {
    const QByteArray baytlar(reinterpret_cast<const char*>(veri), static_cast<qsizetype>(boyut));
    const auto istek = sakvel::Sunucu::coz(baytlar);
    if (istek) {
        const auto yine = sakvel::Sunucu::coz(baytlar + "\r\n\xff{");
        if (!yine || yine->yol != istek->yol || yine->govde != istek->govde) std::abort();
    }
    return 0;
}
