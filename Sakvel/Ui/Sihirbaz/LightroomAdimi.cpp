/*
 * Builds the Lightroom connection step and keeps it in step with the shared Uygulama state. The
 * constructor creates every widget once, asks the state to prepare the plug-in and starts a
 * 2-second timer. Each tick of that timer writes the plug-in flag and the latest photo list into
 * the state. durum() reduces the state to one of four cases, and yenile() uses that case to decide
 * which widgets are visible, what they say and whether Continue is enabled. The page stores no
 * Lightroom data of its own: every decision reads u_.
 */
#include "Sakvel/Ui/Sihirbaz/LightroomAdimi.hpp"

#include <QBoxLayout>
#include <QFileInfo>
#include <QTimer>

#include "Platform/System/System.hpp"
#include "Sakvel/Services/Bicim.hpp"
#include "Sakvel/Services/Dil.hpp"
#include "Sakvel/Services/Lightroom.hpp"
#include "Sakvel/State/Uygulama.hpp"
#include "Sakvel/Ui/Ortak/Aciklama.hpp"
#include "Sakvel/Ui/Sihirbaz/AltCubuk.hpp"
#include "Sakvel/Ui/Ortak/Baslik.hpp"
#include "Sakvel/Ui/Ortak/IlerlemeCubugu.hpp"
#include "Sakvel/Ui/Ortak/Kap.hpp"
#include "Sakvel/Ui/Ortak/Not.hpp"
#include "Sakvel/Ui/Sihirbaz/Onay.hpp"
#include "Sakvel/Ui/Ortak/Yazi.hpp"

