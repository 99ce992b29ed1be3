// The Qt dialogs behind the interaction interface, driven on the offscreen platform:
// the pressed button's index comes back, the first button is the default, Esc and closing
// answer as the last button, a cancelled folder panel gives nothing; every text a dialog
// shows is in the application's language, and Qt's own texts switch with it at run time;
// a dialog opens over the window whose button asked for it.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>
#include <functional>

#include "Platform/testing/TimeLimits.hpp"
#include "Sakvel/Services/Dil.hpp"
#include "Sakvel/Ui/AnaPencere.hpp"
#include "Sakvel/Ui/Ayarlar/AyarlarPenceresi.hpp"
#include "Sakvel/Ui/Menu/MenuPaneli.hpp"
#include "Sakvel/Ui/Ortak/Dugme.hpp"
#include "Sakvel/Ui/Ortak/Gorunum.hpp"
#include "Sakvel/Ui/QtEtkilesim.hpp"
#include "Sakvel/Ui/tests/ArayuzTesti.hpp"
#include "Sakvel/testing/TestOrtami.hpp"

namespace sakvel {
namespace {

using test::olaylariIsle;

// Runs `eylem` on the modal dialog once it is shown.
void modaldaYap(std::function<void(QWidget*)> eylem) {
    auto* zamanlayici = new QTimer;
    zamanlayici->setInterval(10);
    QObject::connect(zamanlayici, &QTimer::timeout, zamanlayici, [zamanlayici, eylem] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            zamanlayici->stop();
            zamanlayici->deleteLater();
            eylem(modal);
        }
    });
    zamanlayici->start();
}

TEST(Etkilesim, UyariBasilanDugmeninSirasiniVerir) {
    auto etkilesim = qtEtkilesimi();
    struct Satir {
        QStringList dugmeler;
        int basilan;  // -1: the default button (Return)
        int beklenen;
    };
    const Satir satirlar[] = {
        {{"Switch", "Cancel"}, 1, 1},
        {{"Switch", "Cancel"}, 0, 0},
        {{"Remove", "Cancel"}, -1, 0},  // the first button is the default
        {{}, -1, 0},                    // no buttons of its own: one OK
    };
    for (const Satir& s : satirlar) {
        QString mesaj;
        QString bilgi;
        modaldaYap([&](QWidget* modal) {
            auto* kutu = qobject_cast<QMessageBox*>(modal);
            ASSERT_NE(kutu, nullptr);
            mesaj = kutu->text();
            bilgi = kutu->informativeText();
            if (s.basilan >= 0) {
                for (QAbstractButton* b : kutu->buttons()) {
                    if (b->text() == s.dugmeler[s.basilan]) b->click();
                }
            } else if (kutu->defaultButton() != nullptr) {
                kutu->defaultButton()->click();
            } else {
                ADD_FAILURE() << "no default button";
                kutu->buttons().first()->click();
            }
        });
        const int sonuc = etkilesim->uyar({"Switch to the Fast model?", "Info", s.dugmeler, false});
        EXPECT_EQ(sonuc, s.beklenen) << s.dugmeler.join(',').toStdString();
        EXPECT_EQ(mesaj, "Switch to the Fast model?");
        EXPECT_EQ(bilgi, "Info");
    }
}

