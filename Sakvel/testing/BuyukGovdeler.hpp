#pragma once
// The shapes of a large request the server must take in without holding up anything else,
// as the benchmark of the request server and the tests send them: a catalog "Yok" that has
// no index, so every one ends in an error reply once its body has been read.

#include <QByteArray>
#include <vector>

namespace sakvel::test {

struct BuyukGovde {
    const char* ad;
    QByteArray yol;
    QByteArray govde;
    bool json;  // a JSON object (else bytes that are not JSON)
};

// The four shapes, each body about `boyut` bytes:
// - "numbers": a text search within local numbers of 8 digits, to "/ara";
// - "text": a text search of one long "metin", to "/ara";
// - "uuid": a search for photos like one whose "uuid" is one long text, to "/benzer";
// - "not JSON": the numbers body with its closing brackets missing, to "/ara" (it parses to
//   its end before it fails).
inline std::vector<BuyukGovde> buyukGovdeler(qsizetype boyut) {
    const auto doldur = [boyut](QByteArray govde, const QByteArray& parca, const QByteArray& son) {
        govde.reserve(boyut + parca.size());
        while (govde.size() < boyut - son.size()) govde += parca;
        return govde + son;
    };
    QByteArray numaralar = R"({"katalog":"Yok","metin":"deniz","numaralar":[)";
    numaralar.reserve(boyut + 16);
    for (qint64 n = 10'000'000; numaralar.size() < boyut - 12; ++n) {
        numaralar += QByteArray::number(n);
        numaralar += ',';
    }
    numaralar += "0]}";
    QByteArray acik = numaralar;
    acik.chop(2);
    const QByteArray a(4096, 'a');
    return {
        {"numbers", "/ara", numaralar, true},
        {"text", "/ara", doldur(R"({"katalog":"Yok","metin":")", a, "\"}"), true},
        {"uuid", "/benzer", doldur(R"({"katalog":"Yok","uuid":")", a, "\"}"), true},
        {"not JSON", "/ara", acik, false},
    };
}

}  // namespace sakvel::test
