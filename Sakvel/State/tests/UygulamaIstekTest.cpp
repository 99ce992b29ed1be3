// The plug-in's requests through `istek`: a table of request bodies against stores made
// with the engine and the tiny model's text encoder, the index cache's 300 seconds on an
// injected clock, the number map kept while the photo list is unchanged, loads shared by
// waiting requests, and an encoder load that finishes after the search model changed.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QSettings>
#include <functional>
#include <mutex>

#include "Platform/Model/testing/TinyModel.hpp"
#include "Sakvel/Services/Dil.hpp"
#include "Sakvel/State/Uygulama.hpp"
#include "Sakvel/State/tests/KatalogOrnegi.hpp"
#include "Sakvel/testing/TestOrtami.hpp"
#include "Sakvel/testing/UygulamaTestKapisi.hpp"
#include "SakvelCore/AramaDizini.hpp"
#include "SakvelCore/MetinModeli.hpp"

namespace sakvel {
namespace {

using Kapi = UygulamaTestKapisi;

QString K() {
    return test::ev() + "/Library/Application Support/Sakvel";
}
QString katalogKlasoru(const QString& kimlik) {
    return K() + "/kataloglar/" + kimlik;
}
QString dizinDosyasi(const QString& kimlik, const QString& ad = "dizin.sqlite") {
    return katalogKlasoru(kimlik) + "/" + ad;
}

QJsonObject json(const char* metin) {
    return QJsonDocument::fromJson(QByteArray(metin)).object();
}

// Photos p0..p11 with local numbers 1..12, and a virtual copy of p3 numbered 100.
// p0..p9 are done (p1 holds p0's very vector), p10 failed, p11 was never scanned.
class UygulamaIstekTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        test::temizle();
        platform::testing::writeTinyModelFolder(test::yol(K() + "/modeller/so400m"));
    }
    static void TearDownTestSuite() { test::temizle(); }

    void SetUp() override {
        Dil::tercihKaynagi([] { return QStringList{"tr-TR"}; });
        QSettings().clear();
        QDir(K() + "/kataloglar").removeRecursively();

        std::vector<Kare> liste;
        for (int i = 0; i < 12; ++i) liste.push_back(test::kare("p" + std::to_string(i), i + 1));
        Kare kopya = test::kare("v1", 100);
        kopya.sanal = true;
        kopya.asil_uuid = "p3";
        liste.push_back(kopya);
        test::listeYaz(katalogKlasoru("K1"), liste, 11);
        std::vector<std::pair<Kare, Dizin::Sonuc>> satirlar;
        for (int i = 0; i < 10; ++i) {
            satirlar.emplace_back(
                liste[static_cast<std::size_t>(i)],
                Dizin::Sonuc::tamam(test::birimVektor(i == 1 ? 0u : unsigned(i))));
        }
        satirlar.emplace_back(liste[10], Dizin::Sonuc::hata("Dosya bulunamadı"));
        test::dizinYaz(dizinDosyasi("K1"), "so400m", satirlar);
        zamaniKoy("K1", -60);

        // K2: a store, and a photo list written without local numbers.
        test::listeYaz(katalogKlasoru("K2"), {test::kare("q0", std::nullopt)}, 1);
        test::dizinYaz(
            dizinDosyasi("K2"), "so400m",
            {{test::kare("q0", std::nullopt), Dizin::Sonuc::tamam(test::birimVektor(7))}});
        zamaniKoy("K2", -120);
        // K3: a photo list, never scanned. K4: a store 16 values wide.
        test::listeYaz(katalogKlasoru("K3"), {test::kare("r0", 1)}, 1);
        zamaniKoy("K3", -180);
        test::dizinYaz(dizinDosyasi("K4"), "so400m",
                       {{test::kare("s0", 1), Dizin::Sonuc::tamam(test::birimVektor(3, 16))}});

        u_ = std::make_unique<Uygulama>();
    }
    void TearDown() override { Dil::tercihKaynagi({}); }

    // Makes a catalog's summary older than now by `saniye`, so K1 is the newest list.
    static void zamaniKoy(const QString& kimlik, int saniye) {
        test::zamaniKoy(katalogKlasoru(kimlik) + "/liste.json",
                        QDateTime::currentDateTimeUtc().addSecs(saniye));
    }

    QJsonObject istek(const QString& yol, const QJsonObject& govde) {
        return Kapi::istek(*u_, yol, govde);
    }