// Esc and the window's close button answer an alert as its last button, a question's
// "Cancel" or "No" (a quit closes every window, so it answers the same), and cancel the
// folder panel. A window that does not answer would stay open: after the bound on a hang
// its row fails and the window is answered otherwise, so the test ends.
TEST(Etkilesim, EscVeKapatmaVazgecSayilir) {
    auto etkilesim = qtEtkilesimi();
    const auto yap = [](QWidget* modal, bool esc) {
        QTimer::singleShot(platform::testing::kStateLimitMs, modal, [modal] {
            if (QApplication::activeModalWidget() != modal) return;
            ADD_FAILURE() << "the window is still open";
            if (auto* kutu = qobject_cast<QMessageBox*>(modal)) {
                kutu->buttons().first()->click();
            } else {
                static_cast<QDialog*>(modal)->reject();
            }
        });
        if (esc) {
            QTest::keyClick(modal, Qt::Key_Escape);
        } else {
            modal->close();
        }
    };
    struct Satir {
        QStringList dugmeler;
        bool esc;
        int beklenen;
    };
    const Satir satirlar[] = {
        {{"Switch", "Cancel"}, true, 1},
        {{"Kaldır", "Vazgeç"}, false, 1},
        {{"Yes, scan", "No"}, true, 1},
        {{"Yes, scan", "No"}, false, 1},
        {{}, true, 0},
        {{}, false, 0},
    };
    for (const Satir& s : satirlar) {
        modaldaYap([&](QWidget* modal) { yap(modal, s.esc); });
        EXPECT_EQ(etkilesim->uyar({"Remove Sakvel", "Info", s.dugmeler, false}), s.beklenen)
            << s.dugmeler.join(',').toStdString() << (s.esc ? " Esc" : " close");
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    }
    for (bool esc : {true, false}) {
        modaldaYap([&](QWidget* modal) { yap(modal, esc); });
        EXPECT_FALSE(etkilesim->klasorSec({"Move here", ""}).has_value()) << esc;
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    }
}

TEST(Etkilesim, KlasorPaneli) {
    auto etkilesim = qtEtkilesimi();
    const QString hedef = test::ev() + "/secilen";
    QDir().mkpath(hedef);
    modaldaYap([&](QWidget* modal) {
        auto* panel = qobject_cast<QFileDialog*>(modal);
        ASSERT_NE(panel, nullptr);
        EXPECT_EQ(panel->labelText(QFileDialog::Accept), "Move here");
        panel->reject();
    });
    EXPECT_FALSE(etkilesim->klasorSec({"Move here", ""}).has_value());

    modaldaYap([&](QWidget* modal) {
        auto* panel = qobject_cast<QFileDialog*>(modal);
        ASSERT_NE(panel, nullptr);
        panel->setDirectory(hedef);
        QMetaObject::invokeMethod(panel, "accept", Qt::QueuedConnection);
    });
    EXPECT_EQ(etkilesim->klasorSec({"Use this folder", "Choose a folder"}), hedef);
}

// Every text a dialog shows a person, in the dialog's own order: its title, the labels,
// the buttons with their tooltips, the file view's column titles, the kind of its first
// entry and the kinds of entry offered. `qt`: only the texts Qt itself supplies (tooltips,
// column titles, kinds).
QStringList yazilari(QWidget* d, bool qt) {
    QStringList sonuc;
    const auto gorunur = [d](QWidget* w) { return w->isVisibleTo(d); };
    if (!qt) sonuc << d->windowTitle();
    for (QWidget* w : d->findChildren<QWidget*>()) {
        if (!gorunur(w)) continue;
        if (auto* l = qobject_cast<QLabel*>(w); l && !qt && !l->text().isEmpty()) {
            sonuc << l->text();
        } else if (auto* b = qobject_cast<QAbstractButton*>(w)) {
            if (!qt && !b->text().isEmpty()) sonuc << b->text();
            if (qt && !b->toolTip().isEmpty()) sonuc << b->toolTip();
        } else if (auto* h = qobject_cast<QHeaderView*>(w); h && qt && h->model()) {
            for (int i = 0; i < h->count(); ++i)
                sonuc << h->model()->headerData(i, h->orientation()).toString();
            if (auto* gorunum = qobject_cast<QTreeView*>(h->parentWidget());
                gorunum != nullptr && h->count() > 2) {
                const QModelIndex ilk = gorunum->model()->index(0, 2, gorunum->rootIndex());
                sonuc << ilk.data().toString();
            }
        } else if (auto* c = qobject_cast<QComboBox*>(w);
                   c && qt && c->objectName() == QLatin1String("fileTypeCombo")) {
            for (int i = 0; i < c->count(); ++i) sonuc << c->itemText(i);
        }
    }
    return sonuc;
}

