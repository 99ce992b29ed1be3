// Zip archives: a written folder unpacks to the same bytes; archives that try to write
// outside the folder, hold special files or are damaged are refused without a trace
// outside it.

#include "Platform/Zip/Zip.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <sstream>

#include "Platform/Zip/testing/ZipTesting.hpp"
#include "Platform/testing/TempFolder.hpp"

namespace platform::zip {
namespace {

namespace fs = std::filesystem;
using testing::RawEntry;
using Kind = RawEntry::Kind;

std::string readAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void writeFile(const fs::path& p, const std::string& data) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << data;
}

std::string randomBytes(std::size_t n, unsigned seed) {
    std::mt19937 rng(seed);
    std::string s(n, '\0');
    for (auto& c : s) c = static_cast<char>(rng());
    return s;
}

TEST(Zip, WrittenEntriesUnpackToTheSameBytes) {
    platform::testing::TempFolder dir;
    const std::string weights = randomBytes(3 * 1024 * 1024 + 17, 1);  // spans several blocks
    writeFile(dir / "src/paket/weights.bin", weights);
    writeFile(dir / "src/tokenizer.json", std::string(50000, 'a'));
    const std::vector<Entry> entries{{"paket", {}},
                                     {"paket/weights.bin", dir / "src/paket/weights.bin", true},
                                     {"tokenizer.json", dir / "src/tokenizer.json", false}};
    const auto size = write(entries, dir / "a.zip");
    EXPECT_EQ(size, fs::file_size(dir / "a.zip"));
    // The repetitive file is deflated, the weights are stored.
    EXPECT_LT(size, weights.size() + 20000);
    EXPECT_EQ(list(dir / "a.zip"),
              (std::vector<std::string>{"paket/", "paket/weights.bin", "tokenizer.json"}));

    extract(dir / "a.zip", dir / "out");
    EXPECT_EQ(readAll(dir / "out/paket/weights.bin"), weights);
    EXPECT_EQ(readAll(dir / "out/tokenizer.json"), std::string(50000, 'a'));

    // A missing source leaves no archive, and an earlier one stays whole.
    EXPECT_THROW(write({{"x", dir / "nothing"}}, dir / "a.zip"), ZipError);
    EXPECT_EQ(fs::file_size(dir / "a.zip"), size);
    for (const auto& e : fs::directory_iterator(dir.path()))
        EXPECT_EQ(e.path().string().find(".yaziliyor"), std::string::npos) << e.path();
}

TEST(Zip, EntriesLeadingOutAreRefused) {
    struct Case {
        const char* what;
        std::vector<RawEntry> entries;
    };
    const std::vector<Case> cases{
        {"dot-dot", {{"ok.txt", Kind::file, "ok"}, {"../kacak.txt", Kind::file, "x"}}},
        {"inner dot-dot", {{"a/../../kacak.txt", Kind::file, "x"}}},
        {"absolute", {{"/tmp/sakvel-zip-kacak.txt", Kind::file, "x"}}},
        {"link out", {{"disari", Kind::symlink, "", ".."}, {"disari/kacak.txt", Kind::file, "x"}}},
        {"absolute link", {{"disari", Kind::symlink, "", "/tmp"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        platform::testing::TempFolder dir;
        platform::testing::writeRawZip(dir / "k.zip", c.entries);
        fs::create_directories(dir / "acik");
        EXPECT_THROW(extract(dir / "k.zip", dir / "acik"), ZipError);
        // Nothing beside the archive and the folder, nothing at the absolute name.
        std::vector<std::string> top;
        for (const auto& e : fs::directory_iterator(dir.path()))
            top.push_back(e.path().filename().string());
        std::sort(top.begin(), top.end());
        EXPECT_EQ(top, (std::vector<std::string>{"acik", "k.zip"}));
        EXPECT_FALSE(fs::exists("/tmp/sakvel-zip-kacak.txt"));
    }
}

TEST(Zip, LinksInsideTheFolderAreKept) {
    platform::testing::TempFolder dir;
    platform::testing::writeRawZip(dir / "k.zip", {{"a", Kind::folder},
                                                   {"a/veri.txt", Kind::file, "veri"},
                                                   {"b", Kind::symlink, "", "a/veri.txt"},
                                                   {"a/c", Kind::symlink, "", "../a/veri.txt"}});
    extract(dir / "k.zip", dir / "acik");
    EXPECT_EQ(readAll(dir / "acik/b"), "veri");
    EXPECT_EQ(readAll(dir / "acik/a/c"), "veri");
}

TEST(Zip, DamagedArchivesAreRefused) {
    platform::testing::TempFolder dir;
    writeFile(dir / "src/veri.bin", randomBytes(200000, 2));
    write({{"veri.bin", dir / "src/veri.bin", false}}, dir / "a.zip");
    const std::string whole = readAll(dir / "a.zip");

    // Cut in the middle of the data.
    writeFile(dir / "kesik.zip", whole.substr(0, whole.size() / 2));
    EXPECT_THROW(extract(dir / "kesik.zip", dir / "kesik"), ZipError);
    // One byte of the compressed data changed.
    std::string changed = whole;
    changed[whole.size() / 2] = static_cast<char>(changed[whole.size() / 2] ^ 0x5a);
    writeFile(dir / "bozuk.zip", changed);
    EXPECT_THROW(extract(dir / "bozuk.zip", dir / "bozuk"), ZipError);
    // A changed byte of a stored entry: only its CRC-32 tells, unless the caller verified
    // the archive already.
    writeFile(dir / "src/duz.bin", randomBytes(5000, 3));
    write({{"duz.bin", dir / "src/duz.bin", true}}, dir / "duz.zip");
    std::string duz = readAll(dir / "duz.zip");
    const auto at = duz.find(readAll(dir / "src/duz.bin").substr(0, 64)) + 100;
    duz[at] = static_cast<char>(duz[at] ^ 1);
    writeFile(dir / "duz-bozuk.zip", duz);
    EXPECT_THROW(extract(dir / "duz-bozuk.zip", dir / "duz"), ZipError);
    fs::remove_all(dir / "duz");
    extract(dir / "duz-bozuk.zip", dir / "duz", Crc::skipVerifiedArchive);
    EXPECT_EQ(readAll(dir / "duz/duz.bin").size(), 5000u);
    // Not a zip at all, and no file.
    writeFile(dir / "metin.zip", "not an archive");
    EXPECT_THROW(extract(dir / "metin.zip", dir / "metin"), ZipError);
    EXPECT_THROW(extract(dir / "yok.zip", dir / "yok"), ZipError);
}

}  // namespace
}  // namespace platform::zip
