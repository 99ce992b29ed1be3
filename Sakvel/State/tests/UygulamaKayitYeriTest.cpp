// The storage folder: its choice, its move (same folder, inside itself, without models,
// onto taken names, from and back to the default folder, across file systems, out of
// space midway) and the name of the disk that holds it.
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>

#include <QSettings>
#include <filesystem>
#include <future>

#include "Platform/System/FakeSystem.hpp"
#include "Platform/testing/TempFolder.hpp"
#include "Sakvel/Services/Destek.hpp"
#include "Sakvel/Services/SahipIpligi.hpp"
#include "Sakvel/State/Uygulama.hpp"
#include "Sakvel/testing/Dosyalar.hpp"
#include "Sakvel/testing/KayitliEtkilesim.hpp"
#include "Sakvel/testing/TestOrtami.hpp"

namespace sakvel {
namespace {

namespace fs = std::filesystem;

using test::oku;
using test::yaz;

// Compares against the QString paths the state object returns, so both sides are built from the
// same narrow path string.
QString q(const fs::path& p) {
    return QString::fromStdString(p.string());
}

// Each test starts from cleared settings, a fresh temporary folder `dir_` and a recording
// interaction object: a folder panel answers with the next entry of `klasorler` and counts as
// cancelled when that list is empty.
class UygulamaKayitYeriTest : public ::testing::Test {
protected:
    void SetUp() override {
        test::temizle();
        // Expected messages are English unless a test switches the language with setDil.
        QSettings().setValue(QStringLiteral("dil"), QStringLiteral("en"));
        etkilesim_ = std::make_shared<test::KayitliEtkilesim>();
        u_ = std::make_unique<Uygulama>(etkilesim_);
    }

    // A storage folder holding a model and two catalogs' index files.
    static void doldur(const fs::path& k, bool modeller = true) {
        // `modeller` false gives a storage folder with no downloaded model, so a move must not
        // create an empty "modeller" at the destination.
        if (modeller) yaz(k / "modeller/base/tokenizer.json", "model");
        yaz(k / "kataloglar/A/dizin.sqlite", "a");
        yaz(k / "kataloglar/A/dizin-base.sqlite", "a-base");
        // The write-ahead log beside the store is included so the tests can check that a store's
        // side files travel with it.
        yaz(k / "kataloglar/A/dizin-base.sqlite-wal", "a-wal");
        yaz(k / "kataloglar/B/dizin.sqlite", "b");
    }

    // Moves to `hedef` and waits for the end.
    void tasi(const fs::path& hedef) {
        // The destination is queued as the panel's answer; the move then runs in the background
        // until tasiniyor turns false, hence the longer work limit.
        etkilesim_->klasorler = {q(hedef)};
        u_->kayitYeriniTasi();
        ASSERT_TRUE(test::bekle([&] { return !u_->tasiniyor(); }, test::kWorkLimit));
    }