class QtDiyaloglari : public test::ArayuzTesti {
protected:
    void SetUp() override {
        ArayuzTesti::SetUp();
        ceviri_ = std::make_unique<QtCevirisi>(*u);
    }
    void TearDown() override {
        ceviri_.reset();
        ArayuzTesti::TearDown();
    }
    std::unique_ptr<QtCevirisi> ceviri_;
};

// Each dialog in both languages (and both appearances, for the screenshots): the
// application's texts exactly, and every text Qt supplies in the Turkish dialog differs
// from its English one, so no English is left in the Turkish interface.
TEST_F(QtDiyaloglari, HerDiyalogUygulamaninDilinde) {
    auto etkilesim = qtEtkilesimi();
    struct Diyalog {
        const char* ad;
        std::function<void()> ac;
        QStringList en, tr;  // title, labels and buttons
    };
    const Diyalog diyaloglar[] = {
        {"uyari",
         [&] { etkilesim->uyar({Dil::metin("Language changed", "Dil değişti"), "", {}, false}); },
         {"", "Language changed", "OK"},
         {"", "Dil değişti", "Tamam"}},
        {"soru",
         [&] {
             etkilesim->uyar({Dil::metin("Remove Sakvel?", "Sakvel kaldırılsın mı?"), "",
                              {Dil::metin("Remove", "Kaldır"), Dil::metin("Cancel", "Vazgeç")},
                              true});
         },
         {"", "Remove Sakvel?", "Remove", "Cancel"},
         {"", "Sakvel kaldırılsın mı?", "Kaldır", "Vazgeç"}},
        {"tasi",
         [&] { etkilesim->klasorSec({Dil::metin("Move here", "Buraya taşı"), ""}); },
         {"Choose a folder", "Look in:", "Folder:", "Move here", "Cancel", "Show:"},
         {"Klasör seçin", "Konum:", "Klasör:", "Buraya taşı", "Vazgeç", "Göster:"}},
    };
    for (const Diyalog& d : diyaloglar) {
        QStringList qtIngilizce;
        for (const auto& g : test::kGorunusler) {
            SCOPED_TRACE(std::string(d.ad) + " " + g.ad());
            gorunusKur(g);
            QWidget ana;
            Gorunum::izle(&ana, *u);
            ana.show();
            QApplication::setActiveWindow(&ana);
            olaylariIsle();
            QStringList yazilar, qtYazilari;
            QString klasor;
            modaldaYap([&](QWidget* modal) {
                // The file view lists the folder's entries once they are read.
                if (auto* panel = qobject_cast<QFileDialog*>(modal)) {
                    auto* liste = panel->findChild<QTreeView*>();
                    ASSERT_NE(liste, nullptr);
                    EXPECT_TRUE(test::bekle(
                        [&] { return liste->model()->rowCount(liste->rootIndex()) > 0; }));
                }
                yazilar = yazilari(modal, false);
                qtYazilari = yazilari(modal, true);
                if (auto* panel = qobject_cast<QFileDialog*>(modal))
                    klasor = panel->directory().absolutePath();
                test::ekranGoruntusu(modal, QStringLiteral("diyalog-%1-%2")
                                                .arg(d.ad, QString::fromStdString(g.ad())));
                QMetaObject::invokeMethod(modal, "reject", Qt::QueuedConnection);
            });
            d.ac();
            const bool en = QString::fromLatin1(g.dil) == "en";
            // A message box's title is the application's name in both languages.
            if (d.en.first().isEmpty() && !yazilar.isEmpty()) yazilar.first().clear();
            EXPECT_EQ(yazilar, en ? d.en : d.tr);
            if (QString(d.ad) == "tasi") {
                // The home folder, not the working folder of the process.
                ASSERT_NE(QDir::currentPath(), QDir(test::ev()).absolutePath());
                EXPECT_EQ(klasor, QDir(test::ev()).absolutePath());
            }
            if (en) {
                qtIngilizce = qtYazilari;
            } else if (!qtIngilizce.isEmpty()) {
                ASSERT_EQ(qtYazilari.size(), qtIngilizce.size())
                    << qtYazilari.join('|').toStdString();
                for (int i = 0; i < qtYazilari.size(); ++i)
                    EXPECT_NE(qtYazilari[i], qtIngilizce[i])
                        << "left in English: " << qtYazilari[i].toStdString();
            }
        }
        if (QString(d.ad) == "tasi") {
            EXPECT_GE(qtIngilizce.size(), 8) << "Qt's texts not found";
        }
    }
}

