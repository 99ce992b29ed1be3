// The Qt dialogs behind the interaction interface, driven on the offscreen platform:
// the pressed button's index comes back, the first button is the default, and a
// cancelled folder panel gives nothing.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <functional>

#include "Sakvel/Ui/QtEtkilesim.hpp"
#include "Sakvel/testing/TestOrtami.hpp"

namespace sakvel {
namespace {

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

}  // namespace
}  // namespace sakvel
