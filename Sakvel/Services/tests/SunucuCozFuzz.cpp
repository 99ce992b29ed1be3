// libFuzzer target of the request parser: any bytes, no crash, a complete request stays
// the same request whatever bytes follow it, and a connection's reader fed the bytes in
// two pieces (cut where the first byte says) comes to the same request, whether it parses
// the head itself or leaves it to be parsed elsewhere.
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
    const qsizetype kesim = boyut > 0 ? veri[0] % (baytlar.size() + 1) : 0;
    // A head parsed in place, and one left to be parsed elsewhere as the server does with a
    // long head.
    for (const qsizetype ertele : {qsizetype(-1), qsizetype(0)}) {
        sakvel::Sunucu::Okuyucu okuyucu;
        okuyucu.basiErtele(ertele);
        for (QByteArrayView parca :
             {QByteArrayView(baytlar).first(kesim), QByteArrayView(baytlar).sliced(kesim)}) {
            for (;;) {
                parca = parca.sliced(okuyucu.ekle(parca));
                if (okuyucu.bekleyenBas().isEmpty()) break;
                okuyucu.basCozuldu(sakvel::Sunucu::basCoz(okuyucu.bekleyenBas()));
            }
        }
        const bool tamam = okuyucu.durum() == sakvel::Sunucu::Okuyucu::Durum::Tamam;
        if (tamam != istek.has_value()) std::abort();
        if (tamam && (okuyucu.yol() != istek->yol ||
                      sakvel::Sunucu::govdeCoz(okuyucu.govde()) != istek->govde))
            std::abort();
    }
    return 0;
}
