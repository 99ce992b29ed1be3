// Tests of the photo list readers: decoding table, bad lines, file errors and the
// wait for a list that appears late.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include "Platform/testing/TempFolder.hpp"
#include "SakvelCore/Kare.hpp"
#include "SakvelCore/Liste.hpp"

namespace sakvel {
namespace {

namespace fs = std::filesystem;
using Harita = std::unordered_map<std::int64_t, std::string>;

// Gives each test its own temporary folder and a list path inside it; the file exists only after a
// test calls yaz or creates it.
class ListeTest : public ::testing::Test {
protected:
    // Replaces the whole file with `icerik` byte for byte. Binary mode keeps "\r\n" and non-UTF-8
    // bytes as written, and trunc drops whatever the previous table row left, so each row starts
    // from exactly its own text.
    void yaz(const std::string& icerik) {
        std::ofstream out(dosya_, std::ios::binary | std::ios::trunc);
        out << icerik;
    }

    platform::testing::TempFolder gecici_;
    // These initializers read gecici_, so gecici_ must stay declared before klasor_ and dosya_;
    // members are built in declaration order.
    const fs::path klasor_ = gecici_.path();
    const fs::path dosya_ = klasor_ / "liste.jsonl";
};

// Builds the Kare that satir(uuid, sanal) decodes to, with path "/f/<uuid>.nef" and format "NEF";
// `asil` and `yerel` must match whatever members were passed to satir through `digerleri`.
Kare kare(std::string uuid, bool sanal = false, std::optional<std::string> asil = {},
          std::optional<std::int64_t> yerel = {}) {
    return Kare{uuid, "/f/" + uuid + ".nef", "NEF", sanal, std::move(asil), yerel};
}

// A list line of the plug-in's shape for kare(...) above, plus extra text inside the object.
std::string satir(const std::string& uuid, bool sanal, const std::string& digerleri = "") {
    // `digerleri` goes just before the closing brace, so it must begin with a comma. For example,
    // satir("a", false, R"(,"yerel":1)") gives
    // {"uuid":"a","yol":"/f/a.nef","bicim":"NEF","sanal":false,"yerel":1}.
    return R"({"uuid":")" + uuid + R"(","yol":"/f/)" + uuid + R"(.nef","bicim":"NEF","sanal":)" +
           (sanal ? "true" : "false") + digerleri + "}";
}

// Runs both readers on `dosya`: each must throw an E, which `denetle` checks.
template <class E, class F>
void ikiOkuyucuDaAtar(const fs::path& dosya, F denetle) {
    // numaralar is tried first, then oku, on the same file. An exception of a type other than E is
    // not caught and fails the whole test.
    const std::function<void()> okuyucular[] = {[&] { Liste::numaralar(dosya); },
                                                [&] { Liste::oku(dosya); }};
    for (const auto& oku : okuyucular) {
        try {
            oku();
            // Reached only when the reader returned without throwing; the loop still goes on to
            // the other reader.
            ADD_FAILURE() << "no error";
        } catch (const E& e) {
            denetle(e);
        }
    }
}

// yolla returns a copy in which only the path differs, and it leaves the original untouched.
TEST(Kare, YollaChangesOnlyThePath) {
    const Kare k{"u1", "/a.nef", "NEF", true, "m1", 7};
    const Kare y = k.yolla("/onizleme/u1.jpg");
    EXPECT_EQ(y.yol, "/onizleme/u1.jpg");
    EXPECT_EQ(y, (Kare{"u1", "/onizleme/u1.jpg", "NEF", true, "m1", 7}));
    EXPECT_EQ(k.yol, "/a.nef");
}

// Each row gives the file text, what oku must return and what numaralar must return. Taken
// together, the rows say that oku drops virtual copies and keeps yerel as written. numaralar maps
// each yerel to the master's uuid: the photo's own uuid, or asil_uuid for a virtual copy. It skips
// lines without yerel and lets a later duplicate replace an earlier one. A non-virtual photo's
// asil_uuid is kept by oku but ignored by numaralar.
TEST_F(ListeTest, DecodesListsAsBothReadersShould) {
    struct Durum {
        const char* ad;
        std::string icerik;
        std::vector<Kare> oku;
        Harita numaralar;
    };
    // 9007199254740993 is 2^53 + 1, which a double cannot hold exactly, so that row fails if yerel
    // is parsed through double. The "-0" row must give plain 0.
    const std::vector<Durum> durumlar = {
        {"empty file", "", {}, {}},
        {"only virtual copies",
         satir("v1", true, R"(,"asil_uuid":"m1","yerel":11)") + "\n" +
             satir("v2", true, R"(,"asil_uuid":"m2","yerel":12)") + "\n",
         {},
         {{11, "m1"}, {12, "m2"}}},
        {"trailing line feed, blank lines, CRLF, no final line feed",
         "\n\n" + satir("a", false, R"(,"yerel":1)") + "\r\n\n\n" + satir("b", false) + "\n" +
             satir("c", false, R"(,"yerel":3)"),
         {kare("a", false, {}, 1), kare("b"), kare("c", false, {}, 3)},
         {{1, "a"}, {3, "c"}}},
        {"members of other names are ignored whatever their type",
         satir("a", false,
               R"(,"ek":{"x":[1,2,{"y":null}]},"sayi":2.5,"s":"t","n":null,"yerel":5)") +
             "\n",
         {kare("a", false, {}, 5)},
         {{5, "a"}}},
        {"yerel null or absent: kept by oku, skipped by numaralar",
         satir("a", false, R"(,"yerel":null)") + "\n" + satir("b", false) + "\n",
         {kare("a"), kare("b")},
         {}},
        {"same yerel twice: the later line wins",
         satir("a", false, R"(,"yerel":4)") + "\n" + satir("b", false, R"(,"yerel":4)") + "\n",
         {kare("a", false, {}, 4), kare("b", false, {}, 4)},
         {{4, "b"}}},
        {"virtual copy without asil_uuid (absent or null) is skipped",
         satir("v1", true, R"(,"yerel":8)") + "\n" +
             satir("v2", true, R"(,"asil_uuid":null,"yerel":9)") + "\n" +
             satir("m", false, R"(,"yerel":10)") + "\n",
         {kare("m", false, {}, 10)},
         {{10, "m"}}},
        {"virtual copy maps to its master, the master to itself, in file order",
         satir("m", false, R"(,"yerel":1)") + "\n" +
             satir("v", true, R"(,"asil_uuid":"m","yerel":2)") + "\n" +
             satir("a", false, R"(,"asil_uuid":"x","yerel":3)") + "\n",
         {kare("m", false, {}, 1), kare("a", false, "x", 3)},
         {{1, "m"}, {2, "m"}, {3, "a"}}},
        {"64-bit local numbers are kept exactly",
         satir("a", false, R"(,"yerel":9223372036854775807)") + "\n" +
             satir("b", false, R"(,"yerel":-9223372036854775808)") + "\n" +
             satir("c", false, R"(,"yerel":9007199254740993)") + "\n" +
             satir("d", false, R"(,"yerel":-0)") + "\n",
         {kare("a", false, {}, INT64_MAX), kare("b", false, {}, INT64_MIN),
          kare("c", false, {}, 9007199254740993LL), kare("d", false, {}, 0)},
         {{INT64_MAX, "a"}, {INT64_MIN, "b"}, {9007199254740993LL, "c"}, {0, "d"}}},
        {"whole numbers written with a fraction or an exponent are integers",
         satir("a", false, R"(,"yerel":2.0)") + "\n" + satir("b", false, R"(,"yerel":1e3)") + "\n" +
             satir("c", false, R"(,"yerel":-4.0e0)") + "\n",
         {kare("a", false, {}, 2), kare("b", false, {}, 1000), kare("c", false, {}, -4)},
         {{2, "a"}, {1000, "b"}, {-4, "c"}}},
        {"escapes and non-ASCII text",
         R"({"bicim":"JPG","sanal":false,"yol":"/Fotoğraflar/\u00e7 \"q\"\\x.jpg","uuid":"ü\/1"})"
         "\n",
         {Kare{"ü/1", "/Fotoğraflar/ç \"q\"\\x.jpg", "JPG", false, {}, {}}},
         {}},
    };
    // Both readers see the same file in each row; SCOPED_TRACE puts the row's name into any
    // failure message.
    for (const Durum& d : durumlar) {
        SCOPED_TRACE(d.ad);
        yaz(d.icerik);
        EXPECT_EQ(Liste::oku(dosya_), d.oku);
        EXPECT_EQ(Liste::numaralar(dosya_), d.numaralar);
    }
}

