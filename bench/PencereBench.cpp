// The windows never block: the main thread's worst event-loop delay and the number of
// redraws while a 500-photo scan runs with the scan window on screen (offscreen platform),
// against the same scan with no window in the same run; and the time from a process start
// to the main window's first paint with the tiny model installed and setup finished,
// against a bare Qt widget's in the same run.
//
//   cmake --build build --target pencere_bench && build/bin/pencere_bench [starts]
// Files go to the temporary folder ($TMPDIR or /tmp).

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEvent>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QProcess>
#include <QSettings>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Platform/Model/testing/TinyModel.hpp"
#include "Platform/testing/TempFolder.hpp"
#include "Sakvel/Services/Lightroom.hpp"
#include "Sakvel/Shell/SakvelApp.hpp"
#include "Sakvel/Shell/TekOrnek.hpp"
#include "Sakvel/State/Uygulama.hpp"
#include "Sakvel/Ui/AnaPencere.hpp"
#include "Sakvel/Ui/Ortak/Gorunum.hpp"
#include "Sakvel/Ui/Ortak/Yenileyici.hpp"
#include "Sakvel/testing/UygulamaTestKapisi.hpp"

namespace {

namespace fs = std::filesystem;
using sakvel::Uygulama;
using sakvel::UygulamaTestKapisi;

constexpr int kTaranan = 500;

double islemciSaniye() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// The largest gap between ticks of a 1 ms timer while it runs.
class GecikmeOlcer {
public:
    GecikmeOlcer() {
        zamanlayici_.setTimerType(Qt::PreciseTimer);
        QObject::connect(&zamanlayici_, &QTimer::timeout, [this] {
            const qint64 simdi = saat_.nsecsElapsed();
            enBuyuk_ = std::max(enBuyuk_, simdi - son_);
            son_ = simdi;
        });
    }
    void baslat() {
        saat_.start();
        son_ = 0;
        enBuyuk_ = 0;
        zamanlayici_.start(1);
    }
    void durdur() { zamanlayici_.stop(); }
    double enBuyukMs() const { return static_cast<double>(enBuyuk_) * 1e-6; }

private:
    QTimer zamanlayici_;
    QElapsedTimer saat_;
    qint64 son_ = 0;
    qint64 enBuyuk_ = 0;
};

void bekle(const Uygulama& u) {
    while (!UygulamaTestKapisi::bosta(u))
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
}

// The support folder of `ev`: the tiny model, `n` generated JPEGs, and one catalog per
// scan listing all of them (each catalog has a store of its own).
void katalogHazirla(const fs::path& ev, int n, const std::vector<std::string>& kataloglar) {
    const fs::path destek = ev / "Library/Application Support/Sakvel";
    platform::testing::writeTinyModelFolder(destek / "modeller/so400m");
    const fs::path foto = ev / "foto";
    fs::create_directories(foto);
    // 4-megapixel photos, so the scan takes a while and reports often.
    QImage resim(2400, 1800, QImage::Format_RGB32);
    std::string liste;
    for (int i = 0; i < n; ++i) {
        {
            QPainter p(&resim);
            QLinearGradient g(0, 0, resim.width(), resim.height());
            g.setColorAt(0, QColor::fromHsv((i * 37) % 360, 200, 220));
            g.setColorAt(1, QColor::fromHsv((i * 91) % 360, 120, 60));
            p.fillRect(resim.rect(), g);
            p.setPen(Qt::white);
            p.setFont(QFont("Inter", 240));
            p.drawText(resim.rect(), Qt::AlignCenter, QString::number(i));
        }
        const fs::path yol = foto / (std::to_string(i) + ".jpg");
        resim.save(QString::fromStdString(yol.string()), "JPG", 90);
        liste += R"({"uuid":"@)" + std::to_string(i) + R"(","yol":")" + yol.string() +
                 R"(","bicim":"JPG","sanal":false})" + "\n";
    }
    for (const std::string& k : kataloglar) {
        const fs::path klasor = destek / "kataloglar" / k;
        fs::create_directories(klasor);
        // Ids of its own per catalog.
        std::string kendi = liste;
        for (std::size_t i = kendi.find('@'); i != std::string::npos; i = kendi.find('@', i))
            kendi.replace(i, 1, k);
        std::ofstream(klasor / "liste.jsonl") << kendi;
        std::ofstream(klasor / "liste.json")
            << R"({"katalog":"/Users/f/)" << k << R"(.lrcat","toplam":)" << n << R"(,"asil":)" << n
            << R"(,"sanal":0,"video":0})";
    }
}

