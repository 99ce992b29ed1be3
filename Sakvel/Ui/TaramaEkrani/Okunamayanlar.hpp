#pragma once
// The unreadable-photos sheet: a window-modal dialog centred over the main window (inside
// the screen), 720 × 500,
// listing the rows of `sorunlular` whose state is "hata" (photos waiting for a disk are
// left out) with the file (cut at its start so the name stays visible), the reason
// (translated for English) and what the user can do. "Try again" closes the sheet and
// prepares the scan; "Close" and Esc close it. It reads the rows afresh at each redraw.

#include <QDialog>

#include "Sakvel/Ui/TaramaEkrani/TaramaIslemleri.hpp"

class QTableWidget;

namespace sakvel {

class Aciklama;
class Baslik;
class Dugme;
class Uygulama;
class Yazi;
class Yenileyici;

class Okunamayanlar : public QDialog {
    Q_OBJECT

public:
    Okunamayanlar(Uygulama& u, TaramaIslemleri islemler, QWidget* ebeveyn);

    // The Reason column: Turkish keeps the stored text; English translates the three
    // reason texts the scan stores.
    static QString nedenMetni(const QString& neden);
    // The advice column, in the current language.
    static QString oneri(const QString& neden);

    QTableWidget* tablo() const { return tablo_; }
    QString baslik() const;

    void yenileSimdi();

protected:
    void showEvent(QShowEvent* olay) override;
    void resizeEvent(QResizeEvent* olay) override;

private:
    void yenile();

    Uygulama& u_;
    TaramaIslemleri islemler_;
    Yenileyici* yenileyici_;
    Baslik* baslik_;
    Aciklama* aciklama_;
    QTableWidget* tablo_;
    Yazi* ipucu_;
    Dugme* yeniden_;
    Dugme* kapat_;
};

}  // namespace sakvel