    platform::testing::TempFolder dir_;
    std::shared_ptr<test::KayitliEtkilesim> etkilesim_;
    std::unique_ptr<Uygulama> u_;
};

// Choosing a folder only records its path: nothing is created or moved, and a cancelled panel
// writes no setting at all.
TEST_F(UygulamaKayitYeriTest, ChoosingStoresThePathOnly) {
    // `klasorler` is empty here, so the panel returns nothing.
    u_->kayitYeriSec();  // cancelled
    EXPECT_FALSE(QSettings().contains(QStringLiteral("kayitYeri")));
    ASSERT_EQ(etkilesim_->paneller.size(), 1u);
    EXPECT_EQ(etkilesim_->paneller[0].dugme, "Use this folder");
    EXPECT_EQ(etkilesim_->paneller[0].mesaj,
              "Choose a folder for Sakvel's model and search index, or create a new one (for "
              "example on an external SSD).");
    // The panel's button and message follow the language set just before it opens.
    u_->setDil(QStringLiteral("tr"));
    etkilesim_->klasorler = {q(dir_ / "yeni")};
    u_->kayitYeriSec();
    EXPECT_EQ(etkilesim_->paneller[1].dugme, "Bu klasörü kullan");
    EXPECT_TRUE(etkilesim_->paneller[1].mesaj.startsWith("Sakvel'in modeli"));
    EXPECT_EQ(u_->kayitYeriYolu(), q(dir_ / "yeni"));
    // The chosen folder is not created by choosing it.
    EXPECT_FALSE(fs::exists(dir_ / "yeni"));
    // An empty or relative setting means the default folder.
    for (const char* deger : {"", "goreli/klasor"}) {
        // Both values fall back to destekKlasoru() instead of being used as a path.
        QSettings().setValue(QStringLiteral("kayitYeri"), QString::fromLatin1(deger));
        EXPECT_EQ(u_->kayitYeriYolu(), destekKlasoru()) << deger;
    }
}

// A fake platform layer supplies the volumes: a volume whose second field is false is shown by its
// name plus "(external)", or as "External disk" when it has no name; true or unknown gives this
// computer.
TEST_F(UygulamaKayitYeriTest, NameOfTheDisk) {
    // Ownership of `sahte` passes to setSystem; the raw pointer stays usable to edit volumes, and
    // the previous system is put back at the end.
    auto* sahte = new platform::FakeSystem;
    auto onceki = platform::setSystem(std::unique_ptr<platform::System>(sahte));
    sahte->volumes["/"] = platform::Volume{std::nullopt, true};
    sahte->volumes["/media/Archive"] = platform::Volume{"Archive", false};
    sahte->volumes["/media/adsiz"] = platform::Volume{std::nullopt, false};
    sahte->volumes["/media/bilinmez"] = platform::Volume{"Bilinmez", std::nullopt};
    const struct {
        const char* yol;
        const char* en;
        const char* tr;
    } durumlar[] = {
        {"/media/Archive/Sakvel", "Archive (external)", "Archive (harici)"},
        {"/media/Archive/a/Sakvel", "Archive (external)", "Archive (harici)"},
        {"/media/adsiz/Sakvel", "External disk (external)", "Harici disk (harici)"},
        {"/media/bilinmez/Sakvel", "This Mac", "Bu Mac"},
        {"/home/ayse/Sakvel", "This Mac", "Bu Mac"},
    };
    // "/media/Archive/a/Sakvel" still resolves to the "/media/Archive" volume, so a nested path
    // takes the name of the volume that holds it.
    for (const auto& d : durumlar) {
        u_->setKayitYeriYolu(QString::fromLatin1(d.yol));
        u_->setDil(QStringLiteral("en"));
        EXPECT_EQ(u_->kayitYeriAdi().toStdString(), d.en);
        u_->setDil(QStringLiteral("tr"));
        EXPECT_EQ(u_->kayitYeriAdi().toStdString(), d.tr);
    }
    // No volume can be read (the parent does not exist): this computer.
    sahte->volumes.clear();
    u_->setDil(QStringLiteral("en"));
    EXPECT_EQ(u_->kayitYeriAdi(), "This Mac");
    platform::setSystem(std::move(onceki));
}

// Choosing the current folder again, through a symlink or as "k/." included, must be recognised as
// the same folder: no status text, no move, and the scan state left as it was.
TEST_F(UygulamaKayitYeriTest, SameFolderOrAFolderInsideItMovesNothing) {
    const fs::path k = dir_ / "kayit";
    doldur(k);
    u_->setKayitYeriYolu(q(k));
    fs::create_directory_symlink(k, dir_ / "bag");
    for (const fs::path& ayni : {k, dir_ / "bag", k / "."}) {
        etkilesim_->klasorler = {q(ayni)};
        u_->kayitYeriniTasi();
        EXPECT_EQ(u_->tarama().tur(), TaramaDurumu::Tur::hazirlaniyor);
        EXPECT_FALSE(u_->tasimaDurumu());
        EXPECT_FALSE(u_->tasiniyor());
    }
    // A destination inside the storage folder is refused with a status text, and every file and
    // the stored path stay unchanged.
    etkilesim_->klasorler = {q(k / "kataloglar" / "A")};
    u_->kayitYeriniTasi();
    EXPECT_EQ(u_->tasimaDurumu().value_or(""),
              "Could not move: The chosen folder lies inside the storage folder.");
    EXPECT_EQ(u_->tarama().tur(), TaramaDurumu::Tur::hazirlaniyor);
    EXPECT_EQ(oku(k / "kataloglar/A/dizin.sqlite"), "a");
    EXPECT_EQ(u_->kayitYeriYolu(), q(k));
    // A cancelled panel changes nothing.
    u_->kayitYeriniTasi();
    EXPECT_EQ(etkilesim_->paneller.back().dugme, "Move here");
    EXPECT_TRUE(etkilesim_->paneller.back().mesaj.isEmpty());
}

TEST_F(UygulamaKayitYeriTest, MovesWholeFoldersAndFailsOnTakenNames) {
    const fs::path k = dir_ / "kayit";
    doldur(k, false);  // no model downloaded yet
    u_->setKayitYeriYolu(q(k));
    etkilesim_->klasorler = {q(dir_ / "yeni")};
    // While the move runs, the status says search is unavailable and the scan is paused with the
    // reason "Paused".
    u_->kayitYeriniTasi();
    EXPECT_TRUE(u_->tasiniyor());
    EXPECT_EQ(u_->tasimaDurumu().value_or(""), "Moving… Search is unavailable meanwhile.");
    EXPECT_EQ(u_->tarama().tur(), TaramaDurumu::Tur::duraklatildi);
    EXPECT_EQ(u_->tarama().neden(), "Paused");
    ASSERT_TRUE(test::bekle([&] { return !u_->tasiniyor(); }, test::kWorkLimit));
    EXPECT_EQ(u_->tasimaDurumu().value_or(""), "Moved.");
    EXPECT_EQ(u_->kayitYeriYolu(), q(dir_ / "yeni"));
    EXPECT_EQ(oku(dir_ / "yeni/kataloglar/A/dizin-base.sqlite-wal"), "a-wal");
    // The whole "kataloglar" folder leaves the source; "modeller" never existed, so none appears
    // at the destination.
    EXPECT_FALSE(fs::exists(k / "kataloglar"));
    EXPECT_FALSE(fs::exists(dir_ / "yeni/modeller"));

    // A destination that already holds "kataloglar": nothing moves, the models neither.
    doldur(dir_ / "ucuncu");
    // The destination already holds "kataloglar", so the move fails before anything moves, models
    // included.
    yaz(dir_ / "dolu/kataloglar/X/dizin.sqlite", "x");
    u_->setKayitYeriYolu(q(dir_ / "ucuncu"));
    tasi(dir_ / "dolu");
    EXPECT_EQ(u_->tasimaDurumu().value_or(""),
              "Could not move: \u201ckataloglar\u201d could not be moved because an item with the "
              "same name already exists there.");
    EXPECT_EQ(u_->kayitYeriYolu(), q(dir_ / "ucuncu"));
    EXPECT_EQ(oku(dir_ / "ucuncu/modeller/base/tokenizer.json"), "model");
    EXPECT_EQ(oku(dir_ / "ucuncu/kataloglar/B/dizin.sqlite"), "b");
    EXPECT_FALSE(fs::exists(dir_ / "dolu/modeller"));
    // The scan stays paused after a failed move.
    EXPECT_EQ(u_->tarama().tur(), TaramaDurumu::Tur::duraklatildi);
}

// From the default support folder, only index stores (with their side files) and models move; the
// plug-in's photo lists, previews and summaries stay, and dizinDosyasi then points at the new
// folder.
TEST_F(UygulamaKayitYeriTest, FromTheDefaultFolderOnlyIndexFilesMoveAndComeBack) {
    const fs::path destek = destekKlasoru().toStdString();
    doldur(destek);
    yaz(destek / "kataloglar/A/liste.jsonl", "liste");
    yaz(destek / "kataloglar/A/onizleme/1.jpg", "jpg");
    yaz(destek / "kataloglar/B/liste.json", "ozet");
    tasi(dir_ / "harici");
    EXPECT_EQ(u_->tasimaDurumu().value_or(""), "Moved.");
    EXPECT_EQ(oku(dir_ / "harici/kataloglar/A/dizin.sqlite"), "a");
    EXPECT_EQ(oku(dir_ / "harici/kataloglar/A/dizin-base.sqlite-wal"), "a-wal");
    EXPECT_EQ(oku(dir_ / "harici/kataloglar/B/dizin.sqlite"), "b");
    EXPECT_EQ(oku(dir_ / "harici/modeller/base/tokenizer.json"), "model");
    EXPECT_FALSE(fs::exists(dir_ / "harici/kataloglar/A/liste.jsonl"));
    // The plug-in's files stay where the plug-in writes them; the index files left.
    EXPECT_EQ(oku(destek / "kataloglar/A/liste.jsonl"), "liste");
    EXPECT_EQ(oku(destek / "kataloglar/A/onizleme/1.jpg"), "jpg");
    EXPECT_EQ(oku(destek / "kataloglar/B/liste.json"), "ozet");
    EXPECT_FALSE(fs::exists(destek / "kataloglar/A/dizin.sqlite"));
    EXPECT_FALSE(fs::exists(destek / "modeller"));
    EXPECT_EQ(u_->dizinDosyasi("A"), q(dir_ / "harici/kataloglar/A/dizin.sqlite"));

    // Back to the default folder: the index files join the plug-in's folders again.
    tasi(destek);
    EXPECT_EQ(u_->tasimaDurumu().value_or(""), "Moved.");
    EXPECT_EQ(oku(destek / "kataloglar/A/dizin-base.sqlite"), "a-base");
    EXPECT_EQ(oku(destek / "kataloglar/A/liste.jsonl"), "liste");
    EXPECT_EQ(oku(destek / "modeller/base/tokenizer.json"), "model");
    EXPECT_FALSE(fs::exists(dir_ / "harici/kataloglar"));
    EXPECT_FALSE(fs::exists(dir_ / "harici/modeller"));

    // An index file already at the destination: nothing moves.
    yaz(dir_ / "ikinci/kataloglar/B/dizin.sqlite", "baska");
    tasi(dir_ / "ikinci");
    EXPECT_TRUE(
        u_->tasimaDurumu().value_or("").startsWith("Could not move: \u201cdizin.sqlite\u201d"));
    EXPECT_EQ(oku(destek / "kataloglar/A/dizin.sqlite"), "a");
    EXPECT_EQ(oku(destek / "modeller/base/tokenizer.json"), "model");
    EXPECT_FALSE(fs::exists(dir_ / "ikinci/modeller"));
    EXPECT_FALSE(fs::exists(dir_ / "ikinci/kataloglar/A"));
}

// The mount namespace of the calling thread.
std::string isAlani() {
    // On error the path is empty, so a failed read compares equal only to another failed read.
    std::error_code ec;
    return fs::read_symlink("/proc/thread-self/ns/mnt", ec).string();
}

// A private mount namespace with a small tmpfs: another file system for the move. The
// namespace belongs to this thread and the threads it starts later; background threads
// started before (when the whole executable runs in one process) would not see the mount.
bool ozelTmpfs(const fs::path& yer, const char* secenek) {
    // The namespace is split once per process and reused by later calls; making "/" private
    // recursively keeps the tmpfs mounts below from propagating to the host's namespace.
    static const bool ayrildi = ::unshare(CLONE_NEWNS) == 0 &&
                                ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
    if (!ayrildi) return false;
    // The move runs on a worker of arkaHavuz; if that worker was started before the split it stays
    // in the old namespace and would not see the tmpfs, so the function gives up instead.
    std::promise<std::string> arka;
    arkaHavuz().start([&arka] { arka.set_value(isAlani()); });
    if (arka.get_future().get() != isAlani()) return false;
    fs::create_directories(yer);
    // `secenek` sets the tmpfs size, which lets the second call build a disk too small for the
    // copy.
    return ::mount("none", yer.c_str(), "tmpfs", 0, secenek) == 0;
}

TEST_F(UygulamaKayitYeriTest, AcrossFileSystems) {
    // Skipped rather than failed when the namespace cannot be created or the worker threads do not
    // share it.
    if (!ozelTmpfs(dir_ / "disk", "size=16m"))
        GTEST_SKIP() << "no private mount namespace for this process's threads";
    const fs::path k = dir_ / "kayit";
    doldur(k);
    u_->setKayitYeriYolu(q(k));
    // A rename cannot cross file systems, so this move has to copy the models and stores and then
    // remove the source.
    tasi(dir_ / "disk" / "Sakvel");
    EXPECT_EQ(u_->tasimaDurumu().value_or(""), "Moved.");
    EXPECT_EQ(oku(dir_ / "disk/Sakvel/modeller/base/tokenizer.json"), "model");
    EXPECT_EQ(oku(dir_ / "disk/Sakvel/kataloglar/A/dizin-base.sqlite-wal"), "a-wal");
    EXPECT_FALSE(fs::exists(k / "modeller"));
    EXPECT_FALSE(fs::exists(k / "kataloglar"));

    // A disk too small: the copy fails midway and the source stays whole.
    ASSERT_TRUE(ozelTmpfs(dir_ / "kucuk", "size=64k"));
    yaz(dir_ / "disk/Sakvel/kataloglar/C/dizin.sqlite", std::string(200 * 1024, 'c'));
    tasi(dir_ / "kucuk");
    EXPECT_TRUE(u_->tasimaDurumu().value_or("").startsWith("Could not move: "));
    // After the failure the stored path, the models and the large store are all unchanged at the
    // source.
    EXPECT_EQ(u_->kayitYeriYolu(), q(dir_ / "disk" / "Sakvel"));
    EXPECT_EQ(oku(dir_ / "disk/Sakvel/modeller/base/tokenizer.json"), "model");
    EXPECT_EQ(oku(dir_ / "disk/Sakvel/kataloglar/C/dizin.sqlite").size(), 200u * 1024);
    // Whatever was copied before the failure is removed, leaving the small disk empty; the two
    // mounts are then undone in reverse order.
    EXPECT_TRUE(fs::is_empty(dir_ / "kucuk")) << "a half copy stayed";
    ::umount((dir_ / "kucuk").c_str());
    ::umount((dir_ / "disk").c_str());
}

}  // namespace
}  // namespace sakvel
