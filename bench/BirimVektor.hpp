#pragma once
// Random unit vectors shared by the store and search benchmarks: normal components
// scaled to length 1, rounded to binary16 as the store keeps them. The same seed gives
// the same vectors on any machine; they are made on 8 threads (row i by thread i % 8,
// each thread with its own generator seeded tohum + thread).

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <random>
#include <thread>
#include <vector>

#include "Platform/Float16.hpp"

namespace sakvel::olcum {

// n vectors of `boyut` values, row-major, as binary16 bit patterns.
inline std::vector<std::uint16_t> birimVektorler(std::size_t n, std::size_t boyut,
                                                 std::uint64_t tohum) {
    constexpr unsigned kIplik = 8;
    std::vector<std::uint16_t> v(n * boyut);
    auto uret = [&](unsigned k) {
        std::mt19937_64 rng(tohum + k);
        std::normal_distribution<float> normal;
        std::vector<float> x(boyut);
        for (std::size_t i = k; i < n; i += kIplik) {
            double kare = 0;
            for (float& f : x) {
                f = normal(rng);
                kare += static_cast<double>(f) * static_cast<double>(f);
            }
            const auto olcek = static_cast<float>(1.0 / std::sqrt(kare));
            for (float& f : x) f *= olcek;
            platform::halfBits(x, {v.data() + i * boyut, boyut});
        }
    };
    std::vector<std::thread> iplikler;
    for (unsigned k = 1; k < kIplik; ++k) iplikler.emplace_back(uret, k);
    uret(0);
    for (auto& t : iplikler) t.join();
    return v;
}

// The same vectors widened to floats, one vector each.
inline std::vector<std::vector<float>> birimVektorlerFloat(std::size_t n, std::size_t boyut,
                                                           std::uint64_t tohum) {
    const std::vector<std::uint16_t> h = birimVektorler(n, boyut, tohum);
    std::vector<std::vector<float>> v(n, std::vector<float>(boyut));
    for (std::size_t i = 0; i < n; ++i) platform::halfValues({h.data() + i * boyut, boyut}, v[i]);
    return v;
}

}  // namespace sakvel::olcum