// Each bad line is rejected by both readers as a ListeHatasi with its kind, 1-based line number
// and member name. The name is empty when the line is not a JSON object at all. The rows show
// several rules. A null or string "false" is a type mismatch for sanal. yerel must be an integer
// within int64, so 2.5, 1e19 and INT64_MAX + 1 are refused. Member names are case-sensitive, so
// "UUID" leaves uuid missing. A lone "\r" line, two objects on one line, or a lone surrogate
// escape makes the line broken.
TEST_F(ListeTest, BadLineFailsBothReadersNamingLineAndMember) {
    using Tur = ListeHatasi::Tur;
    struct Durum {
        std::string satir;
        Tur tur;
        const char* uye;
    };
    const std::vector<Durum> durumlar = {
        {R"({"uuid":"a","yol":"/a","bicim":"X","sanal":1})", Tur::tipUyusmazligi, "sanal"},
        {R"({"uuid":"a","yol":"/a","bicim":"X","sanal":"false"})", Tur::tipUyusmazligi, "sanal"},
        {R"({"uuid":"a","yol":"/a","bicim":"X","sanal":null})", Tur::tipUyusmazligi, "sanal"},
        {satir("a", false, R"(,"yerel":2.5)"), Tur::tipUyusmazligi, "yerel"},
        {satir("a", false, R"(,"yerel":"3")"), Tur::tipUyusmazligi, "yerel"},
        {satir("a", false, R"(,"yerel":2.000001)"), Tur::tipUyusmazligi, "yerel"},
        {satir("a", false, R"(,"yerel":1e19)"), Tur::tipUyusmazligi, "yerel"},
        {satir("a", false, R"(,"yerel":true)"), Tur::tipUyusmazligi, "yerel"},
        {satir("a", false, R"(,"yerel":9223372036854775808)"), Tur::tipUyusmazligi, "yerel"},
        {satir("a", true, R"(,"asil_uuid":5)"), Tur::tipUyusmazligi, "asil_uuid"},
        {R"({"uuid":7,"yol":"/a","bicim":"X","sanal":false})", Tur::tipUyusmazligi, "uuid"},
        {R"({"uuid":null,"yol":"/a","bicim":"X","sanal":false})", Tur::tipUyusmazligi, "uuid"},
        {R"({"uuid":"a","yol":["/a"],"bicim":"X","sanal":false})", Tur::tipUyusmazligi, "yol"},
        {R"({"uuid":"a","bicim":"X","sanal":false})", Tur::eksikUye, "yol"},
        {R"({"uuid":"a","yol":"/a","sanal":false})", Tur::eksikUye, "bicim"},
        {R"({"uuid":"a","yol":"/a","bicim":"X"})", Tur::eksikUye, "sanal"},
        {R"({"UUID":"a","yol":"/a","bicim":"X","sanal":false})", Tur::eksikUye, "uuid"},
        {R"([{"uuid":"a","yol":"/a","bicim":"X","sanal":false}])", Tur::bozukSatir, ""},
        {"42", Tur::bozukSatir, ""},
        {"kare", Tur::bozukSatir, ""},
        {"\r", Tur::bozukSatir, ""},
        {R"({"uuid":"a","yol":"/a","bicim":"X","sanal":false)", Tur::bozukSatir, ""},
        {satir("a", false) + satir("b", false), Tur::bozukSatir, ""},
        {R"({"uuid":"\ud800","yol":"/a","bicim":"X","sanal":false})", Tur::bozukSatir, ""},
    };
    // Two good records and an empty line come first: the bad one is line 4.
    const std::string onu =
        satir("ok1", false, R"(,"yerel":1)") + "\n\n" + satir("ok2", false) + "\n";
    for (const Durum& d : durumlar) {
        SCOPED_TRACE(d.satir);
        // A good line follows the bad one, so an error is expected even though later lines would
        // decode.
        yaz(onu + d.satir + "\n" + satir("ok3", false) + "\n");
        ikiOkuyucuDaAtar<ListeHatasi>(dosya_, [&](const ListeHatasi& e) {
            EXPECT_EQ(e.tur(), d.tur) << e.what();
            EXPECT_EQ(e.satir(), 4u);
            EXPECT_EQ(e.uye(), d.uye);
            const std::string mesaj = e.what();
            EXPECT_NE(mesaj.find("liste.jsonl line 4: "), std::string::npos) << mesaj;
            // The empty member name of bozukSatir rows is false here, and those messages have no
            // quoted member to look for.
            if (*d.uye) {
                EXPECT_NE(mesaj.find(std::string("\"") + d.uye + "\""), std::string::npos)
                    << mesaj;
            }
        });
    }
}

