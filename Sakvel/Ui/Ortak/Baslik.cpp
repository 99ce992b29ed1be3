#include "Sakvel/Ui/Ortak/Baslik.hpp"

#include <QVBoxLayout>

namespace sakvel {

Baslik::Baslik(const QString& metin, QWidget* ebeveyn)
    : QWidget(ebeveyn), yazi_(new Yazi(metin, 22, QFont::Bold, Renk::murekkep, this)) {
    // A long title wraps rather than being cut.
    yazi_->setKaydir(true);
    auto* yerlesim = new QVBoxLayout(this);
    yerlesim->setContentsMargins(0, 0, 0, 4);
    yerlesim->setSpacing(0);
    yerlesim->addWidget(yazi_);
}

}  // namespace sakvel
