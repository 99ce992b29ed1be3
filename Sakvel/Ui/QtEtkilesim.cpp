// Modal interaction through Qt Widgets: QMessageBox for alerts, QFileDialog for folders;
// Qt's own translations.
#include "Sakvel/Ui/QtEtkilesim.hpp"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QLibraryInfo>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QShowEvent>
#include <QTranslator>
#include <QWidget>

#include "Sakvel/Services/Dil.hpp"
#include "Sakvel/State/Uygulama.hpp"
#include "Sakvel/Ui/Ortak/PencereYeri.hpp"

namespace sakvel {
namespace {

// A dialog over the window that asked for it (`PencereYeri::soran`): that window is its
// parent while it is on the screen, so the dialog stays above it; the tray's panel or
// menu, closed by the choice of its row, lends only the place where it was. The dialog
// is placed as it shows, once it has its final size.
template <class Diyalog>
class SoranUstunde final : public Diyalog {
public:
    explicit SoranUstunde(QWidget* soran)
        : Diyalog(soran != nullptr && soran->isVisible() && soran->windowType() != Qt::Popup
                      ? soran
                      : nullptr),
          soran_(soran) {}

protected:
    void showEvent(QShowEvent* olay) override {
        Diyalog::showEvent(olay);
        if (!olay->spontaneous()) PencereYeri::yerlestir(this, soran_.data());
    }

private:
    QPointer<QWidget> soran_;
};

// Owns such a dialog while it runs. A parent window closed for good meanwhile takes its
// dialog with it; then there is nothing left to delete (and no answer).
template <class Diyalog>
class Diyalogu {
public:
    explicit Diyalogu(QWidget* soran) : d_(new SoranUstunde<Diyalog>(soran)) {}
    ~Diyalogu() { delete d_.data(); }
    Diyalogu(const Diyalogu&) = delete;
    Diyalogu& operator=(const Diyalogu&) = delete;

    Diyalog* operator->() const { return d_.data(); }
    Diyalog* get() const { return d_.data(); }

private:
    QPointer<Diyalog> d_;
};

// The dialog shows in the appearance of the window that asked for it, else of the
// application's active window (the menu panel, a popup, follows the system and lends
// nothing).
void gorunumuAl(QWidget* pencere, QWidget* soran) {
    QWidget* kaynak = soran != nullptr ? soran : QApplication::activeWindow();
    if (kaynak == nullptr || kaynak->windowType() == Qt::Popup ||
        !kaynak->testAttribute(Qt::WA_SetPalette))
        return;
    pencere->setPalette(kaynak->palette());
    pencere->setAutoFillBackground(true);
}

// The texts of the folder panel's file view that Qt's Turkish translation leaves out (the
// kind of an entry: "Folder", "Drive").
class EksikCeviriler final : public QTranslator {
public:
    QString translate(const char* baglam, const char* kaynak, const char*, int) const override {
        if (qstrcmp(baglam, "QAbstractFileIconProvider") != 0) return {};
        static const std::pair<const char*, const char*> tablo[] = {
            {"Folder", "Klasör"},      {"Drive", "Sürücü"},  {"File", "Dosya"},
            {"%1 File", "%1 dosyası"}, {"Alias", "Kısayol"}, {"Shortcut", "Kısayol"},
            {"Unknown", "Bilinmeyen"}};
        for (const auto& [en, tr] : tablo) {
            if (qstrcmp(kaynak, en) == 0) return QString::fromUtf8(tr);
        }
        return {};
    }
    bool isEmpty() const override { return false; }
};

class QtEtkilesimi final : public Etkilesim {
public:
    void oneGetir() override {
        if (QWidget* pencere = QApplication::activeWindow()) {
            pencere->raise();
            pencere->activateWindow();
        }
    }