TEST_F(ListeTest, TextThatIsNotUtf8IsAFileErrorNamingTheLine) {
    // Bad bytes inside an ignored member still spoil the file.
    for (const std::string& kotu : {std::string("\xff"), std::string("\xc3("),
                                    std::string("\xed\xa0\x80"), std::string("\xe2\x82")}) {
        // PrintToString escapes the raw bytes so the trace stays readable.
        SCOPED_TRACE(testing::PrintToString(kotu));
        yaz(satir("a", false) + "\n" + satir("b", false, R"(,"not":")" + kotu + "\"") + "\n");
        ikiOkuyucuDaAtar<fs::filesystem_error>(dosya_, [&](const fs::filesystem_error& e) {
            EXPECT_EQ(e.code(), std::errc::illegal_byte_sequence);
            EXPECT_NE(std::string(e.what()).find("line 2"), std::string::npos) << e.what();
            EXPECT_EQ(e.path1(), dosya_);
        });
    }
}

// numaralar must fail at once with no_such_file_or_directory on a missing file; only oku waits.
TEST_F(ListeTest, UnreadableListIsAFileError) {
    const auto basla = std::chrono::steady_clock::now();
    try {
        Liste::numaralar(dosya_);
        ADD_FAILURE() << "no error";
    } catch (const fs::filesystem_error& e) {
        EXPECT_EQ(e.code(), std::errc::no_such_file_or_directory);
        EXPECT_EQ(e.path1(), dosya_);
    }
    // Half of the ten seconds oku waits.
    EXPECT_LT(std::chrono::steady_clock::now() - basla, std::chrono::seconds(5))
        << "numaralar must not wait for a missing file";

    // dosya_ was never written here, so the folder takes its place. An existing path ends oku's
    // wait even though it cannot be read.
    fs::create_directory(dosya_);  // present, but a folder: no wait, a read error
    ikiOkuyucuDaAtar<fs::filesystem_error>(dosya_, [](const fs::filesystem_error& e) {
        EXPECT_EQ(e.code(), std::errc::is_a_directory);
    });
}

