// Scanner tests. Most run the scanner over fake steps (a store kept in memory and an
// encoder that answers by the photo's path), so that timing is in the test's hands:
// photos can be held in flight, counted and released. One test runs the real store
// under a second connection's write lock, and one scans real image files with a tiny
// model into a real store.

#include "SakvelCore/Tarayici.hpp"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <semaphore>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include "Platform/Float16.hpp"
#include "Platform/Image/testing/Fixtures.hpp"
#include "Platform/Image/testing/Workers.hpp"
#include "Platform/Model/testing/TinyModel.hpp"
#include "Platform/testing/TimeLimits.hpp"
#include "SakvelCore/GoruntuHatasi.hpp"
#include "SakvelCore/GoruntuModeli.hpp"
#include "SakvelCore/Hata.hpp"

namespace sakvel {
namespace {

using namespace std::chrono_literals;

using Sonuc = Dizin::Sonuc;

Kare kare(int i, std::string yol = {}) {
    if (yol.empty()) yol = "/foto/" + std::to_string(i) + ".jpg";
    return Kare{"k" + std::to_string(i), yol, "JPG", false, std::nullopt, i};
}

std::vector<Kare> liste(int n) {
    std::vector<Kare> l;
    for (int i = 0; i < n; ++i) l.push_back(kare(i));
    return l;
}

// Waits for `kosul` (at most kStateLimit); false when it never held.
template <class F>
bool bekle(F kosul) {
    const auto son = std::chrono::steady_clock::now() + platform::testing::kStateLimit;
    while (!kosul()) {
        if (std::chrono::steady_clock::now() > son) return false;
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

// A gate photos wait at until the test opens it.
struct Kapi {
    std::mutex m;
    std::condition_variable cv;
    bool acik = false;
    void ac() {
        {
            std::lock_guard<std::mutex> l(m);
            acik = true;
        }
        cv.notify_all();
    }
    void gec() {
        std::unique_lock<std::mutex> l(m);
        cv.wait(l, [&] { return acik; });
    }
};

// The fake store and encoder. Shared by the test and every step (the encoder may
// outlive the scanner), so all of it is owned jointly.
struct Sahte {
    // Store.
    std::mutex m;
    std::unordered_set<std::string> biten;     // ids stored as "tamam"
    std::map<std::string, Sonuc> satirlar;     // every stored row
    std::vector<Tarayici::Sonuclar> partiler;  // batches written, in order
    int yazmaDenemesi = 0;
    int reddetPartiden = 0;            // 1-based write from which writes throw; 0 = never
    std::vector<std::string> olaylar;  // "yaz" / "bildir", on the scanning thread
    std::vector<std::thread::id> yazanIplik;

    // Encoder. `once` runs at the start of every photo (set before the scan).
    std::function<void(const Kare&, int sira)> once;
    std::atomic<int> basladi{0};
    std::atomic<int> bitti{0};
    std::atomic<int> ucusta{0};
    std::atomic<int> enCok{0};

    std::vector<float> gom(const Kare& k) {
        const int sira = basladi.fetch_add(1);
        const int simdi = ucusta.fetch_add(1) + 1;
        for (int eski = enCok.load(); simdi > eski && !enCok.compare_exchange_weak(eski, simdi);) {
        }
        struct Cikis {
            Sahte& s;
            ~Cikis() {
                s.ucusta.fetch_sub(1);
                s.bitti.fetch_add(1);
            }
        } cikis{*this};
        if (once) once(k, sira);
        const std::string& y = k.yol;
        if (y.starts_with("disk:")) throw GoruntuHatasi::diskYok(y.substr(5));
        if (y == "yok") throw GoruntuHatasi::dosyaYok();
        if (y == "bozuk") throw GoruntuHatasi::okunamadi();
        if (y == "hata") throw Hata("Model", 7, "Tahmin başarısız");
        if (y == "istisna") throw std::runtime_error("beklenmeyen");
        return {0.6f, 0.8f};
    }

    void yaz(const Tarayici::Sonuclar& sonuclar) {
        std::lock_guard<std::mutex> l(m);
        ++yazmaDenemesi;
        yazanIplik.push_back(std::this_thread::get_id());
        if (reddetPartiden > 0 && yazmaDenemesi >= reddetPartiden)
            throw Hata("Dizin", 1, "Dizin yazılamadı: database is locked");
        for (const auto& [k, s] : sonuclar) {
            satirlar.insert_or_assign(k.uuid, s);
            if (std::holds_alternative<Sonuc::Tamam>(s.durum))
                biten.insert(k.uuid);
            else
                biten.erase(k.uuid);
        }
        partiler.push_back(sonuclar);
        olaylar.push_back("yaz");
    }

    static Tarayici::Adimlar adimlar(const std::shared_ptr<Sahte>& s) {
        return {[s] {
                    std::lock_guard<std::mutex> l(s->m);
                    return s->biten;
                },
                [s](const Tarayici::Sonuclar& sonuclar) { s->yaz(sonuclar); },
                [s](const Kare& k) { return s->gom(k); }};
    }
};

// Runs a scan and keeps its reports.
struct Tarama {
    std::vector<Tarayici::Ilerleme> raporlar;
    std::vector<std::thread::id> raporIplik;

    void calistir(Tarayici& t, const std::vector<Kare>& l, Sahte* s = nullptr) {
        t.tara(l, [&, s](const Tarayici::Ilerleme& i) {
            raporlar.push_back(i);
            raporIplik.push_back(std::this_thread::get_id());
            if (s) {
                std::lock_guard<std::mutex> k(s->m);
                s->olaylar.push_back("bildir");
            }
        });
    }
};

TEST(Tarayici, NothingPendingStartsNothingWritesNothingReportsNothing) {
    struct Durum {
        const char* ad;
        int uzunluk;
        bool hepsiBitmis;
    };
    for (const Durum d : {Durum{"empty list", 0, false}, Durum{"all done", 40, true}}) {
        SCOPED_TRACE(d.ad);
        auto s = std::make_shared<Sahte>();
        const auto l = liste(d.uzunluk);
        if (d.hepsiBitmis)
            for (const Kare& k : l) s->biten.insert(k.uuid);
        Tarayici t(Sahte::adimlar(s));
        Tarama tarama;
        tarama.calistir(t, l);
        EXPECT_EQ(s->basladi.load(), 0);
        EXPECT_EQ(s->yazmaDenemesi, 0);
        EXPECT_TRUE(tarama.raporlar.empty());
    }
}

TEST(Tarayici, BatchesOf64AndRemainderWithCountsThatAddUp) {
    // 150 photos, 20 of them done before; of the 130 pending, 2 wait for their disk,
    // 1 is missing and 127 embed.
    auto s = std::make_shared<Sahte>();
    auto l = liste(150);
    for (int i = 0; i < 20; ++i) s->biten.insert(l[i].uuid);
    l[30].yol = "disk:Kart";
    l[31].yol = "disk:Kart";
    l[40].yol = "yok";
    s->satirlar.emplace(l[40].uuid, Sonuc::hata("Dosya bulunamadı"));  // failed before: retried

    Tarayici t(Sahte::adimlar(s));
    Tarama tarama;
    tarama.calistir(t, l, s.get());

    EXPECT_EQ(s->basladi.load(), 130);
    ASSERT_GE(tarama.raporlar.size(), 2u);
    ASSERT_EQ(s->partiler.size(), tarama.raporlar.size());
    for (std::size_t i = 0; i + 1 < s->partiler.size(); ++i)
        EXPECT_GE(s->partiler[i].size(), 64u) << "batch " << i;
    // Every write is followed by its report, and the last report follows the remainder.
    for (std::size_t i = 0; i < s->olaylar.size(); ++i)
        EXPECT_EQ(s->olaylar[i], i % 2 == 0 ? "yaz" : "bildir") << i;
    EXPECT_EQ(s->olaylar.back(), "bildir");

    // Each pending photo written once, no done photo written again.
    std::map<std::string, int> kac;
    for (const auto& parti : s->partiler)
        for (const auto& [k, sonuc] : parti) ++kac[k.uuid];
    EXPECT_EQ(kac.size(), 130u);
    for (const auto& [uuid, n] : kac) EXPECT_EQ(n, 1) << uuid;
    for (int i = 0; i < 20; ++i) EXPECT_FALSE(kac.contains(l[i].uuid));

    // Reports grow batch by batch and end with every photo looked at.
    std::int64_t oncekiBiten = 20;
    for (const auto& r : tarama.raporlar) {
        EXPECT_GT(r.biten, oncekiBiten);
        EXPECT_EQ(r.toplam, 150 - r.hata - r.bekleyen);
        EXPECT_GT(r.hiz, 0.0);
        oncekiBiten = r.biten;
    }
    const auto& son = tarama.raporlar.back();
    EXPECT_EQ(son.biten, 147);
    EXPECT_EQ(son.hata, 1);
    EXPECT_EQ(son.bekleyen, 2);
    EXPECT_EQ(son.toplam, 147);
    EXPECT_EQ(son.biten + son.hata + son.bekleyen, 150);
    EXPECT_EQ(son.kalanSaniye(), 0.0);

    // Writes and reports happen on the scanning thread only.
    for (auto id : s->yazanIplik) EXPECT_EQ(id, std::this_thread::get_id());
    for (auto id : tarama.raporIplik) EXPECT_EQ(id, std::this_thread::get_id());
}

TEST(Tarayici, EachOutcomeIsStoredWithItsReason) {
    struct Durum {
        const char* yol;
        Sonuc beklenen;
    };
    const std::vector<Durum> durumlar = {
        {"/foto/iyi.jpg", Sonuc::tamam({0.6f, 0.8f})},
        {"disk:Kart", Sonuc::bekliyor("Disk bağlı değil: Kart")},
        {"yok", Sonuc::hata("Dosya bulunamadı")},
        {"bozuk", Sonuc::hata("Dosya okunamadı ya da biçim desteklenmiyor")},
        {"hata", Sonuc::hata("Error Domain=Model Code=7 \"Tahmin başarısız\"")},
        {"istisna", Sonuc::hata("beklenmeyen")},
    };
    auto s = std::make_shared<Sahte>();
    std::vector<Kare> l;
    for (std::size_t i = 0; i < durumlar.size(); ++i)
        l.push_back(kare(static_cast<int>(i), durumlar[i].yol));
    Tarayici t(Sahte::adimlar(s));
    Tarama tarama;
    tarama.calistir(t, l);

    for (std::size_t i = 0; i < durumlar.size(); ++i) {
        SCOPED_TRACE(durumlar[i].yol);
        ASSERT_TRUE(s->satirlar.contains(l[i].uuid));
        EXPECT_EQ(s->satirlar.at(l[i].uuid), durumlar[i].beklenen);
    }
    ASSERT_EQ(tarama.raporlar.size(), 1u);
    const auto& r = tarama.raporlar[0];
    EXPECT_EQ(r.biten, 1);
    EXPECT_EQ(r.hata, 4);
    EXPECT_EQ(r.bekleyen, 1);
    EXPECT_EQ(r.toplam, 1);  // 6 photos less 4 failed and 1 waiting
}

TEST(Tarayici, NeverMoreThanEsZamanliPhotosInFlight) {
    for (int esZamanli : {1, 2, 6}) {
        SCOPED_TRACE(esZamanli);
        auto s = std::make_shared<Sahte>();
        // The first photos hold until as many as allowed are in flight together (or
        // the wait's bound passes), so the limit is reached; the rest run briefly, so that a
        // scanner starting too many would show it.
        auto gelen = std::make_shared<std::atomic<int>>(0);
        s->once = [gelen, esZamanli](const Kare&, int sira) {
            if (sira < esZamanli) {
                gelen->fetch_add(1);
                bekle([&] { return gelen->load() >= esZamanli; });
            } else {
                std::this_thread::sleep_for(1ms);
            }
        };
        Tarayici t(Sahte::adimlar(s));
        t.esZamanli = esZamanli;
        Tarama tarama;
        tarama.calistir(t, liste(60));
        EXPECT_EQ(s->enCok.load(), esZamanli);
        EXPECT_EQ(s->satirlar.size(), 60u);
    }
}

TEST(Tarayici, StopAfterTenStartedFinishesTheStartedOnesWithOneLastReport) {
    auto s = std::make_shared<Sahte>();
    auto izin = std::make_shared<std::counting_semaphore<>>(0);
    s->once = [izin](const Kare&, int) { izin->acquire(); };
    Tarayici t(Sahte::adimlar(s));
    Tarama tarama;
    std::thread tarayan([&] { tarama.calistir(t, liste(100)); });

    // Six in flight; let four finish so that photos 7 to 10 start; then stop.
    const bool alti = bekle([&] { return s->basladi.load() == 6; });
    if (alti) izin->release(4);
    const bool on = alti && bekle([&] { return s->basladi.load() == 10; });
    t.iptal();
    izin->release(100);
    tarayan.join();
    ASSERT_TRUE(alti && on);

    const int basladi = s->basladi.load();
    EXPECT_GE(basladi, 10);
    EXPECT_LE(basladi, 11);
    EXPECT_EQ(static_cast<int>(s->satirlar.size()), basladi);
    ASSERT_EQ(tarama.raporlar.size(), 1u);
    EXPECT_EQ(tarama.raporlar[0].biten, basladi);
    EXPECT_EQ(tarama.raporlar[0].toplam, 100);
    EXPECT_TRUE(t.durdur.load());
}

TEST(Tarayici, StoppingFromAnotherThreadMidScanIsConsistent) {
    // Stops land at different moments; whatever was started is written and reported.
    for (int turn = 0; turn < 6; ++turn) {
        SCOPED_TRACE(turn);
        auto s = std::make_shared<Sahte>();
        Tarayici t(Sahte::adimlar(s));
        t.parti = 16;
        Tarama tarama;
        std::thread durduran([&] {
            bekle([&] { return s->basladi.load() >= turn * 40; });
            t.durdur = true;
        });
        tarama.calistir(t, liste(2000));
        durduran.join();
        const int basladi = s->basladi.load();
        EXPECT_EQ(static_cast<int>(s->satirlar.size()), basladi);
        if (basladi == 0) {
            EXPECT_TRUE(tarama.raporlar.empty());  // stopped before the first photo
        } else {
            ASSERT_FALSE(tarama.raporlar.empty());
            EXPECT_EQ(tarama.raporlar.back().biten, basladi);
        }
    }
}

TEST(Tarayici, StoreThatRefusesWritesEndsTheScanAtOnce) {
    struct Durum {
        const char* ad;
        int reddetPartiden;
        int hizli;  // photos that run at once; the rest wait at the gate
        std::size_t raporlar;
    };
    // A batch holds at most 70 results here (63 plus what finishes while the loop
    // waits for a slot), so 138 quick photos always fill a second batch.
    for (const Durum d : {Durum{"first batch", 1, 64, 0}, Durum{"second batch", 2, 138, 1}}) {
        SCOPED_TRACE(d.ad);
        auto s = std::make_shared<Sahte>();
        s->reddetPartiden = d.reddetPartiden;
        // Photos after the first batches stay in flight until the gate opens, so the
        // scan ends while they are still running.
        auto kapi = std::make_shared<Kapi>();
        const int hizli = d.hizli;
        s->once = [kapi, hizli](const Kare&, int sira) {
            if (sira >= hizli) kapi->gec();
        };
        auto t = std::make_unique<Tarayici>(Sahte::adimlar(s));
        Tarama tarama;
        try {
            tarama.calistir(*t, liste(400));
            ADD_FAILURE() << "tara returned normally";
        } catch (const Hata& e) {
            EXPECT_EQ(e.alan(), "Dizin");
            EXPECT_EQ(e.kod(), 1);
            EXPECT_EQ(e.aciklama(), "Dizin yazılamadı: database is locked");
        }
        EXPECT_EQ(s->yazmaDenemesi, d.reddetPartiden);
        EXPECT_EQ(tarama.raporlar.size(), d.raporlar);
        EXPECT_EQ(s->partiler.size(), d.raporlar);  // earlier batches stay stored

        // The scanner goes away while photos are in flight; they finish on their own,
        // are neither written nor reported, and then let go of everything they held.
        t.reset();
        kapi->ac();
        EXPECT_TRUE(bekle([&] { return s.use_count() == 1; }));
        EXPECT_EQ(s->bitti.load(), s->basladi.load());
        EXPECT_EQ(s->yazmaDenemesi, d.reddetPartiden);
        EXPECT_EQ(tarama.raporlar.size(), d.raporlar);
    }
}

TEST(Tarayici, RealStoreLockedByAnotherConnectionFailsTheScanWithItsError) {
    const auto klasor =
        std::filesystem::temp_directory_path() / ("tarayici-" + std::to_string(::getpid()));
    std::filesystem::remove_all(klasor);
    const auto dosya = klasor / "dizin-base.sqlite";
    auto dizin = std::make_shared<Dizin>(dosya, "base");
    auto sahte = std::make_shared<Sahte>();
    Tarayici::Adimlar adimlar{[dizin] { return dizin->bitenler(); },
                              [dizin](const Tarayici::Sonuclar& s) { dizin->yaz(s); },
                              [sahte](const Kare& k) { return sahte->gom(k); }};

    sqlite3* baska = nullptr;
    ASSERT_EQ(sqlite3_open(dosya.c_str(), &baska), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(baska, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    auto l = liste(10);
    l[3].yol = "yok";
    {
        Tarayici t(adimlar);
        Tarama tarama;
        try {
            tarama.calistir(t, l);
            ADD_FAILURE() << "tara returned normally";
        } catch (const Hata& e) {
            EXPECT_EQ(e.alan(), "Dizin");
            EXPECT_TRUE(e.aciklama().starts_with("Dizin yazılamadı: ")) << e.aciklama();
        }
        EXPECT_TRUE(tarama.raporlar.empty());
    }
    ASSERT_EQ(sqlite3_exec(baska, "ROLLBACK", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(baska);
    EXPECT_TRUE(dizin->kimlikler().empty());

    // The next scan writes everything; the one after retries only the failed photo.
    for (int tur : {1, 2}) {
        SCOPED_TRACE(tur);
        Tarayici t(adimlar);
        Tarama tarama;
        const int once = sahte->basladi.load();
        tarama.calistir(t, l);
        EXPECT_EQ(sahte->basladi.load() - once, tur == 1 ? 10 : 1);
        ASSERT_EQ(tarama.raporlar.size(), 1u);
        EXPECT_EQ(tarama.raporlar[0].biten, 9);
        EXPECT_EQ(tarama.raporlar[0].hata, 1);
        EXPECT_EQ(tarama.raporlar[0].toplam, 9);
    }
    EXPECT_EQ(dizin->bitenler().size(), 9u);
    ASSERT_EQ(dizin->sorunlular().size(), 1u);
    EXPECT_EQ(dizin->sorunlular()[0].neden, "Dosya bulunamadı");
    std::filesystem::remove_all(klasor);
}

TEST(Tarayici, RemainingSeconds) {
    struct Durum {
        std::int64_t toplam, biten;
        double hiz;
        std::optional<double> beklenen;
    };
    for (const Durum d : {Durum{1000, 400, 20.0, 30.0}, Durum{1000, 400, 0.0, std::nullopt},
                          Durum{10, 10, 5.0, 0.0}, Durum{1000, 400, -1.0, std::nullopt}}) {
        Tarayici::Ilerleme i;
        i.toplam = d.toplam;
        i.biten = d.biten;
        i.hiz = d.hiz;
        EXPECT_EQ(i.kalanSaniye(), d.beklenen) << d.toplam << " " << d.biten << " " << d.hiz;
    }
}

TEST(Tarayici, MeasureEmbedsEveryPhotoInParallelAndIgnoresErrors) {
    auto s = std::make_shared<Sahte>();
    Tarayici t(Sahte::adimlar(s));
    EXPECT_EQ(t.olc({}), 0.0);
    EXPECT_EQ(s->basladi.load(), 0);

    // Every photo fails; the first two wait for each other, which only works on
    // more than one thread.
    const int iki = std::thread::hardware_concurrency() > 1 ? 2 : 1;
    auto gelen = std::make_shared<std::atomic<int>>(0);
    s->once = [gelen, iki](const Kare&, int sira) {
        if (sira < iki) {
            gelen->fetch_add(1);
            bekle([&] { return gelen->load() >= iki; });
        }
    };
    std::vector<Kare> l;
    for (int i = 0; i < 50; ++i) l.push_back(kare(i, i % 2 ? "yok" : "bozuk"));
    const double hiz = t.olc(l);
    EXPECT_EQ(s->basladi.load(), 50);
    EXPECT_GE(s->enCok.load(), iki);
    EXPECT_GT(hiz, 0.0);
    EXPECT_LE(hiz, 50 / 0.001);
    EXPECT_TRUE(s->satirlar.empty());
}

// The stored binary16 vector of a photo, as floats.
std::vector<float> kayitliVektor(const std::filesystem::path& dosya, const std::string& uuid) {
    sqlite3* db = nullptr;
    std::vector<float> v;
    if (sqlite3_open_v2(dosya.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db, "SELECT vektor FROM kare WHERE uuid=?", -1, &st, nullptr);
        sqlite3_bind_text(st, 1, uuid.c_str(), -1, SQLITE_TRANSIENT);
        if (sqlite3_step(st) == SQLITE_ROW) {
            const auto* b = static_cast<const unsigned char*>(sqlite3_column_blob(st, 0));
            for (int i = 0; i + 1 < sqlite3_column_bytes(st, 0); i += 2)
                v.push_back(platform::halfValue(static_cast<std::uint16_t>(b[i] | b[i + 1] << 8)));
        }
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    return v;
}

TEST(Tarayici, ScansRealPhotosWithATinyModelIntoTheStore) {
    namespace fx = platform::fixtures;
    fx::useTestWorkers();
    fx::TempDir tmp;
    platform::testing::writeTinyModelFolder(tmp.path() / "base");
    auto model = std::make_shared<GoruntuModeli>(tmp.path() / "base" / "goruntu.mlpackage",
                                                 tmp.path() / "derlenmis");
    const auto dosya = tmp.path() / "dizin-base.sqlite";
    auto dizin = std::make_shared<Dizin>(dosya, model->ad());

    fx::writeJpeg(fx::solid(640, 480, {200, 30, 30}), tmp.file("kirmizi.jpg"));
    fx::writeJpeg(fx::quadrants(1200, 900), tmp.file("dörtlü ağaç.jpg"));
    std::ofstream(tmp.file("metin.jpg")) << "bu bir resim değil";
    // 30 photos: 27 readable (two pictures, each many times), one missing, one that is
    // not an image, one on a disk that is not connected.
    std::vector<Kare> l;
    for (int i = 0; i < 27; ++i)
        l.push_back(kare(i, tmp.file(i % 3 ? "kirmizi.jpg" : "dörtlü ağaç.jpg")));
    l.push_back(kare(27, tmp.file("yok.jpg")));
    l.push_back(kare(28, tmp.file("metin.jpg")));
    l.push_back(kare(29, "/Volumes/SakvelTestKart/DCIM/a.jpg"));

    Tarayici t(model, dizin);
    t.parti = 8;
    Tarama tarama;
    tarama.calistir(t, l);

    ASSERT_GE(tarama.raporlar.size(), 3u);
    const auto& son = tarama.raporlar.back();
    EXPECT_EQ(son.biten, 27);
    EXPECT_EQ(son.hata, 2);
    EXPECT_EQ(son.bekleyen, 1);
    EXPECT_EQ(son.toplam, 27);
    EXPECT_EQ(dizin->bitenler().size(), 27u);
    std::map<std::string, std::string> nedenler;
    for (const auto& r : dizin->sorunlular()) nedenler[r.uuid] = r.durum + ": " + r.neden;
    EXPECT_EQ(nedenler, (std::map<std::string, std::string>{
                            {"k27", "hata: Dosya bulunamadı"},
                            {"k28", "hata: Dosya okunamadı ya da biçim desteklenmiyor"},
                            {"k29", "bekliyor: Disk bağlı değil: SakvelTestKart"}}));

    // Stored vectors are the encoder's own, at half precision; the same picture gives the
    // same vector whichever worker embedded it.
    struct Resim {
        const char* uuid;
        const char* ayniResim;
        const char* dosya;
    };
    for (const Resim r :
         {Resim{"k1", "k25", "kirmizi.jpg"}, Resim{"k0", "k24", "dörtlü ağaç.jpg"}}) {
        SCOPED_TRACE(r.dosya);
        const auto beklenen = model->vektor(tmp.file(r.dosya));
        ASSERT_EQ(beklenen.size(), 32u);
        for (const char* uuid : {r.uuid, r.ayniResim}) {
            const auto kayitli = kayitliVektor(dosya, uuid);
            ASSERT_EQ(kayitli.size(), beklenen.size()) << uuid;
            for (std::size_t i = 0; i < beklenen.size(); ++i)
                EXPECT_EQ(kayitli[i], platform::halfValue(platform::halfBits(beklenen[i])))
                    << uuid << " " << i;
        }
    }
    EXPECT_NE(kayitliVektor(dosya, "k0"), kayitliVektor(dosya, "k1"));

    EXPECT_GT(t.olc(l), 0.0);
}

TEST(Tarayici, PhotosThatEndOrHangTheDecoderAreUnreadableAndTheScanGoesOn) {
    // 200 photos, three of them poisoned: one aborts the decoder, one hangs it past the
    // limit, one is a raw file whose sensor data is cut off. One scan ends with 197 done
    // and 3 unreadable; the next scan retries the three and ends the same way.
    namespace fx = platform::fixtures;
    fx::initVips();
    fx::useTestWorkers(platform::testing::kWorkerCutOff);
    fx::TempDir tmp;
    platform::testing::writeTinyModelFolder(tmp.path() / "base");
    auto model = std::make_shared<GoruntuModeli>(tmp.path() / "base" / "goruntu.mlpackage",
                                                 tmp.path() / "derlenmis");
    const auto dosya = tmp.path() / "dizin-base.sqlite";
    auto dizin = std::make_shared<Dizin>(dosya, model->ad());

    std::vector<Kare> l;
    const std::map<int, std::string> zehirli = {
        {17, "abort.jpg"}, {100, "hang.jpg"}, {163, "cut.dng"}};
    for (int i = 0; i < 200; ++i) {
        if (zehirli.contains(i)) {
            l.push_back(kare(i, tmp.file(zehirli.at(i))));
            continue;
        }
        const std::string yol = tmp.file("foto-" + std::to_string(i) + ".jpg");
        fx::writeJpeg(fx::solid(96, 64, {i, 255 - i, (7 * i) % 256}), yol);
        l.push_back(kare(i, yol));
    }
    fx::writeFaultFile(tmp.file("abort.jpg"), fx::WorkerFault::abort);
    fx::writeFaultFile(tmp.file("hang.jpg"), fx::WorkerFault::hang);
    fx::DngSpec kesik;
    kesik.sensorBytesMissing = 5000;
    fx::writeBytes(tmp.file("cut.dng"), fx::makeDng(kesik));

    const std::map<std::string, std::string> beklenenSorunlar = {
        {"k17", "hata: Dosya okunamadı ya da biçim desteklenmiyor"},
        {"k100", "hata: Dosya okunamadı ya da biçim desteklenmiyor"},
        {"k163", "hata: Dosya okunamadı ya da biçim desteklenmiyor"}};
    auto sorunlar = [&] {
        std::map<std::string, std::string> n;
        for (const auto& r : dizin->sorunlular()) n[r.uuid] = r.durum + ": " + r.neden;
        return n;
    };

    Tarayici ilk(model, dizin);
    Tarama tarama;
    tarama.calistir(ilk, l);
    ASSERT_FALSE(tarama.raporlar.empty());
    EXPECT_EQ(tarama.raporlar.back().biten, 197);
    EXPECT_EQ(tarama.raporlar.back().hata, 3);
    EXPECT_EQ(tarama.raporlar.back().toplam, 197);
    EXPECT_EQ(dizin->bitenler().size(), 197u);
    EXPECT_EQ(sorunlar(), beklenenSorunlar);
    const auto vektor5 = kayitliVektor(dosya, "k5");
    ASSERT_EQ(vektor5.size(), 32u);

    // The next scan retries only the three, with the same outcome, and harms nothing.
    Tarayici ikinci(model, dizin);
    Tarama yeniden;
    yeniden.calistir(ikinci, l);
    ASSERT_EQ(yeniden.raporlar.size(), 1u);
    EXPECT_EQ(yeniden.raporlar.back().biten, 197);
    EXPECT_EQ(yeniden.raporlar.back().hata, 3);
    EXPECT_EQ(dizin->bitenler().size(), 197u);
    EXPECT_EQ(sorunlar(), beklenenSorunlar);
    EXPECT_EQ(kayitliVektor(dosya, "k5"), vektor5);

    // The speed sample meets the same files and goes on too.
    EXPECT_GT(ikinci.olc(l), 0.0);
}

}  // namespace
}  // namespace sakvel

#if defined(__SANITIZE_THREAD__)
// libvips and GLib are not built for ThreadSanitizer and synchronise through futexes it
// cannot see; what they do inside is theirs. Calls made from them are not checked; every
// line of ours still is.
extern "C" const char* __tsan_default_suppressions() {
    return "called_from_lib:libglib-2.0.so.0\ncalled_from_lib:libvips.so.42\n"
           "called_from_lib:libgobject-2.0.so.0\n";
}
#endif
