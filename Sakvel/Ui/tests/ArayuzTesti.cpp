// The windows' test base and the screenshot harness.
#include "Sakvel/Ui/tests/ArayuzTesti.hpp"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QLayout>
#include <QStyle>
#include <QStyleOptionButton>
#include <QWidget>
#include <algorithm>
#include <cmath>
#include <map>

#include "Sakvel/Services/Dil.hpp"
#include "Sakvel/Ui/Ortak/AcKapa.hpp"
#include "Sakvel/Ui/Ortak/Baslik.hpp"
#include "Sakvel/Ui/Ortak/Dugme.hpp"
#include "Sakvel/Ui/Ortak/Gorunum.hpp"
#include "Sakvel/Ui/Ortak/Not.hpp"
#include "Sakvel/Ui/Ortak/Renk.hpp"
#include "Sakvel/Ui/Ortak/Secici.hpp"
#include "Sakvel/Ui/Ortak/Yazi.hpp"
#include "Sakvel/testing/TestOrtami.hpp"

namespace sakvel::test {
namespace {

bool gorunur(const QWidget* w, const QWidget* kok) {
    return w->isVisibleTo(kok) && w->width() > 0 && w->height() > 0;
}

// Inside a scrolling view children may lie outside on purpose.
bool kaydirmaIcinde(const QWidget* w, const QWidget* kok) {
    for (const QWidget* p = w->parentWidget(); p != nullptr && p != kok; p = p->parentWidget()) {
        if (qobject_cast<const QAbstractScrollArea*>(p) != nullptr) return true;
    }
    return false;
}

template <class T>
std::vector<T*> siraliGorunenler(QWidget* kok) {
    std::vector<T*> sonuc;
    for (T* w : kok->findChildren<T*>()) {
        if (gorunur(w, kok)) sonuc.push_back(w);
    }
    std::stable_sort(sonuc.begin(), sonuc.end(), [kok](T* a, T* b) {
        const QPoint pa = a->mapTo(kok, QPoint(0, 0));
        const QPoint pb = b->mapTo(kok, QPoint(0, 0));
        return pa.y() != pb.y() ? pa.y() < pb.y() : pa.x() < pb.x();
    });
    return sonuc;
}

std::string ad(const QWidget* w) {
    std::string s = w->metaObject()->className();
    if (!w->objectName().isEmpty()) s += " '" + w->objectName().toStdString() + "'";
    if (const auto* y = qobject_cast<const Yazi*>(w))
        s += " \"" + y->metin().left(60).toStdString() + "\"";
    if (const auto* d = qobject_cast<const QAbstractButton*>(w))
        s += " \"" + d->text().toStdString() + "\"";
    return s;
}

// WCAG's relative luminance of an sRGB colour and the contrast ratio of two colours.
double parlaklik(QRgb c) {
    const auto dogrusal = [](int v) {
        const double s = v / 255.0;
        return s <= 0.04045 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * dogrusal(qRed(c)) + 0.7152 * dogrusal(qGreen(c)) +
           0.0722 * dogrusal(qBlue(c));
}

double karsitlik(QRgb a, QRgb b) {
    const double x = parlaklik(a);
    const double y = parlaklik(b);
    return (std::max(x, y) + 0.05) / (std::min(x, y) + 0.05);
}

// The shape of a control whose outline must stand out (a check box's box, a switch's
// track, a picker), in `w`'s coordinates; empty for every other widget.
QRect kontrolSekli(QWidget* w) {
    if (auto* k = qobject_cast<QCheckBox*>(w)) {
        QStyleOptionButton secenek;
        secenek.initFrom(k);
        secenek.text = k->text();
        secenek.state |= k->isChecked() ? QStyle::State_On : QStyle::State_Off;
        return k->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &secenek, k);
    }
    if (auto* a = qobject_cast<AcKapa*>(w)) return a->iz().toAlignedRect();
    if (qobject_cast<Secici*>(w) != nullptr) return w->rect();
    return {};
}

struct KenarOlcusu {
    double oran;
    const char* kenar;
    QRgb zemin;
};

// The weakest contrast of the shape's outline against the background around it: the
// background is the commonest colour 3 pixels outside the shape; along each edge (the top
// and bottom at three places, the sides in their middle), the pixel within one pixel of
// the edge that stands out most counts, and the weakest of these is the outline's contrast.
std::optional<KenarOlcusu> kenarKarsitligi(const QImage& resim, const QRect& sekil) {
    const auto piksel = [&](int x, int y) -> std::optional<QRgb> {
        if (x < 0 || y < 0 || x >= resim.width() || y >= resim.height()) return std::nullopt;
        return resim.pixel(x, y) | 0xFF000000u;
    };
    std::map<QRgb, int> sayim;
    const QRect halka = sekil.adjusted(-3, -3, 3, 3);
    for (int x = halka.left(); x <= halka.right(); ++x) {
        for (int y : {halka.top(), halka.bottom()}) {
            if (auto c = piksel(x, y)) ++sayim[*c];
        }
    }
    for (int y = halka.top(); y <= halka.bottom(); ++y) {
        for (int x : {halka.left(), halka.right()}) {
            if (auto c = piksel(x, y)) ++sayim[*c];
        }
    }
    if (sayim.empty()) return std::nullopt;
    const QRgb zemin = std::max_element(sayim.begin(), sayim.end(), [](const auto& a, const auto& b) {
                           return a.second < b.second;
                       })->first;

    struct Kenar {
        const char* ad;
        QPoint bas;   // the edge pixel at the start of the side
        QPoint yon;   // along the side
        QPoint ice;   // inward
        int uzunluk;
    };
    const Kenar kenarlar[] = {
        {"left", sekil.topLeft(), {0, 1}, {1, 0}, sekil.height()},
        {"right", sekil.topRight(), {0, 1}, {-1, 0}, sekil.height()},
        {"top", sekil.topLeft(), {1, 0}, {0, 1}, sekil.width()},
        {"bottom", sekil.bottomLeft(), {1, 0}, {0, -1}, sekil.width()},
    };
    KenarOlcusu enZayif{1e9, "", zemin};
    for (const Kenar& k : kenarlar) {
        // Rounded ends (a switch is round at its left and right) are straight only in
        // their middle.
        const bool yan = k.ice.y() == 0;
        const std::vector<double> kesirler =
            yan ? std::vector<double>{0.5} : std::vector<double>{0.3, 0.5, 0.7};
        for (double kesir : kesirler) {
            const QPoint nokta =
                k.bas + k.yon * static_cast<int>(std::lround(kesir * (k.uzunluk - 1)));
            double enIyi = 1.0;
            for (int d = -1; d <= 1; ++d) {
                const QPoint q = nokta + k.ice * d;
                if (auto c = piksel(q.x(), q.y())) enIyi = std::max(enIyi, karsitlik(*c, zemin));
            }
            if (enIyi < enZayif.oran) enZayif = {enIyi, k.ad, zemin};
        }
    }
    return enZayif;
}

// Whether the shape shows whole: inside every scrolling view's viewport above `w`.
bool tamGorunuyor(QWidget* w, const QRect& sekil, QWidget* kok) {
    const QRect alan(w->mapTo(kok, sekil.topLeft()), sekil.size());
    for (QWidget* p = w->parentWidget(); p != nullptr && p != kok; p = p->parentWidget()) {
        if (auto* kaydirma = qobject_cast<QAbstractScrollArea*>(p)) {
            QWidget* v = kaydirma->viewport();
            if (!QRect(v->mapTo(kok, QPoint(0, 0)), v->size()).contains(alan)) return false;
        }
    }
    return true;
}

}  // namespace

QString ekranKlasoru() {
    return QStringLiteral(SAKVEL_BINARY_DIR "/ekran");
}

void olaylariIsle() {
    for (int i = 0; i < 4; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
}

void ekranGoruntusu(QWidget* pencere, const QString& dosyaAdi, std::optional<QSize> sabit) {
    SCOPED_TRACE(dosyaAdi.toStdString());
    pencere->show();
    olaylariIsle();
    if (pencere->layout() != nullptr) pencere->layout()->activate();
    olaylariIsle();

    const QImage resim = pencere->grab().toImage().convertToFormat(QImage::Format_RGB32);
    QDir().mkpath(ekranKlasoru());
    const QString yol = ekranKlasoru() + QLatin1Char('/') + dosyaAdi + QStringLiteral(".png");
    EXPECT_TRUE(resim.save(yol, "PNG")) << yol.toStdString();

    // Not blank, and the background is the palette's window colour.
    std::map<QRgb, int> sayim;
    const qreal oran = resim.devicePixelRatio();
    for (int y = 0; y < resim.height(); y += 2) {
        const auto* satir = reinterpret_cast<const QRgb*>(resim.constScanLine(y));
        for (int x = 0; x < resim.width(); x += 2) ++sayim[satir[x] | 0xFF000000u];
    }
    EXPECT_GT(sayim.size(), 8u) << "the window looks blank";
    const auto enCok =
        std::max_element(sayim.begin(), sayim.end(),
                         [](const auto& a, const auto& b) { return a.second < b.second; });
    // The application's own window colour for the appearance the window is drawn in.
    const QColor zemin = Renk::zemin.renk(pencere);
    EXPECT_EQ(QColor(enCok->first).name().toStdString(), zemin.name().toStdString())
        << "the background is not the palette's window colour";

    // The fixed size is kept, and the layout's needs fit inside it.
    if (sabit) {
        EXPECT_EQ(pencere->size(), *sabit) << "the window's size changed";
        if (QLayout* yerlesim = pencere->layout()) {
            const QSize en = yerlesim->totalMinimumSize();
            EXPECT_LE(en.width(), sabit->width()) << "the content needs a wider window";
            // Wrapping texts need a height that depends on the width they get.
            const int yukseklik = yerlesim->hasHeightForWidth()
                                      ? yerlesim->totalMinimumHeightForWidth(sabit->width())
                                      : en.height();
            EXPECT_LE(yukseklik, sabit->height()) << "the content needs a taller window";
        }
    }

    // Every check box, switch and picker stands out from its background: its outline's
    // contrast is at least 3:1, checked or not, enabled or not, in both appearances.
    for (QWidget* w : pencere->findChildren<QWidget*>()) {
        if (!gorunur(w, pencere)) continue;
        const QRect sekil = kontrolSekli(w);
        if (sekil.isEmpty() || !tamGorunuyor(w, sekil, pencere)) continue;
        const QRect pencerede(w->mapTo(pencere, sekil.topLeft()) * oran, sekil.size() * oran);
        if (const auto olcu = kenarKarsitligi(resim, pencerede); olcu && olcu->oran < 3.0) {
            ADD_FAILURE() << ad(w) << " does not stand out from its background: its outline's "
                          << "contrast is " << QString::number(olcu->oran, 'f', 2).toStdString()
                          << ":1 on its " << olcu->kenar << " edge against "
                          << QColor(olcu->zemin).name().toStdString() << " (3:1 needed)";
        }
    }

    // Every visible child inside its parent and the window; no clipped text.
    const QRect pencereAlani = pencere->rect();
    for (QWidget* w : pencere->findChildren<QWidget*>()) {
        if (!gorunur(w, pencere) || w->isWindow() || kaydirmaIcinde(w, pencere)) continue;
        const QRect alan(w->mapTo(pencere, QPoint(0, 0)), w->size());
        EXPECT_TRUE(pencereAlani.contains(alan))
            << ad(w) << " lies outside the window: " << alan.x() << "," << alan.y() << " "
            << alan.width() << "x" << alan.height();
        if (QWidget* ust = w->parentWidget(); ust != nullptr && ust != pencere) {
            EXPECT_TRUE(ust->rect().contains(w->geometry()))
                << ad(w) << " lies outside " << ad(ust);
        }
        if (const auto* y = qobject_cast<const Yazi*>(w)) {
            EXPECT_TRUE(y->sigiyor())
                << ad(w) << " is clipped: " << y->width() << "x" << y->height();
        } else if (const auto* d = qobject_cast<const Dugme*>(w)) {
            EXPECT_TRUE(d->sigiyor()) << ad(w) << " is clipped";
        } else if (const auto* k = qobject_cast<const QCheckBox*>(w)) {
            EXPECT_LE(k->sizeHint().width(), k->width()) << ad(w) << " is clipped";
        } else if (const auto* l = qobject_cast<const QLabel*>(w)) {
            const bool sigar = l->wordWrap() ? l->heightForWidth(l->width()) <= l->height()
                                             : l->sizeHint().width() <= l->width();
            EXPECT_TRUE(sigar) << ad(w) << " is clipped";
        }
    }
}

std::vector<Dugme*> gorunenDugmeler(QWidget* kok) {
    return siraliGorunenler<Dugme>(kok);
}

QStringList dugmeMetinleri(QWidget* kok) {
    QStringList sonuc;
    for (Dugme* d : gorunenDugmeler(kok)) sonuc << d->text();
    return sonuc;
}

Dugme* dugme(QWidget* kok, const QString& metin) {
    Dugme* bulunan = nullptr;
    int kac = 0;
    for (Dugme* d : gorunenDugmeler(kok)) {
        if (d->text() == metin) {
            bulunan = d;
            ++kac;
        }
    }
    EXPECT_EQ(kac, 1) << "visible buttons titled \"" << metin.toStdString() << "\": " << kac;
    return bulunan;
}

QStringList gorunenYazilar(QWidget* kok) {
    QStringList sonuc;
    for (Yazi* y : siraliGorunenler<Yazi>(kok)) {
        if (!y->metin().isEmpty()) sonuc << y->metin();
    }
    return sonuc;
}

void ArayuzTesti::SetUp() {
    Gorunum::uygulamayiHazirla();
    Gorunum::sistemKaynagi([] { return false; });
    yeniUygulama();
}

void ArayuzTesti::yeniUygulama() {
    indirmeyiBekle();
    u.reset();
    temizle();
    if (kapaliAdres_) indirmeAdresiniKapat();
    u = std::make_unique<Uygulama>();
    u->setDil(QStringLiteral("en"));
    indirmeAdimi_ = false;
    QObject::connect(u.get(), &Uygulama::adimDegisti, u.get(), [this] {
        if (u && u->adim() == 5) indirmeAdimi_ = true;
    });
}

void ArayuzTesti::indirmeAdresiniKapat() {
    kapaliAdres_ = true;
    QSettings().setValue(QStringLiteral("modelAdresi"), QStringLiteral("http://127.0.0.1:9/"));
}

void ArayuzTesti::indirmeyiBekle() {
    if (!u || !indirmeAdimi_) return;
    indirmeAdimi_ = false;
    if (u->modelHazir() || u->modelHatasi()) return;
    EXPECT_TRUE(
        bekle([this] { return u->modelHazir() || u->modelHatasi().has_value(); }, test::kWorkLimit))
        << "the download step's model download did not end";
}

void ArayuzTesti::TearDown() {
    for (QWidget* w : QApplication::topLevelWidgets()) w->close();
    u.reset();
    olaylariIsle();
    Gorunum::sistemKaynagi({});
}

void ArayuzTesti::gorunusKur(const Gorunus& g) {
    u->setDil(QString::fromLatin1(g.dil));
    u->setGorunum(g.koyu ? QStringLiteral("koyu") : QStringLiteral("acik"));
    olaylariIsle();
}

}  // namespace sakvel::test