// oku keeps checking a missing file for about ten seconds before throwing. The lower bound allows
// a little slack below ten seconds, and the upper one lies between one wait and two.
TEST_F(ListeTest, OkuGivesUpOnAMissingFileAfterTenSeconds) {
    const auto basla = std::chrono::steady_clock::now();
    try {
        Liste::oku(dosya_);
        ADD_FAILURE() << "no error";
    } catch (const fs::filesystem_error& e) {
        EXPECT_EQ(e.code(), std::errc::no_such_file_or_directory);
    }
    const auto gecen = std::chrono::steady_clock::now() - basla;
    EXPECT_GE(gecen, std::chrono::milliseconds(9900));
    EXPECT_LT(gecen, std::chrono::seconds(15));  // not the 20 s of twice the checks
}

TEST_F(ListeTest, OkuReadsAListThatAppearsWhileItWaits) {
    // The list appears 2.5 s after the call, between the third and the fourth check.
    const auto basla = std::chrono::steady_clock::now();
    // The list is written under a temporary name and renamed into place, so oku never finds a
    // half-written file.
    std::thread yazici([&] {
        std::this_thread::sleep_until(basla + std::chrono::milliseconds(2500));
        const fs::path gecici = klasor_ / "liste.jsonl.tmp";
        std::ofstream(gecici) << satir("a", false, R"(,"yerel":1)") << "\n"
                              << satir("v", true, R"(,"asil_uuid":"a")") << "\n";
        fs::rename(gecici, dosya_);
    });
    std::vector<Kare> kareler;
    // EXPECT rather than ASSERT: an ASSERT failure would return with yazici still joinable, and
    // destroying a joinable std::thread calls std::terminate.
    EXPECT_NO_THROW(kareler = Liste::oku(dosya_));
    const auto gecen = std::chrono::steady_clock::now() - basla;
    yazici.join();
    // Only "a" is expected: oku drops the virtual copy "v" that the writer also added.
    EXPECT_EQ(kareler, std::vector<Kare>{kare("a", false, {}, 1)});
    EXPECT_GE(gecen, std::chrono::milliseconds(2500));
    EXPECT_LT(gecen, std::chrono::seconds(8));  // not the ten seconds of a missing file
}

TEST_F(ListeTest, PresentFileIsReadWithoutWaiting) {
    // The file exists before the call, so oku must read it on its first check without sleeping.
    yaz(satir("a", false) + "\n");
    const auto basla = std::chrono::steady_clock::now();
    EXPECT_EQ(Liste::oku(dosya_).size(), 1u);
    // Below the one second of a check's sleep, which a wait cannot take less than.
    EXPECT_LT(std::chrono::steady_clock::now() - basla, std::chrono::milliseconds(900));
}

}  // namespace
}  // namespace sakvel
