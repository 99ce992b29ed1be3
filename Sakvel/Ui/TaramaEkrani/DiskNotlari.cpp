/*
 * Holds one Not per text in a vertical layout and starts hidden. ayarla rebuilds the notes from
 * scratch and hides the widget whenever the list is empty.
 */
#include "Sakvel/Ui/TaramaEkrani/DiskNotlari.hpp"

#include <QVBoxLayout>

#include "Sakvel/Ui/Ortak/Not.hpp"

namespace sakvel {

DiskNotlari::DiskNotlari(bool uyari, int aralik, QWidget* ebeveyn)
    : QWidget(ebeveyn), uyari_(uyari) {
    auto* yerlesim = new QVBoxLayout(this);
    yerlesim->setContentsMargins(0, 0, 0, 0);
    yerlesim->setSpacing(aralik);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    hide();
}

void DiskNotlari::ayarla(const QStringList& metinler) {
    // Returns early when nothing would change: the texts are the same and the widget is hidden
    // exactly when the list is empty.
    if (metinler == metinler_ && (isHidden() == metinler.isEmpty())) return;
    metinler_ = metinler;
    for (Not* n : findChildren<Not*>(Qt::FindDirectChildrenOnly)) delete n;
    for (const QString& m : metinler) layout()->addWidget(new Not(m, uyari_, this));
    setVisible(!metinler.isEmpty());
}

}  // namespace sakvel