// The language changes at run time: Qt's texts follow at once, in an open dialog too, and
// the language notice (shown by the state object after the change) is in the new language
// with its one button.
TEST_F(QtDiyaloglari, DilDegisinceQtMetinleriDegisir) {
    Uygulama durum(qtEtkilesimi());
    durum.setDil(QStringLiteral("en"));
    QtCevirisi ceviri(durum);
    EXPECT_EQ(ceviri.dil(), "");
    QFileDialog acik;
    acik.setOption(QFileDialog::DontUseNativeDialog, true);
    acik.show();
    olaylariIsle();
    auto* geri = acik.findChild<QToolButton*>(QStringLiteral("backButton"));
    ASSERT_NE(geri, nullptr);
    const QString geriIngilizce = geri->toolTip();
    EXPECT_TRUE(geriIngilizce.startsWith("Back")) << geriIngilizce.toStdString();

    struct Adim {
        const char* dil;
        QString mesaj, dugme, geri;
    };
    const Adim adimlar[] = {{"tr", "Dil değişti", "Tamam", "Geri"},
                            {"en", "Language changed", "OK", "Back"}};
    for (const Adim& a : adimlar) {
        SCOPED_TRACE(a.dil);
        QString mesaj, qtMetni;
        QStringList dugmeler;
        modaldaYap([&](QWidget* modal) {
            auto* kutu = qobject_cast<QMessageBox*>(modal);
            ASSERT_NE(kutu, nullptr);
            mesaj = kutu->text();
            for (QAbstractButton* b : kutu->buttons()) dugmeler << b->text();
            qtMetni = QCoreApplication::translate("QFileDialog", "Back");
            kutu->defaultButton()->click();
        });
        durum.dilDegistir();
        olaylariIsle();
        EXPECT_EQ(durum.dil(), a.dil);
        EXPECT_EQ(mesaj, a.mesaj);
        EXPECT_EQ(dugmeler, QStringList{a.dugme});
        EXPECT_EQ(qtMetni, a.geri) << "Qt's translation had not switched when the notice showed";
        EXPECT_TRUE(geri->toolTip().startsWith(a.geri)) << geri->toolTip().toStdString();
    }
}

