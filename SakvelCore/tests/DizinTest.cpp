// Tests of the vector store: opening and the model check, the stored form of each
// result, the reads, and robustness against failed writes, a killed writer, a busy
// file, another connection's lock met while opening, a file that is not a database and
// NULLs written by other software.

#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <thread>

#include "Platform/Float16.hpp"
#include "Platform/testing/TempFolder.hpp"
#include "SakvelCore/Dizin.hpp"
#include "SakvelCore/testing/KurtarmaKilidi.hpp"

namespace sakvel {
namespace {

namespace fs = std::filesystem;
using Sonuc = Dizin::Sonuc;
using Cift = std::pair<Kare, Sonuc>;
using Kume = std::unordered_set<std::string>;

const std::string kUyusmazlik = "Dizin bu dizin başka bir modelle oluşturulmuş (";
const std::string kUyusmazlikSonu = "); yeni model yeni dizin ister";

// A plain second connection, as other software (or another process) would hold.
class Baglanti {
public:
    explicit Baglanti(const fs::path& dosya) {
        EXPECT_EQ(sqlite3_open(dosya.c_str(), &db_), SQLITE_OK);
    }
    ~Baglanti() { sqlite3_close(db_); }
    Baglanti(const Baglanti&) = delete;
    Baglanti& operator=(const Baglanti&) = delete;

    void calistir(const std::string& sql) {
        char* hata = nullptr;
        EXPECT_EQ(sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &hata), SQLITE_OK)
            << sql << ": " << (hata ? hata : "");
        sqlite3_free(hata);
    }

    // Every row of a query, each column as text ("NULL" for NULL).
    std::vector<std::vector<std::string>> satirlar(const std::string& sql) {
        std::vector<std::vector<std::string>> sonuc;
        sqlite3_stmt* s = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(db_, sql.c_str(), -1, &s, nullptr), SQLITE_OK)
            << sqlite3_errmsg(db_);
        while (s && sqlite3_step(s) == SQLITE_ROW) {
            std::vector<std::string> satir;
            for (int i = 0; i < sqlite3_column_count(s); ++i) {
                const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(s, i));
                satir.push_back(p ? std::string(p, sqlite3_column_bytes(s, i)) : "NULL");
            }
            sonuc.push_back(std::move(satir));
        }
        sqlite3_finalize(s);
        return sonuc;
    }

    std::string deger(const std::string& sql) {
        const auto r = satirlar(sql);
        return r.empty() || r[0].empty() ? "<none>" : r[0][0];
    }

    std::vector<unsigned char> blob(const std::string& uuid) {
        sqlite3_stmt* s = nullptr;
        sqlite3_prepare_v2(db_, "SELECT vektor FROM kare WHERE uuid=?", -1, &s, nullptr);
        sqlite3_bind_text(s, 1, uuid.c_str(), -1, SQLITE_TRANSIENT);
        std::vector<unsigned char> bayt;
        if (sqlite3_step(s) == SQLITE_ROW) {
            const auto* p = static_cast<const unsigned char*>(sqlite3_column_blob(s, 0));
            bayt.assign(p, p + sqlite3_column_bytes(s, 0));
        }
        sqlite3_finalize(s);
        return bayt;
    }

private:
    sqlite3* db_ = nullptr;
};

class DizinTest : public ::testing::Test {
protected:
    // The description of the Hata that f throws (checking domain and code), or "".
    template <typename F>
    static std::string hataMetni(F&& f) {
        try {
            f();
        } catch (const Hata& h) {
            EXPECT_EQ(h.alan(), "Dizin");
            EXPECT_EQ(h.kod(), 1);
            return h.aciklama();
        }
        ADD_FAILURE() << "no error";
        return "";
    }

    platform::testing::TempFolder gecici_;
    const fs::path klasor_ = gecici_.path();
    const fs::path dosya_ = klasor_ / "dizin.sqlite";
};

Kare kare(const std::string& uuid, const std::string& yol = "") {
    return Kare{uuid, yol.empty() ? "/f/" + uuid + ".nef" : yol, "NEF", false, {}, {}};
}

