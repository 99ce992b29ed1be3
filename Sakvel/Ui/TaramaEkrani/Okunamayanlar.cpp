#include "Sakvel/Ui/TaramaEkrani/Okunamayanlar.hpp"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QShowEvent>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QVBoxLayout>

#include "Sakvel/Services/Bicim.hpp"
#include "Sakvel/Services/Dil.hpp"
#include "Sakvel/State/Uygulama.hpp"
#include "Sakvel/Ui/Ortak/Aciklama.hpp"
#include "Sakvel/Ui/Ortak/Baslik.hpp"
#include "Sakvel/Ui/Ortak/Dugme.hpp"
#include "Sakvel/Ui/Ortak/Gorunum.hpp"
#include "Sakvel/Ui/Ortak/PencereYeri.hpp"
#include "Sakvel/Ui/Ortak/Yazi.hpp"
#include "Sakvel/Ui/Ortak/Yenileyici.hpp"

namespace sakvel {
namespace {

// A cell with room above and below its text; a path stays on one line, cut at its start
// so the file name at its end stays visible.
class Hucre : public QStyledItemDelegate {
public:
    Hucre(bool yol, QObject* ebeveyn) : QStyledItemDelegate(ebeveyn), yol_(yol) {}

    QSize sizeHint(const QStyleOptionViewItem& secenek, const QModelIndex& yer) const override {
        return QStyledItemDelegate::sizeHint(secenek, yer) + QSize(0, 10);
    }

protected:
    void initStyleOption(QStyleOptionViewItem* secenek, const QModelIndex& yer) const override {
        QStyledItemDelegate::initStyleOption(secenek, yer);
        if (yol_) {
            secenek->textElideMode = Qt::ElideLeft;
            secenek->features &= ~QStyleOptionViewItem::WrapText;
        }
    }

private:
    bool yol_;
};

}  // namespace

QString Okunamayanlar::nedenMetni(const QString& neden) {
    if (!Dil::ingilizce()) return neden;
    if (neden.contains(QStringLiteral("bulunamadı"))) return QStringLiteral("File not found");
    if (neden.startsWith(QStringLiteral("Disk bağlı değil"))) {
        QString disk = neden;
        disk.replace(QStringLiteral("Disk bağlı değil: "), QString());
        return QStringLiteral("Disk not connected: ") + disk;
    }
    return QStringLiteral("File could not be read or format not supported");
}

QString Okunamayanlar::oneri(const QString& neden) {
    if (neden.contains(QStringLiteral("bulunamadı"))) {
        return Dil::metin(
            QStringLiteral(
                "The file may have moved. Locate it in Lightroom with \"Find Missing Photo\"."),
            QStringLiteral("Dosya taşınmış olabilir. Lightroom'da \"Eksik fotoğrafı bul\" ile "
                           "yerini gösterin."));
    }
    if (neden.contains(QStringLiteral("Disk"))) {
        return Dil::metin(QStringLiteral("Connect the disk; Sakvel scans it automatically."),
                          QStringLiteral("Diski bağlayın; Sakvel kendiliğinden tarar."));
    }
    return Dil::metin(
        QStringLiteral(
            "Try opening the file in Lightroom; if it does not open, restore it from a backup."),
        QStringLiteral("Dosyayı Lightroom'da açmayı deneyin; açılmıyorsa yedekten geri alın."));
}

Okunamayanlar::Okunamayanlar(Uygulama& u, TaramaIslemleri islemler, QWidget* ebeveyn)
    : QDialog(ebeveyn),
      u_(u),
      islemler_(std::move(islemler)),
      yenileyici_(new Yenileyici(this, [this] { yenile(); })),
      baslik_(new Baslik(QString(), this)),
      aciklama_(new Aciklama(QString(), this)),
      tablo_(new QTableWidget(0, 3, this)),
      ipucu_(new Yazi(QString(), 12, QFont::Normal, Renk::ikincil, this)),
      yeniden_(new IkincilDugme(QString(), this)),
      kapat_(new AnaDugme(QString(), this)) {
    setWindowModality(Qt::WindowModal);
    setFixedSize(720, 500);
    Gorunum::izle(this, u_);
    ipucu_->setKaydir(true);

    tablo_->setItemDelegate(new Hucre(false, tablo_));
    tablo_->setItemDelegateForColumn(0, new Hucre(true, tablo_));
    tablo_->verticalHeader()->hide();
    tablo_->setSelectionMode(QAbstractItemView::NoSelection);
    tablo_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tablo_->setFocusPolicy(Qt::NoFocus);
    tablo_->setWordWrap(true);
    tablo_->setShowGrid(false);
    tablo_->setAlternatingRowColors(true);
    tablo_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    tablo_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    tablo_->setFont(YaziTipi::font(12));
    tablo_->horizontalHeader()->setFont(YaziTipi::font(12, QFont::DemiBold));
    tablo_->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    tablo_->horizontalHeader()->setHighlightSections(false);
    tablo_->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Interactive);
    tablo_->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Interactive);
    tablo_->horizontalHeader()->setSectionResizeMode(2, QHeaderView::Stretch);
    tablo_->setColumnWidth(0, 250);
    tablo_->setColumnWidth(1, 170);
    // The advice wraps: rows follow the width its column gets.
    connect(tablo_->horizontalHeader(), &QHeaderView::sectionResized, tablo_,
            &QTableView::resizeRowsToContents);

    auto* yerlesim = new QVBoxLayout(this);
    yerlesim->setContentsMargins(28, 28, 28, 28);
    yerlesim->setSpacing(14);
    yerlesim->addWidget(baslik_);
    yerlesim->addWidget(aciklama_);
    yerlesim->addWidget(tablo_, 1);
    yerlesim->addWidget(ipucu_);
    auto* dugmeler = new QHBoxLayout;
    dugmeler->addStretch(1);
    dugmeler->addWidget(yeniden_);
    dugmeler->addWidget(kapat_);
    yerlesim->addLayout(dugmeler);

    connect(kapat_, &Dugme::clicked, this, &QDialog::accept);
    connect(yeniden_, &Dugme::clicked, this, [this] {
        const auto hazirlan = islemler_.hazirlan;
        accept();
        hazirlan();
    });
    connect(&u_, &Uygulama::degisti, yenileyici_, &Yenileyici::iste);
    yenileyici_->simdi();
}

