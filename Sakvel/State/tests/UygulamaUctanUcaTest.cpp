// The plug-in's whole exchange in one process, through real sockets: a catalog of 200
// generated photos (three byte-identical copies of one photo, two unreadable) is
// prepared and scanned with the tiny model, then searched over HTTP on the port of the
// connection file.
#include <gtest/gtest.h>

#include <QColor>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPainter>
#include <QSettings>
#include <algorithm>
#include <fstream>
#include <random>

#include "Platform/Model/testing/TinyModel.hpp"
#include "Platform/System/FakeSystem.hpp"
#include "Platform/testing/TempFolder.hpp"
#include "Sakvel/Services/Destek.hpp"
#include "Sakvel/Services/Dil.hpp"
#include "Sakvel/State/Uygulama.hpp"
#include "Sakvel/State/tests/KatalogOrnegi.hpp"
#include "Sakvel/testing/Istemci.hpp"
#include "Sakvel/testing/TestOrtami.hpp"
#include "SakvelCore/AramaDizini.hpp"
#include "SakvelCore/MetinModeli.hpp"

namespace sakvel {
namespace {

// A picture of coloured blocks drawn from `tohum`: no two alike.
void resimYaz(const QString& dosya, std::uint32_t tohum) {
    std::mt19937 rastgele(tohum);
    std::uniform_int_distribution<int> renk(0, 255);
    QImage resim(96, 64, QImage::Format_RGB32);
    QPainter boya(&resim);
    for (int y = 0; y < 64; y += 16) {
        for (int x = 0; x < 96; x += 16) {
            boya.fillRect(x, y, 16, 16, QColor(renk(rastgele), renk(rastgele), renk(rastgele)));
        }
    }
    boya.end();
    ASSERT_TRUE(resim.save(dosya, "JPG", 90));
}

QJsonArray siralamasi(const QJsonObject& yanit) {
    return yanit.value("sonuc").toArray();
}

TEST(UygulamaUctanUca, EklentininIstekleriGercekSoketlerle) {
    test::temizle();
    Dil::tercihKaynagi([] { return QStringList{"tr-TR"}; });
    auto sahte = std::make_unique<platform::FakeSystem>();
    sahte->setPower(std::string(platform::kAcPower));
    auto onceki = platform::setSystem(std::move(sahte));

    const QString K = destekKlasoru();
    const auto modelKlasoru = test::yol(K + "/modeller/so400m");
    // Larger random weights than the default, so different pictures give clearly
    // different vectors (the default maps every picture close to one point).
    platform::testing::TinyOptions secenek;
    secenek.scale = 3.0f;
    platform::testing::writeTinyModelFolder(modelKlasoru, secenek);
    QSettings().setValue("kurulumBitti", true);

    // 195 pictures, three copies of the first, one file that is not a picture and one
    // missing file.
    platform::testing::TempFolder fotolar;
    std::vector<Kare> liste;
    const auto ekle = [&](const std::string& uuid, const std::string& dosya) {
        liste.push_back(test::kare(uuid, static_cast<std::int64_t>(liste.size()) + 1, dosya));
    };
    for (int i = 0; i < 195; ++i) {
        const std::string uuid = "f" + std::to_string(i);
        resimYaz(QString::fromStdString(fotolar.file(uuid + ".jpg")), 1000u + unsigned(i));
        ekle(uuid, fotolar.file(uuid + ".jpg"));
    }
    for (const char* kopya : {"kopya1", "kopya2", "kopya3"}) {
        ASSERT_TRUE(QFile::copy(QString::fromStdString(fotolar.file("f0.jpg")),
                                QString::fromStdString(fotolar.file(std::string(kopya) + ".jpg"))));
        ekle(kopya, fotolar.file(std::string(kopya) + ".jpg"));
    }
    std::ofstream(fotolar / "bozuk.jpg") << "bu bir resim değil";
    ekle("bozuk", fotolar.file("bozuk.jpg"));
    ekle("kayip", fotolar.file("kayip.jpg"));
    const QString katalog = Lightroom::listeler() + "/Ana";
    test::listeYaz(katalog, liste, 200);

    auto u = std::make_unique<Uygulama>();
    u->baslat();
    ASSERT_EQ(u->adim(), 6);
    // The start-up's model check finds the installed model.
    ASSERT_TRUE(test::bekle([&] { return u->modelHazir() || u->modelHatasi(); }, test::kWorkLimit));
    ASSERT_TRUE(u->modelHazir()) << u->modelHatasi().value_or("").toStdString();
    u->taramayaHazirlan();
    ASSERT_TRUE(test::bekle([&] { return u->tarama().tur() == TaramaDurumu::Tur::hazir; },
                            test::kWorkLimit))
        << u->taramaHatasi().value_or("").toStdString();
    u->taramayiBaslat();
    ASSERT_TRUE(test::bekle([&] { return u->tarama().tur() == TaramaDurumu::Tur::bitti; },
                            test::kWorkLimit))
        << u->taramaHatasi().value_or("").toStdString();
    ASSERT_EQ(u->taranmisSayisi(), 198);

    const quint16 kapi = test::baglantiKapisi();
    ASSERT_NE(kapi, 0);
    const auto iste = [kapi](const char* yol, const QJsonObject& govde) {
        return test::istekGonder(kapi, yol, govde);
    };

    // A text search ranks as the engine does, with the catalog's counts.
    const AramaDizini dizin(test::yol(katalog + "/dizin.sqlite"));
    const auto metin =
        MetinModeli(modelKlasoru, modelKlasoru / "derlenmis").vektor("kırmızı bir araba");
    QJsonArray kimlikler, benzerlikler;
    for (const auto& s : dizin.ara(metin, 100, {}, std::nullopt)) {
        kimlikler.append(QString::fromStdString(s.uuid));
        benzerlikler.append(static_cast<double>(s.benzerlik));
    }
    EXPECT_EQ(
        iste("/ara", {{"katalog", "Ana"}, {"metin", "kırmızı bir araba"}}),
        (QJsonObject{
            {"sonuc", kimlikler}, {"benzerlik", benzerlikler}, {"taranan", 198}, {"toplam", 200}}));
    EXPECT_EQ(
        siralamasi(iste("/ara",
                        {{"katalog", "Ana"}, {"metin", "x"}, {"numaralar", QJsonArray{3, 1, 199}}}))
            .size(),
        2);

    // Similar photos: never the photo itself, its identical copies first with similarity 1.
    const QJsonObject benzer = iste("/benzer", {{"katalog", "Ana"}, {"uuid", "f0"}, {"adet", 10}});
    const QJsonArray sonuc = siralamasi(benzer);
    ASSERT_EQ(sonuc.size(), 10);
    EXPECT_FALSE(sonuc.contains("f0"));
    QStringList ilkUc;
    for (int i = 0; i < 3; ++i) {
        ilkUc << sonuc[i].toString();
        EXPECT_NEAR(benzer["benzerlik"].toArray()[i].toDouble(), 1.0, 2e-3);
    }
    ilkUc.sort();
    EXPECT_EQ(ilkUc, (QStringList{"kopya1", "kopya2", "kopya3"}));
    EXPECT_LT(benzer["benzerlik"].toArray()[3].toDouble(), 0.985);

    // Groups of the same photo: exactly the copies.
    const QJsonObject gruplar = iste("/gruplar", {{"katalog", "Ana"}, {"esik", "ayni"}});
    ASSERT_EQ(gruplar["gruplar"].toArray().size(), 1)
        << QJsonDocument(gruplar).toJson().toStdString();
    QStringList grup;
    for (const QJsonValue& v : gruplar["gruplar"].toArray()[0].toArray()) grup << v.toString();
    grup.sort();
    EXPECT_EQ(grup, (QStringList{"f0", "kopya1", "kopya2", "kopya3"}));
    EXPECT_EQ(gruplar["taranmamis"], 0);
    // The unreadable photos are not in the index.
    EXPECT_EQ(iste("/gruplar", {{"katalog", "Ana"},
                                {"esik", "ayni"},
                                {"numaralar", QJsonArray{1, 196, 199, 200}}})["taranmamis"],
              2);

    // Errors in both languages; a catalog switched off is refused.
    EXPECT_EQ(iste("/benzer", {{"katalog", "Ana"}, {"uuid", "bozuk"}}),
              (QJsonObject{{"hata", "Seçili kare henüz taranmadı."}}));
    u->diliSec("en");
    EXPECT_EQ(iste("/benzer", {{"katalog", "Ana"}, {"uuid", "bozuk"}}),
              (QJsonObject{{"hata", "The selected photo has not been scanned yet."}}));
    u->setKatalogKararlari("Ana=0;");
    EXPECT_EQ(iste("/ara", {{"katalog", "Ana"}, {"metin", "x"}}),
              (QJsonObject{{"hata",
                            "Sakvel is off for this catalog. Turn it on in Sakvel › "
                            "Settings › Catalogs."}}));
    u->diliSec("tr");
    EXPECT_EQ(iste("/ara", {{"katalog", "Ana"}, {"metin", "x"}}),
              (QJsonObject{{"hata",
                            "Sakvel bu katalogda kapalı. Sakvel › Ayarlar › "
                            "Kataloglar'dan açabilirsiniz."}}));

    u.reset();
    platform::setSystem(std::move(onceki));
    Dil::tercihKaynagi({});
}

}  // namespace
}  // namespace sakvel