std::vector<float> vektor(std::size_t boyut, float tohum) {
    std::vector<float> v(boyut);
    for (std::size_t i = 0; i < boyut; ++i) v[i] = tohum + 0.001f * static_cast<float>(i);
    return v;
}

// Batch b: 64 vectors of ids "b<b>-<i>".
std::vector<Cift> parti(int b, std::size_t boyut = 8) {
    std::vector<Cift> p;
    for (int i = 0; i < 64; ++i) {
        p.emplace_back(kare("b" + std::to_string(b) + "-" + std::to_string(i)),
                       Sonuc::tamam(vektor(boyut, static_cast<float>(b))));
    }
    return p;
}

TEST_F(DizinTest, OpeningCreatesFoldersSchemaAndModelRecord) {
    const fs::path derin = klasor_ / "a" / "b" / "dizin-base.sqlite";
    { Dizin d(derin, "base"); }
    ASSERT_TRUE(fs::is_regular_file(derin));
    Baglanti b(derin);
    EXPECT_EQ(b.satirlar("SELECT anahtar, deger FROM bilgi"),
              (std::vector<std::vector<std::string>>{{"model", "base"}}));
    EXPECT_EQ(b.deger("PRAGMA journal_mode"), "wal");
    EXPECT_EQ(b.deger("SELECT sql FROM sqlite_master WHERE name='bilgi'"),
              "CREATE TABLE bilgi (anahtar TEXT PRIMARY KEY, deger TEXT)");
    EXPECT_EQ(b.deger("SELECT sql FROM sqlite_master WHERE name='kare'"),
              "CREATE TABLE kare (uuid TEXT PRIMARY KEY, yol TEXT NOT NULL, durum TEXT NOT "
              "NULL,\n    hata TEXT, vektor BLOB, zaman REAL)");
    EXPECT_EQ(b.deger("SELECT count(*) FROM kare"), "0");
}

TEST_F(DizinTest, ModelCheckAndMigration) {
    struct Durum {
        std::optional<std::string> kayitli;  // the model recorded before the open
        std::string istenen;
        std::string hata;     // expected error text, "" when the open succeeds
        std::string sonrasi;  // the record after the open
    };
    const std::vector<Durum> durumlar = {
        {std::nullopt, "so400m", "", "so400m"},
        {"so400m", "so400m", "", "so400m"},
        {"base", "base", "", "base"},
        {"so400m", "base", kUyusmazlik + "so400m" + kUyusmazlikSonu, "so400m"},
        {"base", "so400m", kUyusmazlik + "base" + kUyusmazlikSonu, "base"},
        {"goruntu.mlpackage", "so400m", "", "so400m"},
        {"goruntu.mlpackage", "base", kUyusmazlik + "goruntu.mlpackage" + kUyusmazlikSonu,
         "goruntu.mlpackage"},
        // Ids are bound, never spliced into statement text.
        {std::nullopt, "x'); DROP TABLE kare; --", "", "x'); DROP TABLE kare; --"},
        {"o'model", "o'model", "", "o'model"},
    };
    int n = 0;
    for (const Durum& d : durumlar) {
        SCOPED_TRACE(d.istenen + " over " + d.kayitli.value_or("<none>"));
        const fs::path dosya = klasor_ / ("d" + std::to_string(n++) + ".sqlite");
        if (d.kayitli) {
            Dizin(dosya, *d.kayitli).yaz(std::vector<Cift>{{kare("u"), Sonuc::hata("x")}});
        }
        if (d.hata.empty()) {
            Dizin dizin(dosya, d.istenen);
            EXPECT_EQ(dizin.kimlikler().size(), d.kayitli ? 1u : 0u);
        } else {
            EXPECT_EQ(hataMetni([&] { Dizin(dosya, d.istenen); }), d.hata);
        }
        Baglanti b(dosya);
        EXPECT_EQ(b.satirlar("SELECT anahtar, deger FROM bilgi"),
                  (std::vector<std::vector<std::string>>{{"model", d.sonrasi}}));
        EXPECT_EQ(b.deger("SELECT count(*) FROM kare"), d.kayitli ? "1" : "0");
    }
}

