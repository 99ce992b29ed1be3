/*
 * Sets up a Yazi as the wrapping description with 3-pixel line spacing.
 */
#include "Sakvel/Ui/Ortak/Aciklama.hpp"

namespace sakvel {

Aciklama::Aciklama(const QString& metin, QWidget* ebeveyn)
    : Yazi(metin, 13, QFont::Normal, Renk::yazi2, ebeveyn) {
    setKaydir(true);
    setSatirAraligi(3);
}

}  // namespace sakvel
