#pragma once
// The in-memory search index of one catalog for one model. It reads every finished
// vector of a store file once, through a read-only connection of its own, keeps them
// as half floats in one block and answers the ranked searches (a text query
// or a stored photo's vector against every row, scored by 8 workers) and the search
// for groups of near-identical photos. Immutable once constructed: any thread may
// read it.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace sakvel {

namespace puanlama {
class Blok;
}

class AramaDizini {
public:
    // One ranked result.
    struct Sonuc {
        std::string uuid;
        float benzerlik;
    };

    // The result of gruplar: the groups (ids, seed first) and how many requested ids
    // have no vector in the index.
    struct Gruplar {
        std::vector<std::vector<std::string>> gruplar;
        std::int64_t taranmamis = 0;
    };

    // Loads every "tamam" row of the store file. Throws Hata("Arama", 1) when the file
    // cannot be opened read-only and Hata("Arama", 2) when it cannot be read.
    explicit AramaDizini(const std::filesystem::path& dosya);

    // An index over vectors already in memory: kimlikler.size() rows of `boyut` halves
    // (binary16 bit patterns) each. Throws std::invalid_argument when the sizes differ.
    AramaDizini(std::vector<std::string> kimlikler, std::span<const std::uint16_t> vektorler,
                std::size_t boyut);

    ~AramaDizini();
    AramaDizini(AramaDizini&&) noexcept;
    AramaDizini& operator=(AramaDizini&&) noexcept;
    AramaDizini(const AramaDizini&) = delete;
    AramaDizini& operator=(const AramaDizini&) = delete;

    // Photo ids in row order.
    const std::vector<std::string>& kimlikler() const noexcept { return kimlikler_; }
    // Values per row; 0 when nothing was loaded.
    std::size_t boyut() const noexcept { return boyut_; }

    // The row of a photo id (the first row, when an id occurs twice), or none.
    std::optional<std::size_t> sira(std::string_view uuid) const noexcept;

    // The stored vector of a photo, widened to floats, or none for an unknown id.
    std::optional<std::vector<float>> vektor(std::string_view uuid) const;

    // The `adet` best rows for the query, best first; rows of equal score in row order,
    // rows whose score is not a number last. Rows whose id is in `haric`, or not in
    // `kapsam` when a scope is given, are left out. The query must have at least
    // boyut() values (only those are used); a shorter query, or adet <= 0, gives an
    // empty list.
    std::vector<Sonuc> ara(std::span<const float> sorgu, std::int64_t adet,
                           const std::unordered_set<std::string>& haric,
                           const std::optional<std::unordered_set<std::string>>& kapsam) const;

    // Greedy seed-centred groups of rows whose similarity to the group's seed is at
    // least `esik`, among the listed ids (in list order) or among all rows.
    Gruplar gruplar(const std::optional<std::vector<std::string>>& liste, float esik) const;

private:
    void siraKur();
    template <class F>
    void satirlariGez(std::string_view uuid, F&& f) const;

    std::vector<std::string> kimlikler_;
    std::unique_ptr<puanlama::Blok> vektorler_;  // the half floats, in tiles
    std::size_t boyut_ = 0;
    // `sira`: open addressing over row + 1 (0 = empty slot), first row of an id only.
    std::vector<std::uint32_t> tablo_;
    // For ids that occur more than once: the next row with the same id (empty when
    // every id is unique).
    std::vector<std::uint32_t> sonraki_;
};

}  // namespace sakvel