TEST_F(DizinTest, OldStoreRecordIsMigratedOnlyForSo400m) {
    // A store made before model ids existed (written here by hand).
    {
        Baglanti b(dosya_);
        b.calistir(
            "CREATE TABLE bilgi (anahtar TEXT PRIMARY KEY, deger TEXT);"
            "INSERT INTO bilgi VALUES ('model','goruntu.mlpackage')");
    }
    EXPECT_EQ(hataMetni([&] { Dizin(dosya_, "base"); }),
              kUyusmazlik + "goruntu.mlpackage" + kUyusmazlikSonu);
    { Dizin d(dosya_, "so400m"); }
    { Dizin d(dosya_, "so400m"); }
    Baglanti b(dosya_);
    EXPECT_EQ(b.satirlar("SELECT anahtar, deger FROM bilgi"),
              (std::vector<std::vector<std::string>>{{"model", "so400m"}}));
}

TEST_F(DizinTest, WritesEachResultInItsStoredForm) {
    const std::vector<float> v = vektor(768, -0.5f);
    {
        Dizin d(dosya_, "so400m");
        const auto once = std::chrono::system_clock::now();
        d.yaz(std::vector<Cift>{
            {kare("t"), Sonuc::tamam(v)},
            {kare("h"), Sonuc::hata("Dosya okunamadı")},
            {kare("w", "/Volumes/Dış/a.nef"), Sonuc::bekliyor("Disk bağlı değil: Dış")},
            {kare("bos"), Sonuc::tamam({})},
            {kare("ö'q"), Sonuc::hata("")},
        });
        const double simdi = std::chrono::duration<double>(once.time_since_epoch()).count();
        Baglanti b(dosya_);
        EXPECT_EQ(b.satirlar("SELECT uuid, yol, durum, hata, typeof(vektor) FROM kare ORDER BY "
                             "rowid"),
                  (std::vector<std::vector<std::string>>{
                      {"t", "/f/t.nef", "tamam", "NULL", "blob"},
                      {"h", "/f/h.nef", "hata", "Dosya okunamadı", "null"},
                      {"w", "/Volumes/Dış/a.nef", "bekliyor", "Disk bağlı değil: Dış", "null"},
                      {"bos", "/f/bos.nef", "tamam", "NULL", "blob"},
                      {"ö'q", "/f/ö'q.nef", "hata", "", "null"}}));
        // One timestamp for the whole batch, taken at the write.
        EXPECT_EQ(b.deger("SELECT count(DISTINCT zaman) FROM kare"), "1");
        const double zaman = std::stod(b.deger("SELECT zaman FROM kare LIMIT 1"));
        EXPECT_GE(zaman, simdi - 1.0);
        EXPECT_LE(zaman, simdi + 60.0);

        const std::vector<unsigned char> blob = b.blob("t");
        ASSERT_EQ(blob.size(), 1536u);
        EXPECT_EQ(blob[0] | blob[1] << 8, platform::halfBits(v[0]));
        for (std::size_t i = 0; i < v.size(); ++i) {
            ASSERT_EQ(blob[2 * i] | blob[2 * i + 1] << 8, platform::halfBits(v[i])) << i;
        }
        EXPECT_TRUE(b.blob("bos").empty());
        EXPECT_EQ(b.deger("SELECT length(vektor) FROM kare WHERE uuid='bos'"), "0");
    }
}

TEST_F(DizinTest, LaterResultReplacesTheRowWhole) {
    Dizin d(dosya_, "so400m");
    d.yaz(std::vector<Cift>{{kare("a"), Sonuc::hata("bozuk")}, {kare("b"), Sonuc::tamam({1})}});
    d.yaz(std::vector<Cift>{{kare("a", "/yeni/a.jpg"), Sonuc::tamam({0.25f, 1})},
                            // within one batch the later pair wins
                            {kare("b"), Sonuc::hata("ilk")},
                            {kare("b"), Sonuc::bekliyor("Disk bağlı değil: X")}});
    Baglanti b(dosya_);
    EXPECT_EQ(b.satirlar("SELECT uuid, yol, durum, hata, length(vektor) FROM kare ORDER BY uuid"),
              (std::vector<std::vector<std::string>>{
                  {"a", "/yeni/a.jpg", "tamam", "NULL", "4"},
                  {"b", "/f/b.nef", "bekliyor", "Disk bağlı değil: X", "NULL"}}));
    EXPECT_EQ(d.bitenler(), Kume{"a"});
}