struct Tarama {
    double sure = 0, islemci = 0, gecikme = 0, enUzunYenileme = 0;
    std::int64_t yenileme = 0, rapor = 0;
};

// One scan of a whole catalog, with or without the window.
Tarama tara(Uygulama& u, const QString& katalog, sakvel::AnaPencere* pencere) {
    u.setKatalog(sakvel::Lightroom::liste(katalog));
    u.taramayaHazirlan();
    bekle(u);
    if (u.taramaHatasi() || u.taranacak() != kTaranan) {
        std::fprintf(stderr, "preparation of %s: %lld to scan, %s\n", qPrintable(katalog),
                     static_cast<long long>(u.taranacak().value_or(-1)),
                     qPrintable(u.taramaHatasi().value_or("no error")));
        std::exit(1);
    }
    if (pencere != nullptr) {
        pencere->show();
        QCoreApplication::processEvents();
    }
    std::int64_t rapor = 0;
    const auto baglanti = QObject::connect(&u, &Uygulama::ilerlemeDegisti, [&] { ++rapor; });
    GecikmeOlcer gecikme;
    const std::int64_t once = sakvel::Yenileyici::toplam();
    sakvel::Yenileyici::enUzunNs();
    QElapsedTimer saat;
    const double c0 = islemciSaniye();
    gecikme.baslat();
    saat.start();
    u.taramayiBaslat();
    bekle(u);
    // The last report's redraw.
    QCoreApplication::processEvents();
    Tarama t;
    t.sure = static_cast<double>(saat.nsecsElapsed()) * 1e-9;
    t.islemci = islemciSaniye() - c0;
    gecikme.durdur();
    t.gecikme = gecikme.enBuyukMs();
    t.yenileme = sakvel::Yenileyici::toplam() - once;
    t.rapor = rapor;
    t.enUzunYenileme = static_cast<double>(sakvel::Yenileyici::enUzunNs()) * 1e-6;
    QObject::disconnect(baglanti);
    if (u.taranmisSayisi() != kTaranan) {
        std::fprintf(stderr, "scan stored %lld of %d\n",
                     static_cast<long long>(u.taranmisSayisi().value_or(-1)), kTaranan);
        std::exit(1);
    }
    return t;
}

// Child mode: the application's start (one instance, the application object, its main
// window) or a bare widget; prints a line at the first paint and quits.
class IlkCizim : public QObject {
public:
    bool eventFilter(QObject* nesne, QEvent* olay) override {
        if (olay->type() == QEvent::Paint) {
            std::printf("ilk\n");
            std::fflush(stdout);
            QTimer::singleShot(0, qApp, &QCoreApplication::quit);
            nesne->removeEventFilter(this);
        }
        return false;
    }
};

int cocuk(int argc, char** argv, bool sakvelMi) {
    QApplication app(argc, argv);
    QApplication::setOrganizationName("Sakvel");
    QApplication::setApplicationName("Sakvel");
    IlkCizim ilk;
    if (!sakvelMi) {
        QWidget w;
        w.setFixedSize(760, 520);
        w.installEventFilter(&ilk);
        w.show();
        return QApplication::exec();
    }
    sakvel::TekOrnek tek;
    if (tek.baslat() != sakvel::TekOrnek::Sonuc::ilk) return 2;
    sakvel::Gorunum::uygulamayiHazirla();
    sakvel::SakvelApp uygulama;
    uygulama.anaPencere().installEventFilter(&ilk);
    uygulama.baslat();
    const int sonuc = QApplication::exec();
    bekle(uygulama.uygulama());
    return sonuc;
}

