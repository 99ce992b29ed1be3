// The model downloader against a local HTTP server: every way a transfer can go, what it
// reports, and what it leaves at the target; the digest; a TLS server it must not trust.
#include "Sakvel/Services/Indirici.hpp"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QFile>
#include <QNetworkReply>
#include <QSettings>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QTcpServer>
#include <QThread>
#include <future>
#include <random>

#include "Platform/testing/TempFolder.hpp"
#include "Sakvel/testing/ArsivSunucusu.hpp"
#include "Sakvel/testing/TestOrtami.hpp"
#include "SakvelCore/Hata.hpp"

namespace sakvel {
namespace {

using test::ArsivSunucusu;
using Tur = ArsivSunucusu::Tur;

std::string rastgele(std::size_t n, unsigned tohum) {
    std::mt19937 r(tohum);
    std::string s(n, '\0');
    for (auto& c : s) c = static_cast<char>(r());
    return s;
}

QString sha(const std::string& s) {
    return QString::fromLatin1(
        QCryptographicHash::hash(QByteArray::fromStdString(s), QCryptographicHash::Sha256).toHex());
}

std::string oku(const QString& yol) {
    QFile f(yol);
    if (!f.open(QIODevice::ReadOnly)) return "<none>";
    return f.readAll().toStdString();
}

void yaz(const QString& yol, const std::string& veri) {
    QFile f(yol);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(veri.data(), static_cast<qint64>(veri.size()));
}

class IndiriciTest : public ::testing::Test {
protected:
    void SetUp() override {
        test::temizle();
        QSettings().setValue(QStringLiteral("dil"), QStringLiteral("en"));
    }
    QString hedef() const { return QString::fromStdString(dir_.file("indiriliyor.zip")); }
    // Only the target may be left in the folder: no temporary file stays behind.
    std::vector<std::string> klasor() const {
        std::vector<std::string> adlar;
        for (const auto& e : std::filesystem::directory_iterator(dir_.path()))
            adlar.push_back(e.path().filename().string());
        return adlar;
    }

