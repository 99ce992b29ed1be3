#pragma once
// Archives written entry by entry for tests, including entries a well-made archive never
// holds (names leading out, links leading out), so the unpacker's refusals can be shown.

#include <filesystem>
#include <string>
#include <vector>

namespace platform::testing {

struct RawEntry {
    enum class Kind { file, folder, symlink };
    std::string name;
    Kind kind = Kind::file;
    std::string data{};  // a file's contents
    std::string link{};  // a link's target
};

// Writes a zip archive holding exactly these entries, in order, with their names unchanged.
void writeRawZip(const std::filesystem::path& archive, const std::vector<RawEntry>& entries);

}  // namespace platform::testing
