// The Maintenance page.
#include "Sakvel/Ui/Ayarlar/BakimSekmesi.hpp"

#include <QFocusEvent>
#include <QPainter>
#include <QVBoxLayout>

#include "Sakvel/Services/Dil.hpp"
#include "Sakvel/Services/Sistem.hpp"
#include "Sakvel/State/Uygulama.hpp"
#include "Sakvel/State/UygulamaBakim.hpp"
#include "Sakvel/Ui/Ortak/Dugme.hpp"
#include "Sakvel/Ui/Ortak/Renk.hpp"
#include "Sakvel/Ui/Ortak/Yazi.hpp"

namespace sakvel {

using namespace ayarlar;
namespace {

// A secondary button whose label is drawn in red: the removal.
class KirmiziDugme : public IkincilDugme {
public:
    using IkincilDugme::IkincilDugme;

protected:
    // The button is painted like a secondary button: a hairline frame, a background that turns
    // partly transparent while pressed, and half opacity when disabled. Only the label takes the
    // error colour.
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        if (!isEnabled()) p.setOpacity(0.5);
        // The half-pixel inset keeps the one-pixel pen inside the widget and sharp on the pixel
        // grid.
        const QRectF alan = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        QColor zemin = Renk::zemin.renk(this);
        zemin.setAlphaF(isDown() ? 0.7f : 1.0f);
        p.setPen(QPen(Renk::cizgi.renk(this), 1));
        p.setBrush(zemin);
        p.drawRoundedRect(alan, 8, 8);
        // As on the settings tabs, the ring appears only for focus reached with Tab or Backtab.
        if (hasFocus() && klavyeOdagi_) {
            QColor odak = Renk::aura.renk(this);
            odak.setAlphaF(0.6f);
            p.setPen(QPen(odak, 2));
            p.setBrush(Qt::NoBrush);
            p.drawRoundedRect(alan.adjusted(1, 1, -1, -1), 7, 7);
        }
        p.setPen(Renk::hata.renk(this));
        p.setFont(font());
        // The label is centred on one line.
        p.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine, text());
    }
    void focusInEvent(QFocusEvent* olay) override {
        // The reason is stored before the base call, so the repaint it causes already sees it.
        klavyeOdagi_ =
            olay->reason() == Qt::TabFocusReason || olay->reason() == Qt::BacktabFocusReason;
        IkincilDugme::focusInEvent(olay);
    }

private:
    bool klavyeOdagi_ = false;
};

}  // namespace

BakimSekmesi::BakimSekmesi(Uygulama& u, QWidget* ebeveyn) : AyarSayfasi(u, 12, ebeveyn) {
    setObjectName(QStringLiteral("bakim"));

    // The button is made without a parent, and the Kutu that receives it reparents it to itself.
    olustur_ = new IkincilDugme;
    rapor_ = new Kutu(olustur_, this);
    rapor_->setObjectName(QStringLiteral("raporKutusu"));
    // The report is built by the maintenance service with the state object. This page only starts
    // it.
    connect(olustur_, &Dugme::clicked, this, [this] { Bakim::taniRaporu(u_); });

    denetle_ = new IkincilDugme;
    surum_ = new Kutu(denetle_, this);
    surum_->setObjectName(QStringLiteral("surumKutusu"));
    // The check keeps running while the button stays enabled; the answer of the check
    // that finishes last stays in `guncelleme`.
    connect(denetle_, &Dugme::clicked, this, [this] { Bakim::guncellemeyiDenetle(u_); });

    kaldir_ = new KirmiziDugme;
    kaldir_->setObjectName(QStringLiteral("kaldir"));
    kaldirma_ = new Kutu(kaldir_, this);
    kaldirma_->setObjectName(QStringLiteral("kaldirmaKutusu"));
    // cik_ is read at click time, so a setCikis call made after construction still applies to the
    // removal.
    connect(kaldir_, &Dugme::clicked, this, [this] { Bakim::herSeyiKaldir(u_, cik_); });

    // The three boxes stack from the top, and the stretch keeps them there when the page is taller
    // than they are.
    sutun()->addWidget(rapor_);
    sutun()->addWidget(surum_);
    sutun()->addWidget(kaldirma_);
    sutun()->addStretch(1);
}

void BakimSekmesi::yenile() {
    const bool en = Dil::ingilizce();
    // The support address is inserted into the report note in both languages.
    const QString destek = Bakim::destekAdresi();

    rapor_->setBaslik(en ? QStringLiteral("Diagnostic report") : QStringLiteral("Tanı raporu"));
    const QString raporAlti =
        en ? QStringLiteral("For support: the report is saved to your Desktop and a ready email "
                            "to ") +
                 destek +
                 QStringLiteral(" opens in your mail app; it is sent only when you press Send. "
                                "Contains no photo names, paths or catalog names.")
           : QStringLiteral("Destek için: rapor Masaüstü'ne kaydedilir ve e-posta programınızda ") +
                 destek +
                 QStringLiteral("'a hazır bir ileti açılır; siz Gönder'e basınca gider. Fotoğraf "
                                "adı, yol ya da katalog adı içermez.");
    // When no mail program took the last report's message: where the report is, on a
    // line of its own.
    const auto& raporDurumu = u_.raporDurumu();
    // The report status is shown only when the state holds one. It is appended after a line
    // separator so it starts its own line under the note.
    rapor_->setAlt(raporDurumu ? raporAlti + QChar(QChar::LineSeparator) + *raporDurumu
                               : raporAlti);
    olustur_->setText(en ? QStringLiteral("Create") : QStringLiteral("Oluştur"));

    // Without a known app version, the title says "development" or "geliştirme" instead of a
    // number.
    const auto surum = platform::system().appVersion();
    surum_->setBaslik(QStringLiteral("Sakvel ") + (surum ? QString::fromStdString(*surum)
                                                         : (en ? QStringLiteral("development")
                                                               : QStringLiteral("geliştirme"))));
    // Two lines: the line separator breaks the wrapping text.
    surum_->setAlt(QStringLiteral("Lightroom Classic ") +
                   Sistem::lrcSurumu().value_or(QStringLiteral("—")) + QChar(QChar::LineSeparator) +
                   u_.guncelleme().value_or(
                       en ? QStringLiteral("New versions are checked only when you press this "
                                           "button.")
                          : QStringLiteral("Yeni sürüm yalnız bu düğmeye basınca denetlenir.")));
    denetle_->setText(en ? QStringLiteral("Check for updates")
                         : QStringLiteral("Güncellemeleri denetle"));

    kaldirma_->setBaslik(en ? QStringLiteral("Remove Sakvel") : QStringLiteral("Sakvel'i kaldır"));
    kaldirma_->setAlt(en ? QStringLiteral("Model, index, settings and plug-in are moved to the "
                                          "Trash. Your photos and catalog are not touched.")
                         : QStringLiteral("Model, dizin, ayarlar ve eklenti Çöp Sepeti'ne taşınır. "
                                          "Fotoğraflarınıza ve kataloğunuza dokunulmaz."));
    kaldir_->setText(en ? QStringLiteral("Remove…") : QStringLiteral("Kaldır…"));
    // The buttons' widths depend on their text, so a language change re-measures all three.
    for (Dugme* d : {olustur_, denetle_, kaldir_}) d->updateGeometry();
}

}  // namespace sakvel
