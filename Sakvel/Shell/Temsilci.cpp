/*
 * Calls the stored main-window opener on reopen only when no window is visible.
 */
#include "Sakvel/Shell/Temsilci.hpp"

namespace sakvel {

std::function<void()> Temsilci::anaPencereyiAc;

bool Temsilci::yenidenAcilinca(bool gorunurPencereVar) {
    if (gorunurPencereVar) return true;
    if (anaPencereyiAc) anaPencereyiAc();
    return true;
}

}  // namespace sakvel
