#pragma once
// The shapes of a large request the server must take in without holding up anything else,
// as the benchmark of the request server and the tests send them: a catalog "Yok" that has
// no index, so every one ends in an error reply once it has been read.

#include <QByteArray>
#include <vector>

namespace sakvel::test {

struct BuyukGovde {
    // What the application answers.
    enum class Yanit {
        taranmadi,  // the catalog has not been scanned
        eksik,      // no catalog information (the body is not JSON)
        bilinmeyen  // an unknown request, its target repeated
    };

    const char* ad;
    QByteArray yol;
    QByteArray govde;
    Yanit yanit;
};

// The shapes, each request about `boyut` bytes:
// - "numbers": a text search within local numbers of 8 digits, to "/ara";
// - "text": a text search of one long "metin", to "/ara";
// - "uuid": a search for photos like one whose "uuid" is one long text, to "/benzer";
// - "not JSON": the numbers body with its closing brackets missing, to "/ara" (it parses to
//   its end before it fails);
// - "long target": the request's target itself that long, with a short body.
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
    using Yanit = BuyukGovde::Yanit;
    return {
        {"numbers", "/ara", numaralar, Yanit::taranmadi},
        {"text", "/ara", doldur(R"({"katalog":"Yok","metin":")", a, "\"}"), Yanit::taranmadi},
        {"uuid", "/benzer", doldur(R"({"katalog":"Yok","uuid":")", a, "\"}"), Yanit::taranmadi},
        {"not JSON", "/ara", acik, Yanit::eksik},
        {"long target", doldur("/ara/", a, ""), R"({"katalog":"Yok"})", Yanit::bilinmeyen},
    };
}

}  // namespace sakvel::test