    int uyar(const Uyari& uyari) override {
        QWidget* soran = PencereYeri::soran();
        Diyalogu<QMessageBox> kutu(soran);
        gorunumuAl(kutu.get(), soran);
        kutu->setIcon(uyari.ikaz ? QMessageBox::Warning : QMessageBox::Information);
        kutu->setText(uyari.mesaj);
        kutu->setInformativeText(uyari.bilgi);
        QList<QAbstractButton*> dugmeler;
        for (const QString& baslik : uyari.dugmeler) {
            dugmeler.append(kutu->addButton(baslik, QMessageBox::ActionRole));
        }
        // No buttons of its own: the one default button, in the application's language.
        const bool tekDugme = dugmeler.isEmpty();
        if (tekDugme) {
            dugmeler.append(
                kutu->addButton(Dil::metin(QStringLiteral("OK"), QStringLiteral("Tamam")),
                                QMessageBox::AcceptRole));
        }
        kutu->setDefaultButton(static_cast<QPushButton*>(dugmeler.first()));
        // Esc and the window's close button answer as the last button: a question's
        // "Cancel" (or "No"), an alert's one "OK".
        kutu->setEscapeButton(dugmeler.last());
        kutu->exec();
        if (kutu.get() == nullptr) return -1;
        return static_cast<int>(dugmeler.indexOf(kutu->clickedButton()));
    }

    std::optional<QString> klasorSec(const KlasorPaneli& panel) override {
        QWidget* soran = PencereYeri::soran();
        Diyalogu<QFileDialog> pencere(soran);
        gorunumuAl(pencere.get(), soran);
        pencere->setOption(QFileDialog::DontUseNativeDialog, true);
        pencere->setFileMode(QFileDialog::Directory);
        pencere->setOption(QFileDialog::ShowDirsOnly, true);
        pencere->setDirectory(QDir::homePath());
        pencere->setWindowTitle(
            panel.mesaj.isEmpty()
                ? Dil::metin(QStringLiteral("Choose a folder"), QStringLiteral("Klasör seçin"))
                : panel.mesaj);
        pencere->setLabelText(QFileDialog::LookIn,
                              Dil::metin(QStringLiteral("Look in:"), QStringLiteral("Konum:")));
        pencere->setLabelText(QFileDialog::FileName,
                              Dil::metin(QStringLiteral("Folder:"), QStringLiteral("Klasör:")));
        pencere->setLabelText(QFileDialog::FileType,
                              Dil::metin(QStringLiteral("Show:"), QStringLiteral("Göster:")));
        pencere->setLabelText(QFileDialog::Accept, panel.dugme);
        pencere->setLabelText(QFileDialog::Reject,
                              Dil::metin(QStringLiteral("Cancel"), QStringLiteral("Vazgeç")));
        if (pencere->exec() != QDialog::Accepted || pencere.get() == nullptr) return std::nullopt;
        const QStringList secilen = pencere->selectedFiles();
        if (secilen.isEmpty()) return std::nullopt;
        return secilen.first();
    }
};

}  // namespace

std::shared_ptr<Etkilesim> qtEtkilesimi() {
    PencereYeri::soraniIzle();
    return std::make_shared<QtEtkilesimi>();
}

QtCevirisi::QtCevirisi(Uygulama& u, QObject* ebeveyn) : QObject(ebeveyn) {
    connect(&u, &Uygulama::dilDegisti, this, &QtCevirisi::uygula);
    uygula();
}

QtCevirisi::~QtCevirisi() {
    kaldir();
}

void QtCevirisi::kaldir() {
    for (auto* c : {cevirmen_.get(), eksikler_.get()}) {
        if (c != nullptr) QCoreApplication::removeTranslator(c);
    }
    cevirmen_.reset();
    eksikler_.reset();
    dil_.clear();
}

void QtCevirisi::uygula() {
    const QString yeni = Dil::ingilizce() ? QString() : QStringLiteral("tr");
    if (yeni == dil_) return;
    kaldir();
    if (yeni.isEmpty()) return;
    auto cevirmen = std::make_unique<QTranslator>();
    if (!cevirmen->load(QStringLiteral("qtbase_") + yeni,
                        QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        return;
    QCoreApplication::installTranslator(cevirmen.get());
    cevirmen_ = std::move(cevirmen);
    eksikler_ = std::make_unique<EksikCeviriler>();
    QCoreApplication::installTranslator(eksikler_.get());
    dil_ = yeni;
}

}  // namespace sakvel
