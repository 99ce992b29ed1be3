#pragma once
// Whole files for the tests: written (with their folders) and read back as bytes.

#include <filesystem>
#include <fstream>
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

}  // namespace sakvel::test