TEST_F(DizinTest, ReadsAndDeletes) {
    Dizin d(dosya_, "so400m");
    d.yaz(std::vector<Cift>{});  // an empty batch writes nothing
    EXPECT_TRUE(d.kimlikler().empty());
    EXPECT_TRUE(d.bitenler().empty());
    EXPECT_TRUE(d.sorunlular().empty());

    d.yaz(std::vector<Cift>{
        {kare("t1", "/c.jpg"), Sonuc::tamam({1, 0})},
        {kare("h1", "/b.jpg"), Sonuc::hata("r1")},
        {kare("w1", "/Ç.jpg"), Sonuc::bekliyor("Disk bağlı değil: D")},
        {kare("h2", "/a.jpg"), Sonuc::hata("r2")},
        {kare("h3", "/B.jpg"), Sonuc::hata("r3")},
        {kare("t2", "/0.jpg"), Sonuc::tamam({0, 1})},
    });
    {
        // A reason of NULL (possible only from other software) reads as empty.
        Baglanti b(dosya_);
        b.calistir("UPDATE kare SET hata=NULL WHERE uuid='h3'");
    }
    EXPECT_EQ(d.bitenler(), (Kume{"t1", "t2"}));
    EXPECT_EQ(d.kimlikler(), (Kume{"t1", "t2", "h1", "h2", "h3", "w1"}));
    // Ordered by path, byte order of the UTF-8 text.
    EXPECT_EQ(d.sorunlular(),
              (std::vector<Dizin::Sorunlu>{{"h3", "/B.jpg", "hata", ""},
                                           {"h2", "/a.jpg", "hata", "r2"},
                                           {"h1", "/b.jpg", "hata", "r1"},
                                           {"w1", "/Ç.jpg", "bekliyor", "Disk bağlı değil: D"}}));

    d.sil(std::vector<std::string>{"h1", "yok", "t2", "h1"});  // unknown ids are no error
    d.sil(std::vector<std::string>{});
    EXPECT_EQ(d.kimlikler(), (Kume{"t1", "h2", "h3", "w1"}));
    EXPECT_EQ(d.bitenler(), Kume{"t1"});

    // A moved store keeps its connection.
    Dizin tasinan = std::move(d);
    EXPECT_EQ(tasinan.bitenler(), Kume{"t1"});
}

TEST_F(DizinTest, FailedBatchLeavesEarlierBatchesAndNoneOfItself) {
    Dizin d(dosya_, "so400m");
    d.yaz(parti(1));
    d.yaz(std::vector<Cift>{{kare("degisen"), Sonuc::hata("eski")}});
    {
        // Other software refuses one id, on insert and on delete.
        Baglanti b(dosya_);
        b.calistir(
            "CREATE TRIGGER red BEFORE INSERT ON kare WHEN NEW.uuid='kotu' "
            "BEGIN SELECT RAISE(ABORT, 'reddedildi'); END;"
            "CREATE TRIGGER silme BEFORE DELETE ON kare WHEN OLD.uuid='b1-40' "
            "BEGIN SELECT RAISE(ABORT, 'silinmez'); END;");
    }
    std::vector<Cift> ikinci = parti(2);
    ikinci.insert(ikinci.begin() + 10, {kare("degisen"), Sonuc::tamam({1})});
    ikinci.insert(ikinci.begin() + 30, {kare("kotu"), Sonuc::tamam({1})});
    EXPECT_EQ(hataMetni([&] { d.yaz(ikinci); }), "Dizin yazılamadı: reddedildi");

    std::vector<std::string> silinecek;
    for (int i = 0; i < 64; ++i) silinecek.push_back("b1-" + std::to_string(i));
    EXPECT_EQ(hataMetni([&] { d.sil(silinecek); }), "Dizin silinemedi: silinmez");

    Kume beklenen;
    for (const auto& [k, s] : parti(1)) beklenen.insert(k.uuid);
    EXPECT_EQ(d.bitenler(), beklenen);
    EXPECT_EQ(d.sorunlular(),
              (std::vector<Dizin::Sorunlu>{{"degisen", "/f/degisen.nef", "hata", "eski"}}));

    // No transaction is left open: the next batch and delete go through.
    d.yaz(parti(3));
    d.sil(std::vector<std::string>{"b1-0"});
    EXPECT_EQ(d.bitenler().size(), 127u);
}

