#pragma once
// Whole files for the tests: written (with their folders) and read back as bytes, and a
// folder's whole content.

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

namespace sakvel::test {

inline void yaz(const std::filesystem::path& dosya, const std::string& icerik) {
    std::filesystem::create_directories(dosya.parent_path());
    std::ofstream(dosya, std::ios::binary) << icerik;
}

// The file's bytes; empty when it cannot be read.
inline std::string oku(const std::filesystem::path& dosya) {
    std::ifstream in(dosya, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// Every item under a folder, by its path inside it: a file's content, or "<klasor>".
inline std::map<std::string, std::string> icindekiler(const std::filesystem::path& kok) {
    std::map<std::string, std::string> m;
    for (const auto& e : std::filesystem::recursive_directory_iterator(kok))
        m[std::filesystem::relative(e.path(), kok).generic_string()] =
            e.is_directory() ? "<klasor>" : oku(e.path());
    return m;
}

}  // namespace sakvel::test