    // The reply the engine gives for K1 directly.
    static QJsonObject sirali(const std::vector<float>& sorgu, std::int64_t adet,
                              const std::unordered_set<std::string>& haric,
                              const std::optional<std::unordered_set<std::string>>& kapsam,
                              std::int64_t toplam = 11) {
        const AramaDizini dizin(test::yol(dizinDosyasi("K1")));
        QJsonArray kimlikler, benzerlikler;
        for (const auto& s : dizin.ara(sorgu, adet, haric, kapsam)) {
            kimlikler.append(QString::fromStdString(s.uuid));
            benzerlikler.append(static_cast<double>(s.benzerlik));
        }
        return {{"sonuc", kimlikler},
                {"benzerlik", benzerlikler},
                {"taranan", 10},
                {"toplam", static_cast<qint64>(toplam)}};
    }
    static std::vector<float> metinVektoru(const std::string& metin) {
        const auto klasor = test::yol(K() + "/modeller/so400m");
        return MetinModeli(klasor, klasor / "derlenmis").vektor(metin);
    }
    static std::vector<float> fotoVektoru(const std::string& uuid) {
        return *AramaDizini(test::yol(dizinDosyasi("K1"))).vektor(uuid);
    }
    static QJsonObject gruplar(const std::optional<std::vector<std::string>>& liste, float esik) {
        const auto g = AramaDizini(test::yol(dizinDosyasi("K1"))).gruplar(liste, esik);
        QJsonArray dizi;
        for (const auto& grup : g.gruplar) {
            QJsonArray ids;
            for (const auto& k : grup) ids.append(QString::fromStdString(k));
            dizi.append(ids);
        }
        return {{"gruplar", dizi}, {"taranmamis", static_cast<qint64>(g.taranmamis)}};
    }

    std::unique_ptr<Uygulama> u_;
};

const QJsonObject eksik{{"hata", "Katalog bilgisi eksik"}};
const QJsonObject kapali{
    {"hata", "Sakvel bu katalogda kapalı. Sakvel › Ayarlar › Kataloglar'dan açabilirsiniz."}};
const QJsonObject vektorYok{{"hata", "Seçili kare henüz taranmadı."}};
const QJsonObject taranmadi{
    {"hata", "Bu katalog henüz taranmadı. Sakvel'i açıp taramayı başlatın."}};
const QJsonObject listeEski{
    {"hata",
     "Fotoğraf listesi eski. Library › Plug-in Extras › Fotoğraf Listesini Eşitle'yi bir kez "
     "çalıştırın."}};