void Okunamayanlar::showEvent(QShowEvent* olay) {
    QDialog::showEvent(olay);
    // Over the main window, inside the screen.
    if (!olay->spontaneous()) PencereYeri::yerlestir(this, parentWidget());
    // The advice column's width is known once the sheet is laid out.
    QMetaObject::invokeMethod(tablo_, &QTableView::resizeRowsToContents, Qt::QueuedConnection);
}

void Okunamayanlar::resizeEvent(QResizeEvent* olay) {
    QDialog::resizeEvent(olay);
    tablo_->resizeRowsToContents();
}

QString Okunamayanlar::baslik() const {
    return baslik_->metin();
}

void Okunamayanlar::yenileSimdi() {
    yenileyici_->simdi();
}

void Okunamayanlar::yenile() {
    const auto m = [](const char* en, const char* tr) {
        return Dil::metin(QString::fromUtf8(en), QString::fromUtf8(tr));
    };
    std::vector<const Dizin::Sorunlu*> satirlar;
    for (const auto& s : u_.sorunlular()) {
        if (s.durum == "hata") satirlar.push_back(&s);
    }
    baslik_->setMetin(sayi(static_cast<std::int64_t>(satirlar.size())) +
                      m(" photos could not be read", " kare okunamadı"));
    aciklama_->setMetin(m(
        "These photos will not appear in searches. Your catalog and files were not changed. \"Try "
        "again\" retries them in the next scan.",
        "Bu kareler aramada çıkmaz. Kataloğunuz ve dosyalarınız değişmedi. \"Yeniden dene\" bir "
        "sonraki taramada bu kareleri tekrar dener."));
    tablo_->setHorizontalHeaderLabels(
        {m("File", "Dosya"), m("Reason", "Neden"), m("What you can do", "Ne yapabilirsiniz")});
    tablo_->setRowCount(static_cast<int>(satirlar.size()));
    for (int i = 0; i < static_cast<int>(satirlar.size()); ++i) {
        const QString yol = QString::fromStdString(satirlar[static_cast<std::size_t>(i)]->yol);
        const QString neden = QString::fromStdString(satirlar[static_cast<std::size_t>(i)]->neden);
        auto* yolHucresi = new QTableWidgetItem(yol);
        yolHucresi->setToolTip(yol);
        tablo_->setItem(i, 0, yolHucresi);
        tablo_->setItem(i, 1, new QTableWidgetItem(nedenMetni(neden)));
        tablo_->setItem(i, 2, new QTableWidgetItem(oneri(neden)));
    }
    tablo_->resizeRowsToContents();
    ipucu_->setMetin(
        m("To see them in Lightroom, choose Library › Plug-in Extras › Sakvel › Sync Photo List: "
          "they are "
          "gathered in the \"Unreadable\" collection in the \"Sakvel\" set. Lightroom also hands "
          "Sakvel a "
          "preview of the photos it can open; \"Try again\" scans them from that preview.",
          "Lightroom'da görmek için Library › Plug-in Extras › Sakvel › Fotoğraf Listesini "
          "Eşitle'yi seçin: "
          "bu kareler \"Sakvel\" kümesinde \"Okunamayanlar\" koleksiyonunda toplanır. Lightroom "
          "açabildiği "
          "karelerin önizlemesini de Sakvel'e verir; \"Yeniden dene\" onları önizlemeden tarar."));
    yeniden_->setText(m("Try again", "Yeniden dene"));
    yeniden_->updateGeometry();
    kapat_->setText(m("Close", "Kapat"));
    kapat_->updateGeometry();
    setWindowTitle(baslik_->metin());
}

}  // namespace sakvel