TEST_F(DizinTest, WriteMeetingAnotherWriterFailsAtOnceWithTheBusyMessage) {
    Dizin d(dosya_, "so400m");
    d.yaz(parti(1));
    Baglanti diger(dosya_);
    diger.calistir("BEGIN IMMEDIATE; INSERT INTO kare VALUES ('x','/x','hata','r',NULL,0)");

    const auto basla = std::chrono::steady_clock::now();
    EXPECT_EQ(hataMetni([&] { d.yaz(parti(2)); }), "Dizin yazılamadı: database is locked");
    EXPECT_EQ(hataMetni([&] { d.sil(std::vector<std::string>{"b1-1"}); }),
              "Dizin silinemedi: database is locked");
    EXPECT_LT(std::chrono::steady_clock::now() - basla, std::chrono::seconds(1));
    // Reads go on meanwhile (WAL) and see only committed rows.
    EXPECT_EQ(d.bitenler().size(), 64u);
    EXPECT_EQ(d.kimlikler().size(), 64u);

    diger.calistir("ROLLBACK");
    d.yaz(parti(2));
    EXPECT_EQ(d.bitenler().size(), 128u);
}

// A store as a process killed after writing one batch leaves it: the batch in the log,
// which no connection has checkpointed.
void olduruldu(const fs::path& dosya) {
    const pid_t cocuk = ::fork();
    ASSERT_GE(cocuk, 0);
    if (cocuk == 0) {
        try {
            Dizin d(dosya, "so400m");
            d.yaz(parti(1));
            ::raise(SIGKILL);  // with the store open
        } catch (...) {
        }
        ::_exit(2);
    }
    int durum = 0;
    ASSERT_EQ(::waitpid(cocuk, &durum, 0), cocuk);
    ASSERT_TRUE(WIFSIGNALED(durum));
    ASSERT_TRUE(fs::exists(dosya.string() + "-wal"));
}

// Opening waits out another connection's lock: the recovery of the log a killed process
// left (which every connection opening the store meets while it lasts) and another
// program's write transaction (which the model record meets). While the lock is held the
// opening keeps waiting; once it goes, the store opens whole. A lock that outlasts the
// wait fails the opening with DizinMesgul and SQLite's busy message. The open store's
// writes still fail at once (WriteMeetingAnotherWriterFailsAtOnceWithTheBusyMessage).
TEST_F(DizinTest, OpeningWaitsOutAnotherConnectionsLock) {
    struct Kilit {
        virtual ~Kilit() = default;
        virtual void birak() = 0;
    };
    struct Kurtarma : Kilit {
        explicit Kurtarma(const fs::path& d) : k(d) {}
        void birak() override { k.birak(); }
        test::KurtarmaKilidi k;
    };
    struct Yazan : Kilit {
        explicit Yazan(const fs::path& d) : b(d) { b.calistir("BEGIN IMMEDIATE"); }
        void birak() override { b.calistir("ROLLBACK"); }
        Baglanti b;
    };
    struct Durum {
        const char* ad;
        const char* dosya;
        std::function<std::unique_ptr<Kilit>(const fs::path&)> tut;
    };
    const Durum durumlar[] = {
        {"the log being recovered", "kurtarma.sqlite",
         [](const fs::path& d) -> std::unique_ptr<Kilit> { return std::make_unique<Kurtarma>(d); }},
        {"another program's write transaction", "yazan.sqlite",
         [](const fs::path& d) -> std::unique_ptr<Kilit> { return std::make_unique<Yazan>(d); }},
    };
    for (const Durum& durum : durumlar) {
        SCOPED_TRACE(durum.ad);
        const fs::path dosya = klasor_ / durum.dosya;
        olduruldu(dosya);
        if (HasFatalFailure()) return;

        // Released while the opening waits: it opens, with the killed writer's batch.
        {
            std::unique_ptr<Kilit> kilit = durum.tut(dosya);
            std::atomic<bool> basladi{false};
            std::atomic<bool> bitti{false};
            std::string hata;
            std::size_t bitenler = 0;
            std::thread acan([&] {
                basladi = true;
                try {
                    Dizin d(dosya, "so400m");
                    bitenler = d.bitenler().size();
                } catch (const std::exception& e) {
                    hata = e.what();
                }
                bitti = true;
            });
            while (!basladi) std::this_thread::yield();
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            EXPECT_FALSE(bitti) << "the opening did not wait for the lock: " << hata;
            kilit->birak();
            acan.join();
            EXPECT_EQ(hata, "");
            EXPECT_EQ(bitenler, 64u);
        }

        // Held past the wait: the busy error, of the type a caller may try again on.
        {
            std::unique_ptr<Kilit> kilit = durum.tut(dosya);
            try {
                Dizin d(dosya, "so400m", std::chrono::milliseconds(100));
                ADD_FAILURE() << "opened under the lock";
            } catch (const DizinMesgul& h) {
                EXPECT_EQ(h.alan(), "Dizin");
                EXPECT_EQ(h.kod(), 1);
                EXPECT_EQ(h.aciklama(), "Dizin komut: database is locked");
            }
        }
        Dizin d(dosya, "so400m");
        EXPECT_EQ(d.bitenler().size(), 64u);
    }
}

