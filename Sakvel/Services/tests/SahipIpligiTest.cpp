// The hand-over to an object's thread: calls land on that thread, and nothing lands
// once the object is gone.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QThread>
#include <atomic>
#include <stdexcept>
#include <thread>

#include "Sakvel/Services/SahipIpligi.hpp"
#include "Sakvel/testing/TestOrtami.hpp"

namespace sakvel {
namespace {

// Eight threads each hand over 50 calls, so 8 × 50 = 400 runs are expected; gonder only queues
// them, which is why the count is polled with bekle rather than checked at once.
TEST(SahipIpligi, BaskaIpliktenGelenCagriSahibinIpligindeCalisir) {
    QObject sahip;
    SahipIpligi ana(&sahip);
    std::atomic<int> calisan{0};
    std::atomic<bool> anaIplikte{true};
    std::vector<std::thread> iplikler;
    for (int i = 0; i < 8; ++i) {
        iplikler.emplace_back([&] {
            for (int j = 0; j < 50; ++j) {
                // Every hand-over to a living owner must be accepted, whichever thread makes it.
                EXPECT_TRUE(ana.gonder([&] {
                    // anaIplikte starts true and is only ever cleared, so a single call run off
                    // the owner's thread fails the final check.
                    if (QThread::currentThread() != sahip.thread()) anaIplikte = false;
                    ++calisan;
                }));
            }
        });
    }
    // Joining first means all 400 hand-overs have been made before the wait starts.
    for (auto& t : iplikler) t.join();
    EXPECT_TRUE(test::bekle([&] { return calisan == 400; }));
    EXPECT_TRUE(anaIplikte);
}

TEST(SahipIpligi, GidenNesneyeCagriUlasmaz) {
    // The owner is on the heap so the test can delete it while both handles are still alive.
    auto* sahip = new QObject;
    SahipIpligi ana(sahip);
    SahipIpligi ikinci(sahip);  // a second handle shares the first one's state
    bool calisti = false;
    EXPECT_TRUE(ana.gonder([&] { calisti = true; }));  // queued, not yet run
    // Deleting the owner before any event processing must drop the call already queued.
    delete sahip;
    // This would run the queued call had it survived the deletion.
    QCoreApplication::processEvents();
    EXPECT_FALSE(calisti);
    EXPECT_FALSE(ana.yasiyor());
    // The second handle sees the deletion too and refuses with false.
    EXPECT_FALSE(ikinci.gonder([&] { calisti = true; }));
    // Drains events again to show the refused call was not queued anyway.
    QCoreApplication::processEvents();
    EXPECT_FALSE(calisti);
}

TEST(SahipIpligi, SahibiOlurkenGonderenIplikler) {
    // Threads keep handing work over while the owner dies: every call either runs
    // before the death or is refused; none runs on a dead object.
    for (int tur = 0; tur < 20; ++tur) {
        auto* sahip = new QObject;
        SahipIpligi ana(sahip);
        std::atomic<bool> dur{false};
        std::atomic<int> reddedilen{0};
        // Plain variables suffice because handed-over calls run on the owner's thread, which is
        // this main thread.
        bool silindi = false;
        int olumdenSonra = 0;
        std::thread gonderen([&] {
            while (!dur) {
                // A call that runs after silindi is set counts as run after the owner's death;
                // each refusal is counted so the main thread can wait until the sender has met the
                // death.
                if (!ana.gonder([&] { olumdenSonra += silindi ? 1 : 0; })) ++reddedilen;
            }
        });
        // Lets some queued calls run while the owner is still alive.
        QCoreApplication::processEvents();
        // Set before the delete, with no event processing between them, so any call run with
        // silindi true ran on a dead owner.
        silindi = true;
        delete sahip;
        while (reddedilen == 0) std::this_thread::yield();
        // Stops the sender only after at least one refusal, so each round covers the moment of
        // death.
        dur = true;
        gonderen.join();
        // Any calls still queued run here if they were not dropped.
        QCoreApplication::processEvents();
        EXPECT_EQ(olumdenSonra, 0);
    }
}

TEST(SahipIpligi, ArkaIsSonucuSahibinIpligineGetirir) {
    QObject sahip;
    std::optional<int> deger;
    bool anaIplikte = false;
    // The first callable runs in the background and its ArkaSonuc reaches the second on the
    // owner's thread; 6 * 7 gives 42.
    arkadaCalistir(
        &sahip, [] { return 6 * 7; },
        [&](ArkaSonuc<int>& s) {
            deger = s.al();
            anaIplikte = QThread::currentThread() == sahip.thread();
        });
    // ASSERT ends the test if no result arrives, so *deger is never read while empty.
    ASSERT_TRUE(test::bekle([&] { return deger.has_value(); }));
    EXPECT_EQ(*deger, 42);
    EXPECT_TRUE(anaIplikte);

    // The work's error reaches the owner through al().
    std::string hata;
    // The thrown exception is carried in the result and rethrown by al(), keeping its what() text.
    arkadaCalistir(
        &sahip, []() -> int { throw std::runtime_error("bozuk"); },
        [&](ArkaSonuc<int>& s) {
            try {
                s.al();
            } catch (const std::exception& e) {
                hata = e.what();
            }
        });
    ASSERT_TRUE(test::bekle([&] { return !hata.empty(); }));
    EXPECT_EQ(hata, "bozuk");
}

TEST(SahipIpligi, SahibiGidenArkaIsinSonucuDusurulur) {
    auto* sahip = new QObject;
    std::atomic<bool> basla{false};
    std::atomic<bool> bitti{false};
    bool teslim = false;
    // The work spins until basla, so it is still running when the owner is deleted.
    arkadaCalistir(
        sahip,
        [&] {
            while (!basla) std::this_thread::yield();
            bitti = true;
        },
        [&](ArkaSonuc<void>&) { teslim = true; });
    // The owner goes away while the work is still running.
    delete sahip;
    basla = true;
    ASSERT_TRUE(test::bekle([&] { return bitti.load(); }));
    // Waits for the pool to finish, then processes events so a surviving delivery would have set
    // teslim.
    ASSERT_TRUE(arkaHavuz().waitForDone(test::kStateLimitMs));
    QCoreApplication::processEvents();
    EXPECT_FALSE(teslim);
}

}  // namespace
}  // namespace sakvel
