#pragma once
// Catalog folders as the plug-in writes them (photo list and summary) and stores made
// directly with the engine, for the tests of requests, catalog changes and watches.

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QString>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include <sys/stat.h>
#include <utime.h>

#include "Sakvel/Services/Lightroom.hpp"
#include "SakvelCore/Dizin.hpp"
#include "SakvelCore/Kare.hpp"

namespace sakvel::test {

inline std::filesystem::path yol(const QString& q) {
    return std::filesystem::path(QFile::encodeName(q).toStdString());
}

// One line of the photo list.
inline std::string listeSatiri(const Kare& k) {
    std::string s = R"({"uuid":")" + k.uuid + R"(","yol":")" + k.yol + R"(","bicim":")" + k.bicim +
                    R"(","sanal":)" + (k.sanal ? "true" : "false");
    if (k.asil_uuid) s += R"(,"asil_uuid":")" + *k.asil_uuid + "\"";
    if (k.yerel) s += R"(,"yerel":)" + std::to_string(*k.yerel);
    return s + "}\n";
}

// Writes `klasor`/liste.jsonl and, when `asil` is given, the summary liste.json.
inline void listeYaz(const QString& klasor, const std::vector<Kare>& kareler,
                     std::optional<std::int64_t> asil = std::nullopt,
                     const QString& katalogDosyasi = QStringLiteral("/Fotograflar/Ana.lrcat")) {
    QDir().mkpath(klasor);
    {
        std::ofstream out(yol(klasor + "/liste.jsonl"), std::ios::binary | std::ios::trunc);
        for (const Kare& k : kareler) out << listeSatiri(k);
    }
    if (asil) {
        std::ofstream out(yol(klasor + "/liste.json"), std::ios::binary | std::ios::trunc);
        out << R"({"katalog":")" << katalogDosyasi.toStdString() << R"(","toplam":)" << *asil + 1
            << R"(,"asil":)" << *asil << R"(,"sanal":1,"video":0})";
    }
}

// Sets a file's or folder's modification time.
inline void zamaniKoy(const QString& dosya, const QDateTime& tarih) {
    const auto saniye = static_cast<time_t>(tarih.toSecsSinceEpoch());
    utimbuf z{saniye, saniye};
    ::utime(QFile::encodeName(dosya).constData(), &z);
}

// A unit vector of `n` values from `tohum`.
inline std::vector<float> birimVektor(std::uint32_t tohum, std::size_t n = 32) {
    std::mt19937 rastgele(tohum);
    std::normal_distribution<float> dagilim;
    std::vector<float> v(n);
    float kare = 0;
    for (float& x : v) {
        x = dagilim(rastgele);
        kare += x * x;
    }
    const float olcek = 1.0f / std::sqrt(kare);
    for (float& x : v) x *= olcek;
    return v;
}

inline Kare kare(const std::string& uuid, std::optional<std::int64_t> yerel,
                 const std::string& dosya = {}) {
    return Kare{uuid, dosya.empty() ? "/foto/" + uuid + ".jpg" : dosya, "JPG", false, std::nullopt,
                yerel};
}

// Writes rows into the store `dosya` of model `model`.
inline void dizinYaz(const QString& dosya, const std::string& model,
                     const std::vector<std::pair<Kare, Dizin::Sonuc>>& satirlar) {
    Dizin dizin(yol(dosya), model);
    dizin.yaz(satirlar);
}

}  // namespace sakvel::test
