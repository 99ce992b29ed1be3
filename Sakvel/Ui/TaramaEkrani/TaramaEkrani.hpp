#pragma once
// The scan window: the main window's content once setup is left behind. It shows one of
// five faces, chosen from the state object's published state, the first that matches:
// an error (`taramaHatasi`, whatever the scan state), preparing, ready, running or paused,
// finished. It starts nothing when shown; its buttons call the state object's
// operations. While `sorunlarAcik` is true it presents the unreadable-photos sheet, and
// every way of closing the sheet sets it back to false. The face follows the state,
// redrawn at most once per turn of the event loop; it keeps no copies of the state.

#include <QPointer>
#include <QWidget>
#include <functional>

#include "Sakvel/Ui/TaramaEkrani/Okunamayanlar.hpp"
#include "Sakvel/Ui/TaramaEkrani/TaramaIslemleri.hpp"

namespace sakvel {

class Uygulama;
class Yenileyici;

class TaramaEkrani;

// One face of the scan window; it builds its widgets once and sets them from the state
// at each `guncelle`.
class TaramaYuzu : public QWidget {
    Q_OBJECT

public:
    enum class Tur { hata, hazirlik, hazir, ilerleme, bitti };

    TaramaYuzu(TaramaEkrani& ekran, QWidget* ebeveyn);
    virtual Tur tur() const = 0;
    virtual void guncelle() = 0;

protected:
    Uygulama& u() const;
    const TaramaIslemleri& islemler() const;
    TaramaEkrani& ekran_;
};

class TaramaEkrani : public QWidget {
    Q_OBJECT

public:
    explicit TaramaEkrani(Uygulama& u, QWidget* ebeveyn = nullptr);
    ~TaramaEkrani() override;

    Uygulama& uygulama() const { return u_; }
    const TaramaIslemleri& islemler() const { return islemler_; }
    void setIslemler(TaramaIslemleri islemler) { islemler_ = std::move(islemler); }

    // The face the state calls for.
    static TaramaYuzu::Tur yuzTuru(const Uygulama& u);
    TaramaYuzu* yuz() const { return yuz_; }
    // The unreadable-photos sheet while it is shown.
    Okunamayanlar* sayfa() const { return sayfa_; }

    // Closes the main window ("Done" on the finished face).
    void pencereyiKapat();

    // Rebuilds from the state now (tests; the view itself waits for the next turn).
    void yenileSimdi();

private:
    void yenile();

    Uygulama& u_;
    TaramaIslemleri islemler_;
    Yenileyici* yenileyici_;
    TaramaYuzu* yuz_ = nullptr;
    QPointer<Okunamayanlar> sayfa_;
};

}  // namespace sakvel