// A process killed while it makes a new store, at each of the making's commits in turn,
// leaves no store or a whole one (both tables and the model record), never a file
// without its tables that a reader would take for a broken store; the next opening makes
// or opens it, and clears what the killed maker left beside it.
TEST_F(DizinTest, StoreKilledWhileBeingMadeIsWholeOrAbsent) {
    int yok = 0;
    int butun = 0;
    for (int olum = 1; olum <= 8; ++olum) {
        SCOPED_TRACE(olum);
        const fs::path klasor = klasor_ / ("yapim" + std::to_string(olum));
        const fs::path dosya = klasor / "dizin.sqlite";
        const pid_t cocuk = ::fork();
        ASSERT_GE(cocuk, 0);
        if (cocuk == 0) {
            // Every connection of the child kills it at the process's commit number `olum`.
            static int kalan;
            kalan = olum;
            const auto kur = [](sqlite3* db, const char**, const sqlite3_api_routines*) -> int {
                sqlite3_commit_hook(
                    db,
                    [](void*) -> int {
                        if (--kalan == 0) ::raise(SIGKILL);
                        return 0;
                    },
                    nullptr);
                return SQLITE_OK;
            };
            using Giris = int (*)(sqlite3*, const char**, const sqlite3_api_routines*);
            sqlite3_auto_extension(reinterpret_cast<void (*)()>(static_cast<Giris>(kur)));
            try {
                Dizin d(dosya, "so400m");
            } catch (...) {
                ::_exit(2);
            }
            ::_exit(0);
        }
        int durum = 0;
        ASSERT_EQ(::waitpid(cocuk, &durum, 0), cocuk);
        ASSERT_TRUE(WIFSIGNALED(durum) || (WIFEXITED(durum) && WEXITSTATUS(durum) == 0));

        if (fs::exists(dosya)) {
            Baglanti b(dosya);
            EXPECT_EQ(b.deger("SELECT count(*) FROM sqlite_schema WHERE type='table' AND name IN "
                              "('bilgi','kare')"),
                      "2");
            EXPECT_EQ(b.deger("SELECT deger FROM bilgi WHERE anahtar='model'"), "so400m");
            ++butun;
        } else {
            ++yok;
        }
        Dizin d(dosya, "so400m");
        EXPECT_TRUE(d.kimlikler().empty());
        std::vector<std::string> kalanlar;
        for (const auto& e : fs::directory_iterator(klasor))
            if (e.path().filename().string().starts_with(".dizin.sqlite."))
                kalanlar.push_back(e.path().filename().string());
        EXPECT_EQ(kalanlar, std::vector<std::string>{});
    }
    // The kills landed both before the store was in place and after.
    EXPECT_GT(yok, 0);
    EXPECT_GT(butun, 0);
}