// Milliseconds from the start of a child process to its first paint.
double baslangic(const char* program, const char* kip, const fs::path& ev) {
    QProcess p;
    QProcessEnvironment ortam = QProcessEnvironment::systemEnvironment();
    ortam.insert("HOME", QString::fromStdString(ev.string()));
    ortam.insert("XDG_RUNTIME_DIR", QString::fromStdString((ev / "run").string()));
    ortam.insert("QT_QPA_PLATFORM", "offscreen");
    p.setProcessEnvironment(ortam);
    QElapsedTimer saat;
    saat.start();
    p.start(program, {kip});
    if (!p.waitForReadyRead(30000)) {
        std::fprintf(stderr, "%s did not paint\n", kip);
        std::exit(1);
    }
    const double ms = static_cast<double>(saat.nsecsElapsed()) * 1e-6;
    p.waitForFinished(60000);
    return ms;
}

double medyan(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::string(argv[1]) == "--sakvel") return cocuk(argc, argv, true);
    if (argc > 1 && std::string(argv[1]) == "--ciplak") return cocuk(argc, argv, false);
    const int tekrar = argc > 1 ? std::max(1, std::atoi(argv[1])) : 9;

    platform::testing::TempFolder gecici;
    const fs::path ev = gecici.path();
    qputenv("HOME", ev.c_str());
    qputenv("QT_QPA_PLATFORM", "offscreen");
    fs::create_directories(ev / "run");
    fs::permissions(ev / "run", fs::perms::owner_all, fs::perm_options::replace);
    qputenv("XDG_RUNTIME_DIR", (ev / "run").c_str());
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, (ev / ".config").c_str());
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, (ev / ".config").c_str());
    QApplication app(argc, argv);
    QApplication::setOrganizationName("Sakvel");
    QApplication::setApplicationName("Sakvel");
    katalogHazirla(ev, kTaranan, {"isit", "ciplak", "pencere"});
    sakvel::Gorunum::uygulamayiHazirla();

    Tarama ciplak, pencereli;
    {
        Uygulama u;
        u.setKurulumBitti(true);
        u.setAdim(6);
        // Each timed scan starts from "Start scan", not from the preparation itself.
        u.setOtomatikTara(false);
        tara(u, "isit", nullptr);  // warm: the compiled model, the page cache
        ciplak = tara(u, "ciplak", nullptr);
        sakvel::AnaPencere pencere(u);
        pencereli = tara(u, "pencere", &pencere);
        pencere.close();
        bekle(u);
    }

    // Starts: the settings say setup is finished, so the scan window shows and a
    // preparation starts at once.
    QSettings().setValue("kurulumBitti", true);
    QSettings().sync();
    std::vector<double> sakvelMs, ciplakMs;
    for (int i = 0; i < tekrar; ++i) {
        ciplakMs.push_back(baslangic(argv[0], "--ciplak", ev));
        sakvelMs.push_back(baslangic(argv[0], "--sakvel", ev));
    }

    std::printf(
        "Scan of %d JPEGs with the tiny model, main thread's worst event-loop delay (1 ms timer)\n",
        kTaranan);
    std::printf("%-26s %8s %8s %9s %8s %8s %10s %11s\n", "", "wall s", "CPU s", "worst ms",
                "reports", "redraws", "redraws/s", "redraw max");
    for (const auto& [ad, t] :
         {std::pair{"no window (baseline)", ciplak}, std::pair{"scan window shown", pencereli}}) {
        std::printf("%-26s %8.2f %8.2f %9.2f %8lld %8lld %10.1f %8.2f ms\n", ad, t.sure, t.islemci,
                    t.gecikme, static_cast<long long>(t.rapor), static_cast<long long>(t.yenileme),
                    static_cast<double>(t.yenileme) / t.sure, t.enUzunYenileme);
    }
    std::printf("%-26s %8.2f %8.2f   (target: worst <= 30 ms)\n", "ratio window / baseline",
                pencereli.sure / ciplak.sure, pencereli.islemci / ciplak.islemci);
    std::printf("\nStart to first paint (medians of %d, offscreen platform)\n", tekrar);
    std::printf("%-26s %8.1f ms\n", "bare Qt widget (baseline)", medyan(ciplakMs));
    std::printf("%-26s %8.1f ms   (target <= 300 ms)\n", "Sakvel, scan window", medyan(sakvelMs));
    std::printf("%-26s %8.2f\n", "ratio", medyan(sakvelMs) / medyan(ciplakMs));
    return 0;
}