    platform::testing::TempFolder dir_;
    ArsivSunucusu sunucu_;
};

TEST_F(IndiriciTest, TransfersAndWhatTheyLeave) {
    const std::string arsiv = rastgele(600 * 1024 + 3, 7);
    std::string kisa = arsiv.substr(0, arsiv.size() - 1);
    std::string degismis = arsiv;
    degismis[1000] = static_cast<char>(degismis[1000] ^ 1);
    sunucu_.ekle("/tam.zip", arsiv);
    sunucu_.ekle("/parcali.zip", arsiv, Tur::parcali);
    sunucu_.ekle("/yarida.zip", arsiv, Tur::yarida);
    sunucu_.ekle("/kisa.zip", kisa);
    sunucu_.ekle("/degismis.zip", degismis);
    sunucu_.ekle("/yonlen.zip", "/tam.zip", Tur::yonlendir);
    sunucu_.ekle("/durgun.zip", arsiv, Tur::durgun);
    sunucu_.ekle("/uzun.zip", arsiv + "fazla");

    enum class Kalan { yeni, onceki, yok };
    struct Durum {
        const char* yol;
        std::optional<std::pair<std::string, int>> hata;  // domain and code
        Kalan kalan;
        bool ilerlemeVar;
        QString beklenenOzet;
    };
    const QString ozet = sha(arsiv);
    const std::vector<Durum> durumlar{
        {"/tam.zip", {}, Kalan::yeni, true, ozet},
        {"/parcali.zip", {}, Kalan::yeni, false, ozet},
        {"/yonlen.zip", {}, Kalan::yeni, true, ozet},
        {"/yok.zip", std::pair{"Sakvel", 404}, Kalan::onceki, true, ozet},
        {"/yarida.zip", std::pair{"QNetworkReply", int(QNetworkReply::RemoteHostClosedError)},
         Kalan::onceki, true, ozet},
        {"/durgun.zip", std::pair{"QNetworkReply", int(QNetworkReply::TimeoutError)}, Kalan::onceki,
         true, ozet},
        {"/kisa.zip", std::pair{"Sakvel", 3}, Kalan::yok, true, ozet},
        {"/degismis.zip", std::pair{"Sakvel", 3}, Kalan::yok, true, ozet},
        {"/uzun.zip", std::pair{"Sakvel", 3}, Kalan::yok, true, ozet},
        {"/tam.zip", std::pair{"Sakvel", 3}, Kalan::yok, true, ozet.toUpper()},
    };
    Indirici::Secenekler kisaSure;
    kisaSure.sessizlik = test::kStallCutOff;
    for (const auto& d : durumlar) {
        SCOPED_TRACE(d.yol);
        yaz(hedef(), "onceki");
        std::vector<double> ilerlemeler;
        std::optional<Hata> hata;
        try {
            Indirici::indir(
                QUrl(sunucu_.adres() + d.yol), hedef(), static_cast<qint64>(arsiv.size()),
                d.beklenenOzet, [&](double p) { ilerlemeler.push_back(p); }, kisaSure);
        } catch (const Hata& h) {
            hata = h;
        }
        if (d.hata) {
            ASSERT_TRUE(hata);
            EXPECT_EQ(hata->alan(), d.hata->first) << hata->aciklama();
            EXPECT_EQ(hata->kod(), d.hata->second) << hata->aciklama();
        } else {
            EXPECT_FALSE(hata) << hata->aciklama();
        }
        switch (d.kalan) {
            case Kalan::yeni:
                EXPECT_EQ(oku(hedef()), arsiv);
                break;
            case Kalan::onceki:
                EXPECT_EQ(oku(hedef()), "onceki");
                break;
            case Kalan::yok:
                EXPECT_FALSE(QFile::exists(hedef()));
                break;
        }
        // Progress only when a length was announced (the 404 page announces its own).
        EXPECT_EQ(!ilerlemeler.empty(), d.ilerlemeVar);
        if (!d.hata && d.ilerlemeVar) {
            EXPECT_DOUBLE_EQ(ilerlemeler.back(), 1.0);
        }
        EXPECT_TRUE(std::is_sorted(ilerlemeler.begin(), ilerlemeler.end()));
        EXPECT_LE(klasor().size(), 1u);
    }
}

TEST_F(IndiriciTest, FailureTextsFollowTheLanguage) {
    const struct {
        const char* dil;
        std::string yok, bozuk;
    } diller[] = {
        {"en", "The model server did not respond (404).",
         "The downloaded model file is damaged. Please try again."},
        {"tr", "Model sunucusu cevap vermedi (404).",
         "İndirilen model dosyası bozuk geldi. Yeniden deneyin."},
    };
    sunucu_.ekle("/a.zip", "abc");
    for (const auto& d : diller) {
        QSettings().setValue(QStringLiteral("dil"), QString::fromLatin1(d.dil));
        try {
            Indirici::indir(QUrl(sunucu_.adres() + "/yok.zip"), hedef(), 3, sha("abc"), {});
            ADD_FAILURE();
        } catch (const Hata& h) {
            EXPECT_EQ(h.aciklama(), d.yok);
        }
        try {
            Indirici::indir(QUrl(sunucu_.adres() + "/a.zip"), hedef(), 3, sha("abd"), {});
            ADD_FAILURE();
        } catch (const Hata& h) {
            EXPECT_EQ(h.aciklama(), d.bozuk);
        }
    }
}

TEST_F(IndiriciTest, EmptyFileAndEarlierFile) {
    sunucu_.ekle("/bos.zip", "");
    sunucu_.ekle("/a.zip", "yeni");
    // An empty body with size 0 and the digest of no data is accepted.
    Indirici::indir(QUrl(sunucu_.adres() + "/bos.zip"), hedef(), 0, sha(""), {});
    EXPECT_EQ(oku(hedef()), "");
    // A file already at the target is replaced.
    yaz(hedef(), "eski ve daha uzun");
    Indirici::indir(QUrl(sunucu_.adres() + "/a.zip"), hedef(), 4, sha("yeni"), {});
    EXPECT_EQ(oku(hedef()), "yeni");
    EXPECT_EQ(klasor(), std::vector<std::string>{"indiriliyor.zip"});
    // A target folder that does not exist: the file system's error, nothing made.
    try {
        Indirici::indir(QUrl(sunucu_.adres() + "/a.zip"),
                        QString::fromStdString(dir_.file("yok/a.zip")), 4, sha("yeni"), {});
        ADD_FAILURE();
    } catch (const Hata& h) {
        EXPECT_EQ(h.alan(), "QFileDevice") << h.aciklama();
    }
    EXPECT_FALSE(std::filesystem::exists(dir_ / "yok"));
}

TEST(Ozet, DigestOfFiles) {
    platform::testing::TempFolder dir;
    const QString abc = QString::fromStdString(dir.file("abc"));
    yaz(abc, "abc");
    EXPECT_EQ(Indirici::ozet(abc),
              "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    // Across the 8 MiB block boundary.
    const std::string buyuk = rastgele(Indirici::kOzetBlogu + 5, 3);
    const QString yol = QString::fromStdString(dir.file("buyuk"));
    yaz(yol, buyuk);
    EXPECT_EQ(Indirici::ozet(yol), sha(buyuk));
    try {
        Indirici::ozet(QString::fromStdString(dir.file("yok")));
        ADD_FAILURE();
    } catch (const Hata& h) {
        EXPECT_EQ(h.alan(), "QFileDevice");
        EXPECT_FALSE(h.aciklama().empty());
    }
}

// A self-signed certificate for 127.0.0.1, made for this test only.
constexpr char kSertifika[] = R"(-----BEGIN CERTIFICATE-----
MIIBgDCCASWgAwIBAgIUJGk8TlPUtMkNQBGTfQsiYJmNWBQwCgYIKoZIzj0EAwIw
FDESMBAGA1UEAwwJMTI3LjAuMC4xMCAXDTI2MTIxNDEwMzI0NFoYDzIxMjYxMTIw
MTAzMjQ0WjAUMRIwEAYDVQQDDAkxMjcuMC4wLjEwWTATBgcqhkjOPQIBBggqhkjO
PQMBBwNCAATX5DSemRD7Y1WAgWZ+/OYXfSNOcwMCsLr+17pcWDLesiX68Sm/JnNj
I8kLJ/LJwki4EudeDn3iGmtkDURo2vWwo1MwUTAdBgNVHQ4EFgQUYF9loZWafzy+
xgTz1s+RpWUNXoMwHwYDVR0jBBgwFoAUYF9loZWafzy+xgTz1s+RpWUNXoMwDwYD
VR0TAQH/BAUwAwEB/zAKBggqhkjOPQQDAgNJADBGAiEAyikgGLkvNb/HZ65VixpX
tVvsqKBYbriHJKbI1fDzUooCIQDqUn8qTqmmgjPp8Jqy9xxbwxdp9ZlLx/k/1nTP
2XD3yw==
-----END CERTIFICATE-----
)";
constexpr char kAnahtar[] = R"(-----BEGIN PRIVATE KEY-----
MIGHAgEAMBMGByqGSM49AgEGCCqGSM49AwEHBG0wawIBAQQgWkH2N/5PELzyVruK
TawfmCRAqPKZJ+ktMZXbaqRt3NKhRANCAATX5DSemRD7Y1WAgWZ+/OYXfSNOcwMC
sLr+17pcWDLesiX68Sm/JnNjI8kLJ/LJwki4EudeDn3iGmtkDURo2vWw
-----END PRIVATE KEY-----
)";

// A TLS server on its own thread that completes handshakes and answers nothing else.
class TlsSunucusu : public QThread {
public:
    quint16 kapi() { return kapi_.get_future().get(); }

protected:
    void run() override {
        QSslServer sunucu;
        QSslConfiguration ayar = QSslConfiguration::defaultConfiguration();
        ayar.setLocalCertificate(QSslCertificate(QByteArray(kSertifika)));
        ayar.setPrivateKey(QSslKey(QByteArray(kAnahtar), QSsl::Ec));
        sunucu.setSslConfiguration(ayar);
        sunucu.listen(QHostAddress::LocalHost, 0);
        kapi_.set_value(sunucu.serverPort());
        exec();
    }

private:
    std::promise<quint16> kapi_;
};

TEST_F(IndiriciTest, SelfSignedTlsServerIsRefused) {
    // The TLS backend is there: without it HTTPS would fail for every user.
    ASSERT_TRUE(QSslSocket::supportsSsl())
        << QSslSocket::availableBackends().join(',').toStdString();
    TlsSunucusu tls;
    tls.start();
    const quint16 kapi = tls.kapi();
    yaz(hedef(), "onceki");
    try {
        Indirici::indir(QUrl(QStringLiteral("https://127.0.0.1:%1/a.zip").arg(kapi)), hedef(), 3,
                        sha("abc"), {});
        ADD_FAILURE() << "an untrusted server was accepted";
    } catch (const Hata& h) {
        EXPECT_EQ(h.alan(), "QNetworkReply");
        EXPECT_EQ(h.kod(), QNetworkReply::SslHandshakeFailedError) << h.aciklama();
        EXPECT_NE(h.aciklama().find("SSL"), std::string::npos) << h.aciklama();
    }
    EXPECT_EQ(oku(hedef()), "onceki");
    tls.quit();
    tls.wait();
}

// The failures a person meets, from real sources, in the application's words in either
// language, with Qt's detail after them in brackets.
TEST_F(IndiriciTest, NetworkFailuresInTheApplicationsWords) {
    QTcpServer kapali;  // a port where nothing listens any more
    ASSERT_TRUE(kapali.listen(QHostAddress::LocalHost, 0));
    const quint16 kapaliKapi = kapali.serverPort();
    kapali.close();
    TlsSunucusu tls;
    tls.start();
    const quint16 tlsKapi = tls.kapi();
    sunucu_.ekle("/durgun.zip", "abc", Tur::durgun);

    struct Durum {
        const char* ne;
        QString adres;
        int kod;
        QString en, tr;
        bool ayrinti;  // Qt's detail follows in brackets
    };
    const Durum durumlar[] = {
        {"refused", QStringLiteral("http://127.0.0.1:%1/a.zip").arg(kapaliKapi),
         QNetworkReply::ConnectionRefusedError, "The model server refused the connection",
         "Model sunucusu bağlantıyı reddetti", true},
        {"no such host", QStringLiteral("http://sakvel-yok.invalid/a.zip"),
         QNetworkReply::HostNotFoundError,
         "The model server could not be found; check the internet connection",
         "Model sunucusu bulunamadı; internet bağlantınızı denetleyin", true},
        {"TLS", QStringLiteral("https://127.0.0.1:%1/a.zip").arg(tlsKapi),
         QNetworkReply::SslHandshakeFailedError,
         "No secure connection could be made to the model server",
         "Model sunucusuyla güvenli bağlantı kurulamadı", true},
        {"timed out", sunucu_.adres() + "/durgun.zip",
         QNetworkReply::TimeoutError, "The model server did not answer in time",
         "Model sunucusu zamanında cevap vermedi", false},
    };
    Indirici::Secenekler kisaSure;
    kisaSure.sessizlik = std::chrono::milliseconds(400);
    for (const char* dil : {"en", "tr"}) {
        QSettings().setValue(QStringLiteral("dil"), QString::fromLatin1(dil));
        for (const Durum& d : durumlar) {
            SCOPED_TRACE(std::string(dil) + " " + d.ne);
            const QString beklenen = QString::fromLatin1(dil) == "en" ? d.en : d.tr;
            // The silence limit only matters for the stalled server; elsewhere it bounds a hang.
            const Indirici::Secenekler secenekler =
                d.kod == QNetworkReply::TimeoutError ? kisaSure : Indirici::Secenekler{};
            try {
                Indirici::indir(QUrl(d.adres), hedef(), 3, sha("abc"), {}, secenekler);
                ADD_FAILURE() << "no failure";
            } catch (const Hata& h) {
                EXPECT_EQ(h.alan(), "QNetworkReply");
                EXPECT_EQ(h.kod(), d.kod) << h.aciklama();
                const QString metin = QString::fromStdString(h.aciklama());
                if (d.ayrinti) {
                    EXPECT_TRUE(metin.startsWith(beklenen + " (") && metin.endsWith(").") &&
                                metin.size() > beklenen.size() + 4)
                        << h.aciklama();
                } else {
                    EXPECT_EQ(metin, beklenen + ".");
                }
            }
        }
    }
    tls.quit();
    tls.wait();

    // No network at all cannot be made here: the code Qt gives for it, and a code the
    // application has no words of its own for, whose detail stays as it is.
    QSettings().setValue(QStringLiteral("dil"), QStringLiteral("tr"));
    EXPECT_EQ(Indirici::agHatasiMetni(QNetworkReply::UnknownNetworkError, "Network unreachable"),
              "Model sunucusuna ulaşılamadı; internet bağlantınızı denetleyin (Network "
              "unreachable).");
    EXPECT_EQ(Indirici::agHatasiMetni(QNetworkReply::TemporaryNetworkFailureError, ""),
              "Model sunucusuna ulaşılamadı; internet bağlantınızı denetleyin.");
    EXPECT_EQ(Indirici::agHatasiMetni(QNetworkReply::ProtocolUnknownError,
                                      "Protocol \"x\" is unknown"),
              "Protocol \"x\" is unknown");
    QSettings().setValue(QStringLiteral("dil"), QStringLiteral("en"));
    EXPECT_EQ(Indirici::agHatasiMetni(QNetworkReply::NetworkSessionFailedError,
                                      "Network session error."),
              "The model server could not be reached; check the internet connection (Network "
              "session error).");
}

}  // namespace
}  // namespace sakvel