// A store whose file went away under it (folder deleted, a fresh store put in its
// place, renamed) refuses every later write and delete instead of writing into the
// orphaned file and reporting success.
TEST_F(DizinTest, WriteToAFileDeletedOrReplacedAfterOpeningFails) {
    const std::string kMesaj = "dizin dosyası açıldıktan sonra silinmiş ya da değiştirilmiş";
    struct Durum {
        const char* ad;
        std::function<void(const fs::path& klasor, const fs::path& dosya)> bozar;
        std::size_t yenidenAcinca;  // rows found when the path is opened again
    };
    const std::vector<Durum> durumlar = {
        {"klasor silindi", [](const fs::path& k, const fs::path&) { fs::remove_all(k); }, 0},
        {"yerine yeni dizin",
         [](const fs::path&, const fs::path& d) {
             fs::remove(d);
             fs::remove(fs::path(d.string() + "-wal"));
             fs::remove(fs::path(d.string() + "-shm"));
             Dizin yeni(d, "so400m");
         },
         0},
        {"adi degisti",
         [](const fs::path& k, const fs::path& d) { fs::rename(d, k / "baska.sqlite"); }, 0},
    };
    for (const Durum& durum : durumlar) {
        SCOPED_TRACE(durum.ad);
        const fs::path klasor = klasor_ / durum.ad;
        const fs::path dosya = klasor / "dizin.sqlite";
        Dizin d(dosya, "so400m");
        d.yaz(parti(1));
        durum.bozar(klasor, dosya);
        EXPECT_EQ(hataMetni([&] { d.yaz(parti(2)); }), "Dizin yazılamadı: " + kMesaj);
        EXPECT_EQ(hataMetni([&] { d.sil(std::vector<std::string>{"b1-1"}); }),
                  "Dizin silinemedi: " + kMesaj);
        Dizin yeniden(dosya, "so400m");
        EXPECT_EQ(yeniden.kimlikler().size(), durum.yenidenAcinca);
    }
}

TEST_F(DizinTest, FileThatIsNotAStoreGivesTheStoreError) {
    const std::string cop(8192, 'x');
    std::ofstream(dosya_, std::ios::binary) << cop;
    EXPECT_EQ(hataMetni([&] { Dizin(dosya_, "so400m"); }), "Dizin komut: file is not a database");
    std::string simdi(cop.size() + 1, '\0');
    std::ifstream(dosya_, std::ios::binary)
        .read(simdi.data(), static_cast<std::streamsize>(simdi.size()));
    simdi.resize(fs::file_size(dosya_));
    EXPECT_EQ(simdi, cop) << "file changed";

    // A folder where the file should be cannot be opened.
    const fs::path klasor = klasor_ / "klasor.sqlite";
    fs::create_directory(klasor);
    EXPECT_EQ(hataMetni([&] { Dizin(klasor, "so400m"); }).rfind("Dizin açılamadı: ", 0), 0u);

    // A parent that is a file: the platform's error passes through.
    EXPECT_THROW(Dizin(dosya_ / "alt.sqlite", "so400m"), fs::filesystem_error);
}

