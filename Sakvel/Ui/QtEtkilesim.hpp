#pragma once
// The interaction of the windows: QMessageBox for alerts, QFileDialog for folders.

#include <memory>

#include "Sakvel/Services/Etkilesim.hpp"

namespace sakvel {

std::shared_ptr<Etkilesim> qtEtkilesimi();

}  // namespace sakvel
