// Modal interaction through Qt Widgets: QMessageBox for alerts, QFileDialog for folders.
#include "Sakvel/Ui/QtEtkilesim.hpp"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QWidget>

namespace sakvel {
namespace {

class QtEtkilesimi final : public Etkilesim {
public:
    void oneGetir() override {
        if (QWidget* pencere = QApplication::activeWindow()) {
            pencere->raise();
            pencere->activateWindow();
        }
    }

    int uyar(const Uyari& uyari) override {
        QMessageBox kutu;
        kutu.setIcon(uyari.ikaz ? QMessageBox::Warning : QMessageBox::Information);
        kutu.setText(uyari.mesaj);
        kutu.setInformativeText(uyari.bilgi);
        QList<QAbstractButton*> dugmeler;
        for (const QString& baslik : uyari.dugmeler) {
            dugmeler.append(kutu.addButton(baslik, QMessageBox::ActionRole));
        }
        if (dugmeler.isEmpty()) {
            kutu.setStandardButtons(QMessageBox::Ok);
            kutu.setDefaultButton(QMessageBox::Ok);
        } else {
            kutu.setDefaultButton(static_cast<QPushButton*>(dugmeler.first()));
        }
        kutu.exec();
        if (dugmeler.isEmpty()) return kutu.clickedButton() ? 0 : -1;
        return static_cast<int>(dugmeler.indexOf(kutu.clickedButton()));
    }

    std::optional<QString> klasorSec(const KlasorPaneli& panel) override {
        QFileDialog pencere;
        pencere.setFileMode(QFileDialog::Directory);
        pencere.setOption(QFileDialog::ShowDirsOnly, true);
        pencere.setLabelText(QFileDialog::Accept, panel.dugme);
        if (!panel.mesaj.isEmpty()) pencere.setWindowTitle(panel.mesaj);
        if (pencere.exec() != QDialog::Accepted) return std::nullopt;
        const QStringList secilen = pencere.selectedFiles();
        if (secilen.isEmpty()) return std::nullopt;
        return secilen.first();
    }
};

}  // namespace

std::shared_ptr<Etkilesim> qtEtkilesimi() {
    return std::make_shared<QtEtkilesimi>();
}

}  // namespace sakvel