namespace sakvel {

// Fills both out-references with the title and detail labels, so the caller can set their text
// later without searching the widget tree.
QWidget* LightroomAdimi::satir(Yazi*& baslik, Yazi*& ayrinti) {
    auto* kap = new Kap(std::nullopt, Renk::cizgi, 10, this);
    auto* yerlesim = new QHBoxLayout(kap);
    yerlesim->setContentsMargins(12, 12, 12, 12);
    yerlesim->setSpacing(12);
    // The check mark is always built as passed, because these rows are only made visible in the
    // connected state.
    yerlesim->addWidget(new Onay(true, kap), 0, Qt::AlignVCenter);
    auto* yazilar = new QVBoxLayout;
    yazilar->setSpacing(2);
    baslik = new Yazi(QString(), 13, QFont::DemiBold, Renk::murekkep, kap);
    ayrinti = new Yazi(QString(), 12, QFont::Normal, Renk::ikincil, kap);
    ayrinti->setKaydir(true);
    yazilar->addWidget(baslik);
    yazilar->addWidget(ayrinti);
    // Stretch factor 1 gives the text column all the leftover width, so the check mark keeps its
    // own size.
    yerlesim->addLayout(yazilar, 1);
    return kap;
}

// Fills the out-reference with the waiting label so yenile() can change its text for each state.
QWidget* LightroomAdimi::bekleniyor(Yazi*& yazi) {
    auto* kap = new QWidget(this);
    auto* yerlesim = new QHBoxLayout(kap);
    yerlesim->setContentsMargins(0, 6, 0, 0);
    yerlesim->setSpacing(8);
    yerlesim->addWidget(new DonenCark(kap), 0, Qt::AlignVCenter);
    yazi = new Yazi(QString(), 13, QFont::Normal, Renk::ikincil, kap);
    yerlesim->addWidget(yazi, 0, Qt::AlignVCenter);
    // The trailing stretch keeps the spinner and its label together at the left edge.
    yerlesim->addStretch(1);
    return kap;
}

LightroomAdimi::LightroomAdimi(Uygulama& u, QWidget* ebeveyn)
    : AdimSayfasi(u, 14, ebeveyn),
      saat_(new QTimer(this)),
      baslik_(new Baslik(QString(), this)),
      hataNotu_(new Not(QString(), true, this)),
      aciklama_(new Aciklama(QString(), this)),
      bilgiNotu_(new Not(QString(), false, this)),
      ipucu_(new Yazi(QString(), 12, QFont::Normal, Renk::ikincil, this)) {
    // These calls set eklentiBaslik_, eklentiAyrinti_, katalogBaslik_ and katalogAyrinti_, which
    // are not in the initializer list. yenile() must never run before them.
    eklentiSatiri_ = satir(eklentiBaslik_, eklentiAyrinti_);
    katalogSatiri_ = satir(katalogBaslik_, katalogAyrinti_);
    adimlar_ = new QWidget(this);
    auto* adimYerlesimi = new QVBoxLayout(adimlar_);
    adimYerlesimi->setContentsMargins(0, 0, 0, 0);
    adimYerlesimi->setSpacing(8);
    adim1_ = new Yazi(QString(), 13, QFont::Normal, Renk::murekkep, adimlar_);
    adim2_ = new Yazi(QString(), 13, QFont::Normal, Renk::murekkep, adimlar_);
    for (Yazi* y : {adim1_, adim2_}) {
        y->setKaydir(true);
        adimYerlesimi->addWidget(y);
    }
    bekleme_ = bekleniyor(beklemeYazisi_);
    ipucu_->setKaydir(true);
    // Every widget of every state goes into the column once, in this order. Later, yenile() only
    // toggles visibility and never adds or removes widgets.
    for (QWidget* w : std::initializer_list<QWidget*>{baslik_, hataNotu_, aciklama_, eklentiSatiri_,
                                                       katalogSatiri_, bilgiNotu_, adimlar_,
                                                       bekleme_, ipucu_}) {
        sutun()->addWidget(w);
    }

    // Shown: a fresh copy of the plug-in, then every 2 seconds a look for the marker and
    // the first photo list.
    u_.lightroomHazirla();
    // The interval is in milliseconds, so 2000 gives the 2-second poll.
    saat_->setInterval(2000);
    connect(saat_, &QTimer::timeout, this, &LightroomAdimi::tik);
    saat_->start();
    bitir();
}

// The checks run in priority order and the first match wins. For example, with an install error
// and a known catalog the result is hata. With a catalog but the plug-in flag false the result is
// bagli, because the catalog is tested before eklentiAcik().
LightroomAdimi::Durum LightroomAdimi::durum() const {
    if (u_.eklentiHatasi()) return Durum::hata;
    if (u_.katalog()) return Durum::bagli;
    if (!u_.eklentiAcik()) return Durum::kapali;
    return Durum::listeBekleniyor;
}

void LightroomAdimi::tik() {
    // Once a catalog is known nothing changes: the step stays connected.
    if (u_.katalog()) return;
    // The plug-in flag is written before the list on every tick. An install error does not stop
    // the poll: only a stored catalog makes tik() return early.
    u_.setEklentiAcik(Lightroom::eklentiAcik());
    u_.setKatalog(Lightroom::sonListe());
}

// The visibility table by case. hata shows only the error note. bagli shows the description, both
// rows and the info note. kapali shows the description, the two steps and the spinner.
// listeBekleniyor shows the description, the spinner and the hint.
void LightroomAdimi::yenile() {
    const Durum d = durum();
    const auto goster = [](QWidget* w, bool gorunur) { w->setVisible(gorunur); };
    goster(hataNotu_, d == Durum::hata);
    // In the hata case the description is hidden and its text is left as it was.
    goster(aciklama_, d != Durum::hata);
    goster(eklentiSatiri_, d == Durum::bagli);
    goster(katalogSatiri_, d == Durum::bagli);
    goster(bilgiNotu_, d == Durum::bagli);
    goster(adimlar_, d == Durum::kapali);
    goster(bekleme_, d == Durum::kapali || d == Durum::listeBekleniyor);
    goster(ipucu_, d == Durum::listeBekleniyor);

    switch (d) {
        case Durum::hata:
            baslik_->setMetin(Dil::metin(QStringLiteral("Could not connect to Lightroom"),
                                         QStringLiteral("Lightroom'a bağlanılamadı")));
            // durum() returns hata only when eklentiHatasi() holds a value, so the empty fallback
            // is not expected on this path.
            hataNotu_->setMetin(u_.eklentiHatasi().value_or(QString()));
            break;
        case Durum::bagli: {
            // bagli is chosen only when u_.katalog() is set, and this dereference relies on that.
            const Lightroom::Katalog& k = *u_.katalog();
            baslik_->setMetin(Dil::metin(QStringLiteral("Connected to Lightroom"),
                                         QStringLiteral("Lightroom'a bağlanıldı")));
            aciklama_->setMetin(Dil::metin(
                QStringLiteral("Sakvel installed a small plug-in in Lightroom Classic. The search "
                               "menus will be under Library › Plug-in Extras › Sakvel."),
                QStringLiteral("Sakvel, Lightroom Classic'e küçük bir eklenti kurdu. Arama "
                               "menüleri Lightroom'da Library › Plug-in Extras › Sakvel altında "
                               "olacak.")));
            // An empty optional from appVersion() makes the detail read "Version development" (or
            // "Sürüm geliştirme") instead of a version number.
            const std::optional<std::string> surum = platform::system().appVersion();
            eklentiBaslik_->setMetin(
                Dil::metin(QStringLiteral("Plug-in installed"), QStringLiteral("Eklenti kuruldu")));
            eklentiAyrinti_->setMetin(
                Dil::metin(QStringLiteral("Version "), QStringLiteral("Sürüm ")) +
                (surum ? QString::fromStdString(*surum)
                       : Dil::metin(QStringLiteral("development"), QStringLiteral("geliştirme"))));
            katalogBaslik_->setMetin(
                Dil::metin(QStringLiteral("Open catalog: "), QStringLiteral("Açık katalog: ")) +
                QFileInfo(k.ozet.katalog).fileName());
            // The word order differs between the two languages, so the whole sentence is built in
            // each branch instead of going through Dil::metin. Each count is formatted by sayi.
            katalogAyrinti_->setMetin(
                Dil::ingilizce()
                    ? sayi(k.ozet.toplam) + QStringLiteral(" photos found: ") + sayi(k.ozet.asil) +
                          QStringLiteral(" photos, ") + sayi(k.ozet.sanal) +
                          QStringLiteral(" virtual copies")
                    : sayi(k.ozet.toplam) + QStringLiteral(" kare bulundu: ") + sayi(k.ozet.asil) +
                          QStringLiteral(" kare, ") + sayi(k.ozet.sanal) +
                          QStringLiteral(" sanal kopya"));
            bilgiNotu_->setMetin(Dil::metin(
                QStringLiteral("Only this catalog is scanned. When you open another catalog in "
                               "Lightroom, Sakvel asks whether to scan it too; if you say \"No\", "
                               "it is not scanned. You can change this later in Settings."),
                QStringLiteral("Yalnız bu katalog taranır. Lightroom'da başka bir katalog "
                               "açtığınızda Sakvel onu da taramak isteyip istemediğinizi sorar; "
                               "\"Hayır\" derseniz o katalog taranmaz. Bu tercihi Ayarlar'dan "
                               "sonra değiştirebilirsiniz.")));
            break;
        }
        case Durum::kapali:
            baslik_->setMetin(Dil::metin(QStringLiteral("Let's enable the plug-in in Lightroom"),
                                         QStringLiteral("Lightroom'da eklentiyi açalım")));
            aciklama_->setMetin(Dil::metin(
                QStringLiteral("The Sakvel plug-in was copied to Lightroom Classic. In Lightroom, "
                               "please:"),
                QStringLiteral("Sakvel eklentisi Lightroom Classic'e kopyalandı. Lightroom'da "
                               "şunları yapın:")));
            adim1_->setMetin(Dil::metin(
                QStringLiteral("1. If Lightroom Classic is open, quit and reopen it (plug-ins "
                               "load at startup)."),
                QStringLiteral("1. Lightroom Classic açıksa kapatıp yeniden açın (eklenti "
                               "açılışta yüklenir).")));
            adim2_->setMetin(Dil::metin(
                QStringLiteral("2. If it still does not appear, select Sakvel in File › Plug-in "
                               "Manager and click Enable."),
                QStringLiteral("2. Hâlâ görünmüyorsa File › Plug-in Manager'da Sakvel'i seçip "
                               "Enable'a basın.")));
            beklemeYazisi_->setMetin(Dil::metin(QStringLiteral("Waiting for the plug-in…"),
                                                QStringLiteral("Eklentinin açılması bekleniyor…")));
            break;
        case Durum::listeBekleniyor:
            baslik_->setMetin(Dil::metin(QStringLiteral("Getting the photo list from Lightroom"),
                                         QStringLiteral("Lightroom'dan fotoğraf listesi alınıyor")));
            aciklama_->setMetin(Dil::metin(
                QStringLiteral("The plug-in is running and is preparing the photo list. In large "
                               "catalogs this can take a few seconds. Please wait…"),
                QStringLiteral("Eklenti çalışıyor ve fotoğraf listesini hazırlıyor. Büyük "
                               "kataloglarda bu birkaç saniye sürebilir. Lütfen bekleyiniz…")));
            beklemeYazisi_->setMetin(
                Dil::metin(QStringLiteral("Waiting for the list…"), QStringLiteral("Liste bekleniyor…")));
            ipucu_->setMetin(Dil::metin(
                QStringLiteral("If it hasn't arrived within a minute, choose Library › Plug-in "
                               "Extras › Sync Photo List in Lightroom."),
                QStringLiteral("Bir dakika içinde gelmezse Lightroom'da Library › Plug-in Extras "
                               "› Fotoğraf Listesini Eşitle'yi seçin.")));
            break;
    }
    // The third argument is true only in the connected state. It is tied to the same Durum value
    // that chose the texts above.
    cubuk()->ayarla(std::nullopt, Dil::metin(QStringLiteral("Continue"), QStringLiteral("Devam")),
                    d == Durum::bagli, true);
}

}  // namespace sakvel