// Every window that can ask, with another window active, so the active window alone does
// not tell: the question or folder panel opens centred over the asking window (its
// parent while on the screen), kept inside the screen; the tray's panel, closed by its own
// row, lends the place where it was. A question not asked by a click or key press goes
// over the active window, and with none in the middle of the screen.
TEST_F(QtDiyaloglari, DiyalogSoranPencereninUstundeAcilir) {
    Uygulama durum(qtEtkilesimi());
    durum.setDil(QStringLiteral("en"));
    durum.setAdim(4);  // the assistant's model step: "Choose another disk…"
    AnaPencere ana(durum);
    ana.show();
    olaylariIsle();
    AyarlarPenceresi* ayarlar = AyarlarPenceresi::ac(durum);
    ayarlar->sekmeSec(AyarlarPenceresi::Sekme::modelVeDisk);
    // Apart from the main window, so their centres differ.
    ayarlar->move(150, 110);
    olaylariIsle();
    ASSERT_GT((ayarlar->frameGeometry().center() - ana.frameGeometry().center()).manhattanLength(),
              80);
    auto* degistir = ayarlar->findChild<Dugme*>(QStringLiteral("modeliDegistir"));
    ASSERT_NE(degistir, nullptr);
    MenuPaneli panel(durum, MenuEylemleri{[] {}, [] {}, [] {}});
    const QRect ekran = QGuiApplication::primaryScreen()->availableGeometry();
    QRect panelYeri;

    struct Satir {
        const char* ad;
        QWidget* etkin;                       // the active window while it asks
        std::function<void()> sor;            // the click, key or call that asks
        std::function<QRect()> ustunde;       // where the dialog is centred (none: the screen)
        QWidget* ebeveyn;                     // the dialog's parent
    };
    const Satir satirlar[] = {
        {"settings, clicked", &ana, [&] { QTest::mouseClick(degistir, Qt::LeftButton); },
         [&] { return ayarlar->frameGeometry(); }, ayarlar},
        {"settings, Space", &ana,
         [&] {
             degistir->setFocus();
             QTest::keyClick(degistir, Qt::Key_Space);
         },
         [&] { return ayarlar->frameGeometry(); }, ayarlar},
        {"main window, clicked", ayarlar,
         [&] { QTest::mouseClick(test::dugme(&ana, "Choose another disk…"), Qt::LeftButton); },
         [&] { return ana.frameGeometry(); }, &ana},
        {"tray panel's row", &ana,
         [&] {
             panel.ac(QRect(ekran.right() - 30, ekran.top(), 24, 24), QPoint());
             olaylariIsle();
             panelYeri = panel.frameGeometry();
             const auto panelSatirlari = panel.gorunenSatirlar();
             const auto metinler = panel.satirMetinleri();
             const auto dil = metinler.indexOf(QStringLiteral("Language: English → Türkçe"));
             ASSERT_GE(dil, 0) << metinler.join('|').toStdString();
             QTest::mouseClick(panelSatirlari[static_cast<std::size_t>(dil)], Qt::LeftButton);
         },
         [&] { return panelYeri; }, nullptr},
        {"no click, settings active", ayarlar, [&] { durum.modeliDegistir(); },
         [&] { return ayarlar->frameGeometry(); }, ayarlar},
        {"no click, none active", nullptr, [&] { durum.modeliDegistir(); }, [] { return QRect(); },
         nullptr},
    };
    for (const Satir& s : satirlar) {
        SCOPED_TRACE(s.ad);
        durum.setDil(QStringLiteral("en"));
        QApplication::setActiveWindow(s.etkin);
        olaylariIsle();
        QWidget* ebeveyn = nullptr;
        QRect yeri;
        bool acildi = false;
        modaldaYap([&](QWidget* modal) {
            acildi = true;
            ebeveyn = modal->parentWidget();
            yeri = modal->frameGeometry();
            QMetaObject::invokeMethod(modal, "reject", Qt::QueuedConnection);
        });
        s.sor();
        ASSERT_TRUE(test::bekle([&] { return acildi && QApplication::activeModalWidget() == nullptr; }));
        olaylariIsle();
        EXPECT_EQ(ebeveyn, s.ebeveyn);
        const QRect ust = s.ustunde().isValid() ? s.ustunde() : ekran;
        // Centred over it, moved in from any edge of the screen it would cross.
        QPoint beklenen(ust.x() + (ust.width() - yeri.width()) / 2,
                        ust.y() + (ust.height() - yeri.height()) / 2);
        beklenen.setX(std::clamp(beklenen.x(), ekran.left(), ekran.right() + 1 - yeri.width()));
        beklenen.setY(std::clamp(beklenen.y(), ekran.top(), ekran.bottom() + 1 - yeri.height()));
        EXPECT_LE((yeri.topLeft() - beklenen).manhattanLength(), 1)
            << yeri.x() << "," << yeri.y() << " " << yeri.width() << "×" << yeri.height()
            << ", expected at " << beklenen.x() << "," << beklenen.y();
        EXPECT_TRUE(ekran.contains(yeri));
    }
    EXPECT_EQ(durum.model(), "iyi") << "a cancelled question changed the model";
}

}  // namespace
}  // namespace sakvel
