// The windows' test base and the screenshot harness.
#include "Sakvel/Ui/tests/ArayuzTesti.hpp"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QLayout>
#include <QWidget>
#include <algorithm>
#include <map>

#include "Sakvel/Services/Dil.hpp"
#include "Sakvel/Ui/Ortak/Baslik.hpp"
#include "Sakvel/Ui/Ortak/Dugme.hpp"
#include "Sakvel/Ui/Ortak/Gorunum.hpp"
#include "Sakvel/Ui/Ortak/Not.hpp"
#include "Sakvel/Ui/Ortak/Renk.hpp"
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
    Q_UNUSED(oran);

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
    EXPECT_TRUE(bekle([this] { return u->modelHazir() || u->modelHatasi().has_value(); }, 30000))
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