TEST_F(DizinTest, NullsAndOddValuesFromOtherSoftwareDoNotStopReads) {
    {
        // Tables made by other software without the NOT NULL constraints.
        Baglanti b(dosya_);
        b.calistir(
            "CREATE TABLE bilgi (anahtar TEXT PRIMARY KEY, deger TEXT);"
            "CREATE TABLE kare (uuid TEXT PRIMARY KEY, yol TEXT, durum TEXT, hata TEXT,"
            " vektor BLOB, zaman REAL);"
            "INSERT INTO bilgi VALUES ('model', NULL);"
            "INSERT INTO kare VALUES (NULL, '/n.jpg', 'tamam', NULL, x'0000', 0);"
            "INSERT INTO kare VALUES (NULL, '/m.jpg', 'hata', 'r', NULL, 0);"
            "INSERT INTO kare VALUES ('yolsuz', NULL, 'hata', NULL, NULL, 0);"
            "INSERT INTO kare VALUES ('durumsuz', '/d.jpg', NULL, 'r', NULL, 0);"
            "INSERT INTO kare VALUES (42, '/s.jpg', 'bekliyor', 7, NULL, 0);"
            "INSERT INTO kare VALUES ('iyi', '/i.jpg', 'tamam', NULL, x'0000', 0);");
    }
    // A NULL model record counts as none: the store takes the requested model.
    Dizin d(dosya_, "so400m");
    EXPECT_EQ(Baglanti(dosya_).deger("SELECT deger FROM bilgi WHERE anahtar='model'"), "so400m");
    // Rows without an id are left out; other NULL texts read as empty.
    EXPECT_EQ(d.bitenler(), Kume{"iyi"});
    EXPECT_EQ(d.kimlikler(), (Kume{"yolsuz", "durumsuz", "42", "iyi"}));
    EXPECT_EQ(d.sorunlular(), (std::vector<Dizin::Sorunlu>{{"yolsuz", "", "hata", ""},
                                                           {"42", "/s.jpg", "bekliyor", "7"}}));
    // The rows can still be replaced and deleted by id.
    d.yaz(std::vector<Cift>{{kare("yolsuz"), Sonuc::tamam({1})}});
    d.sil(std::vector<std::string>{"durumsuz"});
    EXPECT_EQ(d.bitenler(), (Kume{"iyi", "yolsuz"}));

    // A table dropped by other software: reads give nothing, a write fails cleanly.
    Baglanti(dosya_).calistir("DROP TABLE kare");
    EXPECT_TRUE(d.bitenler().empty());
    EXPECT_TRUE(d.kimlikler().empty());
    EXPECT_TRUE(d.sorunlular().empty());
    EXPECT_EQ(hataMetni([&] { d.yaz(parti(1)); }), "Dizin yazılamadı: no such table: kare");
    EXPECT_EQ(hataMetni([&] { d.sil(std::vector<std::string>{"a"}); }),
              "Dizin silinemedi: no such table: kare");
}

TEST_F(DizinTest, WriterKilledMidBatchLeavesAHealthyStoreOfWholeBatches) {
    // Several kills at different moments of a batch, each on its own store.
    for (const useconds_t gecikme : {0u, 700u, 2000u, 5000u}) {
        SCOPED_TRACE(gecikme);
        const fs::path dosya = klasor_ / ("olum" + std::to_string(gecikme) + ".sqlite");
        { Dizin d(dosya, "so400m"); }
        int boru[2];
        ASSERT_EQ(::pipe(boru), 0);
        const pid_t cocuk = ::fork();
        ASSERT_GE(cocuk, 0);
        if (cocuk == 0) {
            // The child writes batches until it is killed, reporting each commit.
            ::close(boru[0]);
            try {
                Dizin d(dosya, "so400m");
                for (int b = 0;; ++b) {
                    d.yaz(parti(b, 768));
                    const char c = 'b';
                    if (::write(boru[1], &c, 1) != 1) ::_exit(3);
                }
            } catch (...) {
                ::_exit(2);
            }
        }
        ::close(boru[1]);
        // Let a few batches commit, then kill the child while it writes the next ones.
        char c = 0;
        for (int i = 0; i < 3; ++i) ASSERT_EQ(::read(boru[0], &c, 1), 1);
        ::usleep(gecikme);
        ::kill(cocuk, SIGKILL);
        int durum = 0;
        ASSERT_EQ(::waitpid(cocuk, &durum, 0), cocuk);
        ::close(boru[0]);
        ASSERT_TRUE(WIFSIGNALED(durum)) << "child ended by itself with " << WEXITSTATUS(durum);

        {
            Baglanti b(dosya);
            EXPECT_EQ(b.deger("PRAGMA integrity_check"), "ok");
        }
        Dizin d(dosya, "so400m");
        std::map<std::string, int> partiBasina;
        for (const std::string& uuid : d.bitenler()) {
            ++partiBasina[uuid.substr(0, uuid.find('-'))];
        }
        EXPECT_GE(partiBasina.size(), 3u);
        for (int b = 0; b < static_cast<int>(partiBasina.size()); ++b) {
            EXPECT_EQ(partiBasina["b" + std::to_string(b)], 64) << "batch " << b;
        }
        // And the store takes writes again.
        d.yaz(parti(1000));
        EXPECT_EQ(d.bitenler().size(), 64 * (partiBasina.size() + 1));
    }
}

}  // namespace
}  // namespace sakvel
