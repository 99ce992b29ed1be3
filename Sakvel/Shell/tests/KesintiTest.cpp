// The executable killed (SIGKILL) at five random moments of a scan and started again each
// time, as after a crash or a power cut: every relaunch goes on with the interrupted scan
// by itself, the store left behind by every kill passes SQLite's integrity check and loses
// no photo already stored, no image worker outlives its application, and at the end every
// readable photo is stored exactly once (one row, written once, a unit vector) and the
// searches find the copy pair. And relaunched again and again after a kill while another
// program reads the store in a tight loop (each of its openings after a kill recovers the
// log the kill left, under an exclusive lock, while the relaunch opens the store): every
// relaunch goes on. The moments come from a seed printed with the figures;
// SAKVEL_KESINTI_TOHUMU=<seed> repeats a run.
#include <gtest/gtest.h>
#include <signal.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <random>
#include <set>
#include <thread>

#include "Sakvel/testing/DizinOkuma.hpp"
#include "Sakvel/testing/Istemci.hpp"
#include "Sakvel/testing/OrnekKatalog.hpp"
#include "Sakvel/testing/SakvelSureci.hpp"
#include "Sakvel/testing/TestOrtami.hpp"

namespace sakvel {
namespace {

namespace fs = std::filesystem;
using Saat = std::chrono::steady_clock;
using std::chrono::milliseconds;

// Photos of the catalog: enough batches of 64 for five kills to land in the middle of
// the scan, few enough for a loaded two-core machine.
constexpr int kFoto = 2000;

double saniye(Saat::time_point bas) {
    return std::chrono::duration<double>(Saat::now() - bas).count();
}

using test::DizinDurumu;
using test::dizinOku;
using test::saklanan;

// The store as a kill left it: its file and log copied, the copy opened as the next
// launch opens it (which recovers the log), so the original stays untouched.
DizinDurumu kalanDizin(const fs::path& dosya, const fs::path& kopyaKlasoru) {
    fs::remove_all(kopyaKlasoru);
    fs::create_directories(kopyaKlasoru);
    const fs::path kopya = kopyaKlasoru / dosya.filename();
    // A kill before the preparation made the store leaves none: nothing to lose.
    if (!fs::exists(dosya)) {
        DizinDurumu yok;
        yok.butunluk = "ok (no store yet)";
        return yok;
    }
    fs::copy_file(dosya, kopya);
    const fs::path log = dosya.string() + "-wal";
    if (fs::exists(log)) fs::copy_file(log, kopya.string() + "-wal");
    return dizinOku(kopya, false);
}

bool sureciVar(pid_t p) {
    return ::kill(p, 0) == 0 || errno != ESRCH;
}

// One kill: after the relaunch, either `gecikme` ms after the connection file appeared
// (`hazirlikta`) or once the store holds `hedef` photos, `gecikme` ms later.
struct Kesinti {
    bool hazirlikta = false;
    int hedef = 0;
    int gecikme = 0;
};

TEST(Kesinti, OldurulenTaramaYenidenAcilincaSurerVeHerFotoBirKezSaklanir) {
    const auto bas = Saat::now();
    const std::uint32_t tohum = test::tohum("SAKVEL_KESINTI_TOHUMU");
    std::mt19937 rastgele(tohum);

    const fs::path ev = fs::path(test::ev().toStdString()) / "sakvel";
    test::SakvelSureci sakvel(SAKVEL_BINARY_DIR "/bin/Sakvel", ev);
    // A scan was started and is remembered as running; the application goes on with it.
    const test::OrnekKatalog katalog = test::kurulumHazirla(sakvel, kFoto);
    const fs::path dizin = katalog.klasor / "dizin.sqlite";
    const int okunabilir = static_cast<int>(katalog.okunabilir.size());
    std::printf("[ figures ] seed %u, %d photos (%d readable), catalog made in %.1f s\n", tohum,
                katalog.toplam, okunabilir, saniye(bas));

    // Five moments: one at random in the first 800 ms after a relaunch's server is up
    // (start-up, preparation, the first batch), four once a random number of further
    // photos is stored, each a random time into a batch. The targets stay below 90 % of
    // the readable photos, so every kill meets a running scan.
    const int hazirlikSirasi = std::uniform_int_distribution<int>(0, 4)(rastgele);
    const auto rastgeleSayi = [&](int a, int b) {
        return std::uniform_int_distribution<int>(a, std::max(a, b))(rastgele);
    };
    int onceki = 0;                          // photos stored at the previous kill
    std::map<std::string, double> kalanlar;  // rows stored before a kill, with their write time
    for (int tur = 0; tur < 5; ++tur) {
        Kesinti k;
        if (tur == hazirlikSirasi) {
            k = {true, 0, rastgeleSayi(0, 800)};
        } else {
            const int kalanTur = 4 - tur + (tur < hazirlikSirasi ? 0 : 1);
            k = {false, onceki + rastgeleSayi(64, (okunabilir * 9 / 10 - onceki) / kalanTur),
                 rastgeleSayi(0, 300)};
        }
        const auto acilis = Saat::now();
        ASSERT_TRUE(sakvel.baslat()) << "launch " << tur + 1 << " failed:\n" << sakvel.gunlukSonu();
        const double baslama = saniye(acilis);
        if (k.hazirlikta) {
            std::this_thread::sleep_for(milliseconds(k.gecikme));
        } else {
            // The scan goes on by itself: nobody starts it.
            const auto son = Saat::now() + test::kWorkLimit;
            int simdi = 0;
            while ((simdi = saklanan(dizin)) < k.hedef && Saat::now() < son) {
                ASSERT_TRUE(sakvel.calisiyor()) << "the application ended:\n"
                                                << sakvel.gunlukSonu();
                std::this_thread::sleep_for(milliseconds(20));
            }
            ASSERT_GE(simdi, k.hedef) << "launch " << tur + 1 << ": the interrupted scan did "
                                      << "not go on (" << simdi << " photos stored)\n"
                                      << sakvel.gunlukSonu();
            std::this_thread::sleep_for(milliseconds(k.gecikme));
        }
        const std::vector<pid_t> isciler = sakvel.cocuklar();
        const double olum = saniye(acilis);
        ASSERT_TRUE(sakvel.calisiyor()) << sakvel.gunlukSonu();
        sakvel.oldur();

        // No image worker outlives its application.
        const auto son = Saat::now() + test::kStateLimit;
        auto kalan = [&] { return std::count_if(isciler.begin(), isciler.end(), sureciVar); };
        while (kalan() > 0 && Saat::now() < son) std::this_thread::sleep_for(milliseconds(20));
        EXPECT_EQ(kalan(), 0) << "image workers still run after their application was killed";

        // The store as the kill left it: intact, nothing stored before lost, no row twice.
        const DizinDurumu d = kalanDizin(dizin, ev / "kopya");
        const int sayi = static_cast<int>(d.tamamlar.size());
        std::printf(
            "[ figures ] kill %d: %s %d ms%s, launch %.2f s, killed %.2f s after "
            "launch with %zu workers; store: %d done (+%d), %zu unreadable, "
            "integrity \"%s\"\n",
            tur + 1, k.hazirlikta ? "after start-up," : "at", k.gecikme,
            k.hazirlikta ? "" : (" after " + std::to_string(k.hedef) + " stored").c_str(), baslama,
            olum, isciler.size(), sayi, sayi - onceki, d.hatalar.size(), d.butunluk.c_str());
        EXPECT_TRUE(d.butunluk == "ok" || (d.butunluk == "ok (no store yet)" && onceki == 0))
            << "kill " << tur + 1 << ": " << d.butunluk;
        EXPECT_GE(sayi, onceki) << "kill " << tur + 1 << " lost stored photos";
        EXPECT_EQ(d.yinelenenYol, 0) << "kill " << tur + 1;
        EXPECT_EQ(d.bozukVektor, 0) << "kill " << tur + 1;
        EXPECT_TRUE(d.digerleri.empty()) << "kill " << tur + 1;
        for (const auto& [uuid, zaman] : kalanlar) {
            const auto it = d.tamamlar.find(uuid);
            ASSERT_NE(it, d.tamamlar.end()) << uuid << " was stored, and is gone";
            EXPECT_EQ(it->second, zaman) << uuid << " was stored again after a kill";
        }
        kalanlar = d.tamamlar;
        onceki = sayi;
        // The interrupted scan is remembered (unless the kill came after its end).
        const bool bitmisti = sayi == okunabilir && sakvel.ayar("ilkTaramaBitti").toBool();
        if (bitmisti) std::printf("[ figures ] kill %d came after the scan's end\n", tur + 1);
        EXPECT_TRUE(bitmisti || sakvel.ayar("taramaSuruyordu").toBool()) << "kill " << tur + 1;
        if (HasFatalFailure()) return;
    }

    // The last launch finishes the scan by itself.
    const auto acilis = Saat::now();
    ASSERT_TRUE(sakvel.baslat()) << sakvel.gunlukSonu();
    const auto son = Saat::now() + test::kWorkLimit;
    while (Saat::now() < son &&
           !(sakvel.ayar("ilkTaramaBitti").toBool() && !sakvel.ayar("taramaSuruyordu").toBool())) {
        ASSERT_TRUE(sakvel.calisiyor()) << sakvel.gunlukSonu();
        std::this_thread::sleep_for(milliseconds(50));
    }
    ASSERT_TRUE(sakvel.ayar("ilkTaramaBitti").toBool())
        << "the scan did not finish after the last launch (" << saklanan(dizin)
        << " photos stored)\n"
        << sakvel.gunlukSonu();
    EXPECT_FALSE(sakvel.ayar("taramaSuruyordu").toBool());
    const double bitis = saniye(acilis);

    // The searches see every photo; the copy's vector is its twin's.
    const QJsonObject ara = test::iste(sakvel.kapi(), "/ara",
                                       {{"katalog", "Ana"}, {"metin", "a red car"}, {"adet", 3}});
    EXPECT_EQ(ara.value("taranan").toInt(), okunabilir) << QJsonDocument(ara).toJson().data();
    const QJsonObject benzer =
        test::iste(sakvel.kapi(), "/benzer", {{"katalog", "Ana"}, {"uuid", "j7"}, {"adet", 1}});
    EXPECT_EQ(benzer.value("sonuc").toArray().first().toString(), "kopya")
        << QJsonDocument(benzer).toJson().data();
    EXPECT_EQ(sakvel.durdur(), 0) << sakvel.gunlukSonu();

    const DizinDurumu d = dizinOku(dizin, false);
    EXPECT_EQ(d.butunluk, "ok");
    std::set<std::string> beklenen(katalog.okunabilir.begin(), katalog.okunabilir.end());
    std::set<std::string> saklananlar;
    for (const auto& [uuid, zaman] : d.tamamlar) saklananlar.insert(uuid);
    EXPECT_EQ(saklananlar, beklenen) << "every readable photo stored, nothing else";
    EXPECT_EQ(d.hatalar,
              std::set<std::string>(katalog.okunamayan.begin(), katalog.okunamayan.end()));
    EXPECT_TRUE(d.digerleri.empty());
    EXPECT_EQ(d.yinelenenYol, 0);
    EXPECT_EQ(d.bozukVektor, 0);
    for (const auto& [uuid, zaman] : kalanlar)
        EXPECT_EQ(d.tamamlar.at(uuid), zaman) << uuid << " was stored again after the last kill";
    std::printf(
        "[ figures ] last launch finished the scan in %.1f s: %zu done, %zu unreadable, "
        "integrity \"%s\"; whole test %.1f s\n",
        bitis, d.tamamlar.size(), d.hatalar.size(), d.butunluk.c_str(), saniye(bas));
}

// Fifteen relaunches, each killed soon after its scan went on, while a reader opens the
// store, counts its finished rows and closes it again without a pause. While no
// application holds the store, each of the reader's openings finds the log a kill left and
// recovers it, so the relaunch's preparation opens the store in the middle of such a
// recovery about one time in four: it waits, and the scan goes on every time.
TEST(Kesinti, SikOkuyanProgramYanindaYenidenAcilanTaramaHepSurer) {
    const auto bas = Saat::now();
    const std::uint32_t tohum = test::tohum("SAKVEL_KESINTI_TOHUMU");
    std::mt19937 rastgele(tohum);
    constexpr int kAcilis = 15;

    const fs::path ev = fs::path(test::ev().toStdString()) / "sakvel-okuyan";
    test::SakvelSureci sakvel(SAKVEL_BINARY_DIR "/bin/Sakvel", ev);
    const test::OrnekKatalog katalog = test::kurulumHazirla(sakvel, kFoto);
    const fs::path dizin = katalog.klasor / "dizin.sqlite";

    // The other program: the last count it read, its rounds and the rounds it could not read.
    std::atomic<bool> dur{false};
    std::atomic<int> sayi{0};
    std::atomic<long> tur{0};
    std::atomic<long> okunamayan{0};
    std::thread okuyan([&] {
        while (!dur) {
            const int n = saklanan(dizin);
            if (n >= 0) {
                sayi = n;
            } else {
                ++okunamayan;
            }
            ++tur;
        }
    });
    // The reader stops however the test ends.
    struct Durdur {
        std::atomic<bool>& dur;
        std::thread& okuyan;
        void operator()() {
            dur = true;
            if (okuyan.joinable()) okuyan.join();
        }
        ~Durdur() { (*this)(); }
    } durdur{dur, okuyan};

    std::vector<double> surmeler;  // seconds from each launch until its scan went on
    for (int acilis = 0; acilis < kAcilis; ++acilis) {
        const int onceki = sayi;
        const auto basla = Saat::now();
        ASSERT_TRUE(sakvel.baslat()) << "launch " << acilis + 1 << " failed:\n"
                                     << sakvel.gunlukSonu();
        // The scan goes on by itself: nobody starts it.
        const auto son = Saat::now() + test::kWorkLimit;
        while (sayi <= onceki && Saat::now() < son) {
            ASSERT_TRUE(sakvel.calisiyor()) << "the application ended:\n" << sakvel.gunlukSonu();
            std::this_thread::sleep_for(milliseconds(5));
        }
        ASSERT_GT(sayi, onceki) << "launch " << acilis + 1 << ": the interrupted scan did not "
                                << "go on (" << sayi << " photos stored)\n"
                                << sakvel.gunlukSonu();
        surmeler.push_back(saniye(basla));
        std::this_thread::sleep_for(
            milliseconds(std::uniform_int_distribution<int>(0, 200)(rastgele)));
        ASSERT_TRUE(sakvel.calisiyor()) << sakvel.gunlukSonu();
        sakvel.oldur();
    }
    durdur();

    const DizinDurumu d = kalanDizin(dizin, ev / "kopya");
    EXPECT_EQ(d.butunluk, "ok");
    EXPECT_EQ(d.yinelenenYol, 0);
    EXPECT_EQ(d.bozukVektor, 0);
    std::sort(surmeler.begin(), surmeler.end());
    std::printf(
        "[ figures ] seed %u: %d relaunches beside a reader (%ld rounds, %ld unreadable), each "
        "went on within %.2f s (median %.2f s); %zu photos stored, integrity \"%s\"; whole "
        "test %.1f s\n",
        tohum, kAcilis, tur.load(), okunamayan.load(), surmeler.back(),
        surmeler[surmeler.size() / 2], d.tamamlar.size(), d.butunluk.c_str(), saniye(bas));
}

}  // namespace
}  // namespace sakvel