TEST_F(UygulamaIstekTest, IstekTablosu) {
    using Set = std::unordered_set<std::string>;
    const auto deniz = [] { return metinVektoru("deniz kenarında gün batımı"); };
    const auto p0 = [] { return fotoVektoru("p0"); };
    struct Satir {
        const char* yol;
        const char* govde;
        std::function<QJsonObject()> beklenen;
    };
    const auto sabit = [](QJsonObject o) { return [o] { return o; }; };
    const Satir satirlar[] = {
        // The catalog id: missing, of another type, or unable to name a folder.
        {"/ara", R"({})", sabit(eksik)},
        {"/ara", R"({"katalog":""})", sabit(eksik)},
        {"/ara", R"({"katalog":"a\u0000b"})", sabit(eksik)},
        {"/benzer", R"({"katalog":"a/b","uuid":"p0"})", sabit(eksik)},
        {"/gruplar", R"({"katalog":".."})", sabit(eksik)},
        {"/ara", R"({"katalog":"."})", sabit(eksik)},
        {"/ara", R"({"katalog":5})", sabit(eksik)},
        {"/ara", R"({"katalog":null,"metin":"x"})", sabit(eksik)},
        // Switched off, before any file is looked at; not scanned; no local numbers.
        {"/ara", R"({"katalog":"Kapali","metin":"x"})", sabit(kapali)},
        {"/gruplar", R"({"katalog":"K3"})", sabit(taranmadi)},
        {"/ara", R"({"katalog":"Yok","metin":"x"})", sabit(taranmadi)},
        {"/ara", R"({"katalog":"K2","metin":"x","numaralar":[1]})", sabit(listeEski)},
        {"/ara", R"({"katalog":"K2","metin":"x","numaralar":[]})",
         [] {
             return QJsonObject{{"sonuc", QJsonArray()},
                                {"benzerlik", QJsonArray()},
                                {"taranan", 1},
                                {"toplam", 0}};
         }},
        // Text search: the count, the scope.
        {"/ara", R"({"katalog":"K1","metin":"deniz kenarında gün batımı"})",
         [&] { return sirali(deniz(), 100, {}, std::nullopt); }},
        {"/ara", R"({"katalog":"K1","metin":"deniz kenarında gün batımı","adet":5.0})",
         [&] { return sirali(deniz(), 5, {}, std::nullopt); }},
        {"/ara", R"({"katalog":"K1","metin":"deniz kenarında gün batımı","adet":0})",
         [&] { return sirali(deniz(), 0, {}, std::nullopt); }},
        {"/ara", R"({"katalog":"K1","metin":"deniz kenarında gün batımı","adet":-1})",
         [&] { return sirali(deniz(), 0, {}, std::nullopt); }},
        {"/ara", R"({"katalog":"K1","metin":"deniz kenarında gün batımı","adet":1e9})",
         [&] { return sirali(deniz(), 1000000000, {}, std::nullopt); }},
        {"/ara", R"({"katalog":"K1","metin":"deniz kenarında gün batımı","adet":2.5})",
         [&] { return sirali(deniz(), 100, {}, std::nullopt); }},
        {"/ara", R"({"katalog":"K1","metin":"deniz kenarında gün batımı","numaralar":[]})",
         [&] { return sirali(deniz(), 100, {}, Set{}); }},
        {"/ara", R"({"katalog":"K1","metin":"deniz kenarında gün batımı","numaralar":[1.5]})",
         [&] { return sirali(deniz(), 100, {}, std::nullopt); }},
        {"/ara", R"({"katalog":"K1","metin":"deniz kenarında gün batımı","numaralar":["x"]})",
         [&] { return sirali(deniz(), 100, {}, std::nullopt); }},
        {"/ara", R"({"katalog":"K1","metin":"deniz kenarında gün batımı","numaralar":[998,999]})",
         [&] { return sirali(deniz(), 100, {}, Set{}); }},
        {"/ara",
         R"({"katalog":"K1","metin":"deniz kenarında gün batımı","numaralar":[100,4,2,2.0]})",
         [&] {
             return sirali(deniz(), 100, {}, Set{"p3", "p1"});
         }},
        {"/ara", R"({"katalog":"K1"})",
         [&] { return sirali(metinVektoru(""), 100, {}, std::nullopt); }},
        // Similar photos: never the photo itself, its identical copy first.
        {"/benzer", R"({"katalog":"K1","uuid":"p0"})",
         [&] { return sirali(p0(), 100, {"p0"}, std::nullopt); }},
        {"/benzer", R"({"katalog":"K1","uuid":"p0","numaralar":[1]})",
         [&] { return sirali(p0(), 100, {"p0"}, Set{"p0"}); }},
        {"/benzer", R"({"katalog":"K1","uuid":"p0","numaralar":[]})",
         [&] { return sirali(p0(), 100, {"p0"}, Set{}); }},
        {"/benzer", R"({"katalog":"K1","uuid":"p10"})", sabit(vektorYok)},
        {"/benzer", R"({"katalog":"K1","uuid":"yok"})", sabit(vektorYok)},
        {"/benzer", R"({"katalog":"K1"})", sabit(vektorYok)},
        // Groups: the threshold, the scope, photos without a vector.
        {"/gruplar", R"({"katalog":"K1"})", [] { return gruplar(std::nullopt, 0.97f); }},
        {"/gruplar", R"({"katalog":"K1","esik":"ayni"})",
         [] { return gruplar(std::nullopt, 0.985f); }},
        {"/gruplar", R"({"katalog":"K1","esik":"benzer","adet":1})",
         [] { return gruplar(std::nullopt, 0.97f); }},
        {"/gruplar", R"({"katalog":"K1","numaralar":[]})",
         [] {
             return QJsonObject{{"gruplar", QJsonArray()}, {"taranmamis", 0}};
         }},
        {"/gruplar", R"({"katalog":"K1","numaralar":[1,2,11,998,100]})",
         [] {
             return gruplar(std::vector<std::string>{"p0", "p1", "p10", "p3"}, 0.97f);
         }},
        // Other targets, compared exactly.
        {"/ARA", R"({"katalog":"K1"})", sabit({{"hata", "Bilinmeyen istek: /ARA"}})},
        {"/ara?q=1", R"({"katalog":"K1"})", sabit({{"hata", "Bilinmeyen istek: /ara?q=1"}})},
        {"", R"({})", sabit({{"hata", "Bilinmeyen istek: "}})},
    };
    QSettings().setValue("katalogKararlari", ";K1=1;Kapali=0;");
    for (const Satir& s : satirlar) {
        SCOPED_TRACE(std::string(s.yol) + " " + s.govde);
        EXPECT_EQ(istek(s.yol, json(s.govde)), s.beklenen());
    }
    // The edge cases above hold whatever the answer: p1 stands first with similarity 1.
    const QJsonObject benzer = istek("/benzer", json(R"({"katalog":"K1","uuid":"p0"})"));
    EXPECT_EQ(benzer["sonuc"].toArray().first().toString(), "p1");
    EXPECT_NEAR(benzer["benzerlik"].toArray().first().toDouble(), 1.0, 2e-3);
    EXPECT_EQ(gruplar(std::nullopt, 0.985f)["gruplar"].toArray().size(), 1);

    // Tens of thousands of numbers, none of them in the list, around those above: the same
    // answers as the short lists.
    QJsonArray cok;
    for (int n = 200'000; n < 230'000; ++n) cok.append(n);
    QJsonArray kapsamli = cok;
    for (const int n : {1, 2, 11, 998, 100}) kapsamli.append(n);
    EXPECT_EQ(istek("/gruplar", {{"katalog", "K1"}, {"numaralar", kapsamli}}),
              gruplar(std::vector<std::string>{"p0", "p1", "p10", "p3"}, 0.97f));
    QJsonArray kesirli = cok;
    kesirli.append(1.5);
    EXPECT_EQ(istek("/ara", {{"katalog", "K1"},
                             {"metin", "deniz kenarında gün batımı"},
                             {"numaralar", kesirli}}),
              sirali(deniz(), 100, {}, std::nullopt));
    EXPECT_EQ(istek("/ara", {{"katalog", "Yok"}, {"metin", "x"}, {"numaralar", cok}}), taranmadi);
    EXPECT_EQ(istek("/ara", {{"katalog", "K2"}, {"metin", "x"}, {"numaralar", cok}}), listeEski);

    // Content larger than 64 KiB, read and freed in background work only: a long text, a
    // long photo id.
    const QString uzun = QStringLiteral("deniz kıyısı ").repeated(6'000);
    EXPECT_EQ(istek("/ara", {{"katalog", "K1"}, {"metin", uzun}}),
              sirali(metinVektoru(uzun.toStdString()), 100, {}, std::nullopt));
    EXPECT_EQ(istek("/benzer", {{"katalog", "K1"}, {"uuid", QString(100'000, u'p')}}), vektorYok);
    // A catalog id as long as a folder's name may be is looked for; a longer one names no
    // catalog, so it has no index either; one that cannot name a folder stays missing.
    EXPECT_EQ(istek("/ara", {{"katalog", QString(255, u'k')}, {"metin", "x"}}), taranmadi);
    EXPECT_EQ(istek("/ara", {{"katalog", QString(256, u'k')}, {"metin", "x"}}), taranmadi);
    EXPECT_EQ(istek("/ara", {{"katalog", QString(300, u'k') + "/x"}, {"metin", "x"}}), eksik);

    // The newest photo list of another catalog: "toplam" 0.
    zamaniKoy("K3", 60);
    EXPECT_EQ(istek("/benzer", json(R"({"katalog":"K1","uuid":"p0"})"))["toplam"], 0);
    // A query of another width than the index is refused.
    EXPECT_EQ(istek("/ara", json(R"({"katalog":"K4","metin":"x"})")),
              (QJsonObject{{"hata",
                            "Arama modeli bu kataloğun diziniyle uyuşmuyor. Sakvel'i açıp kataloğu "
                            "yeniden tarayın."}}));
}

TEST_F(UygulamaIstekTest, IngilizceMetinler) {
    QSettings().setValue("dil", "en");
    QSettings().setValue("katalogKararlari", "Kapali=0;");
    struct Satir {
        const char* yol;
        const char* govde;
        const char* hata;
    };
    const Satir satirlar[] = {
        {"/ara", R"({})", "Catalog information missing"},
        {"/ara", R"({"katalog":"Kapali"})",
         "Sakvel is off for this catalog. Turn it on in Sakvel › Settings › Catalogs."},
        {"/benzer", R"({"katalog":"K1","uuid":"yok"})",
         "The selected photo has not been scanned yet."},
        {"/bilmem", R"({})", "Unknown request: /bilmem"},
        {"/ara", R"({"katalog":"K3"})",
         "This catalog has not been scanned yet. Open Sakvel and start the scan."},
        {"/gruplar", R"({"katalog":"K2","numaralar":[3]})",
         "The photo list is out of date. Run Library › Plug-in Extras › Sync Photo List once."},
        {"/ara", R"({"katalog":"K4"})",
         "The search model does not match this catalog's index. Open Sakvel and scan the catalog "
         "again."},
    };
    for (const Satir& s : satirlar) {
        SCOPED_TRACE(s.govde);
        EXPECT_EQ(istek(s.yol, json(s.govde)), (QJsonObject{{"hata", QString::fromUtf8(s.hata)}}));
    }
}

TEST_F(UygulamaIstekTest, DizinOnbellegi300SaniyeYenilenmez) {
    std::int64_t simdi = 1'000'000;
    Kapi::saat(*u_, [&simdi] { return simdi; });
    const QJsonObject govde = json(R"({"katalog":"K1","uuid":"p0"})");
    const auto taranan = [&] { return istek("/benzer", govde)["taranan"].toInt(); };
    const auto yuklemeler = [&] { return Kapi::istekAlanlari(*u_).dizinYuklemeSayisi; };
    ASSERT_EQ(taranan(), 10);
    // A scan stores another photo meanwhile.
    test::dizinYaz(dizinDosyasi("K1"), "so400m",
                   {{test::kare("p11", 12), Dizin::Sonuc::tamam(test::birimVektor(11))}});
    struct Adim {
        std::int64_t saniye;  // since the first load
        int taranan;
        int yuklemeler;
    };
    // A hit at 200 s does not renew the entry: 301 s after the load it is loaded again.
    for (const Adim a : {Adim{200, 10, 1}, Adim{299, 10, 1}, Adim{301, 11, 2}, Adim{599, 11, 2},
                         Adim{602, 11, 3}}) {
        simdi = 1'000'000 + a.saniye * 1000;
        EXPECT_EQ(taranan(), a.taranan) << a.saniye;
        EXPECT_EQ(yuklemeler(), a.yuklemeler) << a.saniye;
    }
    // A failed load leaves the cache as it was; the next request tries again.
    EXPECT_EQ(istek("/benzer", json(R"({"katalog":"K3","uuid":"r0"})")), taranmadi);
    EXPECT_EQ(istek("/benzer", json(R"({"katalog":"K3","uuid":"r0"})")), taranmadi);
    EXPECT_EQ(Kapi::istekAlanlari(*u_).aramaDizinleri.count("K3"), 0u);
    EXPECT_EQ(yuklemeler(), 5);
}

TEST_F(UygulamaIstekTest, NumaraHaritasiListeDegisinceOkunur) {
    const QJsonObject govde = json(R"({"katalog":"K1","uuid":"p0","numaralar":[1,2,3]})");
    const auto sonuc = [&] { return istek("/benzer", govde)["sonuc"].toArray(); };
    const auto okumalar = [&] { return Kapi::istekAlanlari(*u_).numaraYuklemeSayisi; };
    EXPECT_EQ(sonuc(), (QJsonArray{"p1", "p2"}));
    EXPECT_EQ(sonuc(), (QJsonArray{"p1", "p2"}));
    EXPECT_EQ(okumalar(), 1);
    // The plug-in writes the list again with other numbers: read again.
    test::listeYaz(katalogKlasoru("K1"),
                   {test::kare("p0", 1), test::kare("p5", 2), test::kare("p6", 3)});
    test::zamaniKoy(katalogKlasoru("K1") + "/liste.jsonl",
                    QDateTime::currentDateTimeUtc().addSecs(5));
    EXPECT_EQ(sonuc().size(), 2);
    EXPECT_EQ(okumalar(), 2);
    EXPECT_EQ(sonuc().size(), 2);
    EXPECT_EQ(okumalar(), 2);
    // The list is gone: its error reaches the plug-in, and the old map is not used.
    QFile::remove(katalogKlasoru("K1") + "/liste.jsonl");
    EXPECT_TRUE(istek("/benzer", govde).contains("hata"));
    EXPECT_EQ(okumalar(), 3);
}

TEST_F(UygulamaIstekTest, BekleyenIsteklerTekYuklemeyiPaylasir) {
    // Three text searches and a similar search arrive before anything is loaded.
    std::mutex kilit;  // replies come from background work
    std::vector<QJsonObject> yanitlar;
    const auto gonder = [&](const char* yol, const char* govde) {
        Kapi::istekGonder(*u_, yol, json(govde), [&](const QJsonObject& y) {
            std::lock_guard l(kilit);
            yanitlar.push_back(y);
        });
    };
    gonder("/ara", R"({"katalog":"K1","metin":"bir","numaralar":[1,2]})");
    gonder("/ara", R"({"katalog":"K1","metin":"iki","numaralar":[3]})");
    gonder("/benzer", R"({"katalog":"K1","uuid":"p4","numaralar":[5,6]})");
    gonder("/ara", R"({"katalog":"K1","metin":"üç"})");
    ASSERT_TRUE(test::bekle([&] {
        std::lock_guard l(kilit);
        return yanitlar.size() == 4;
    }));
    std::lock_guard l(kilit);
    for (const QJsonObject& y : yanitlar)
        EXPECT_TRUE(y.contains("sonuc")) << QJsonDocument(y).toJson().toStdString();
    const auto& alanlar = Kapi::istekAlanlari(*u_);
    EXPECT_EQ(alanlar.dizinYuklemeSayisi, 1);
    EXPECT_EQ(alanlar.numaraYuklemeSayisi, 1);
    EXPECT_EQ(alanlar.metinYuklemeSayisi, 1);
    EXPECT_TRUE(alanlar.metinModeli);
}

TEST_F(UygulamaIstekTest, AramaModeliDegisinceGecYuklenenKodlayiciSaklanmaz) {
    const QString klasor = K() + "/modeller/so400m";
    // The preload starts; the search model changes before it finishes.
    u_->metniOnYukle();
    ASSERT_TRUE(Kapi::istekAlanlari(*u_).metinYuklemeleri.suruyor(klasor));
    u_->setAramaModeli("base");
    ASSERT_TRUE(
        test::bekle([&] { return !Kapi::istekAlanlari(*u_).metinYuklemeleri.suruyor(klasor); }));
    EXPECT_FALSE(Kapi::istekAlanlari(*u_).metinModeli);
    // Searches of the base model find no encoder of theirs.
    EXPECT_TRUE(istek("/ara", json(R"({"katalog":"K1","metin":"deniz"})")).contains("hata"));

    // Dropping the caches after a load began: neither the index nor the encoder is kept.
    u_->setAramaModeli("so400m");
    std::mutex kilit;  // the reply comes from background work
    std::optional<QJsonObject> yanit;
    Kapi::istekGonder(*u_, "/ara", json(R"({"katalog":"K1","metin":"deniz"})"),
                      [&](const QJsonObject& y) {
                          std::lock_guard l(kilit);
                          yanit = y;
                      });
    Kapi::aramayiBirak(*u_);
    ASSERT_TRUE(test::bekle([&] {
        std::lock_guard l(kilit);
        return yanit.has_value();
    }));
    EXPECT_TRUE(yanit->contains("sonuc"));
    EXPECT_TRUE(Kapi::istekAlanlari(*u_).aramaDizinleri.empty());
    // The next request loads and keeps both.
    EXPECT_TRUE(istek("/ara", json(R"({"katalog":"K1","metin":"deniz"})")).contains("sonuc"));
    EXPECT_TRUE(Kapi::istekAlanlari(*u_).metinModeli);
    EXPECT_EQ(Kapi::istekAlanlari(*u_).aramaDizinleri.size(), 1u);
}

TEST_F(UygulamaIstekTest, MetinModeliYuklenemezseSaklanmazSonrakiDener) {
    const QString klasor = K() + "/modeller/so400m";
    QDir(klasor + "/metin.mlpackage").removeRecursively();
    QDir(klasor + "/derlenmis").removeRecursively();
    const QJsonObject yanit = istek("/ara", json(R"({"katalog":"K1","metin":"deniz"})"));
    ASSERT_TRUE(yanit.contains("hata"));
    EXPECT_TRUE(yanit["hata"].toString().contains("metin.mlpackage"))
        << yanit["hata"].toString().toStdString();
    EXPECT_FALSE(Kapi::istekAlanlari(*u_).metinModeli);
    platform::testing::writeTinyModelFolder(test::yol(klasor));
    EXPECT_TRUE(istek("/ara", json(R"({"katalog":"K1","metin":"deniz"})")).contains("sonuc"));
    EXPECT_EQ(Kapi::istekAlanlari(*u_).metinYuklemeSayisi, 2);
}

}  // namespace
}  // namespace sakvel
