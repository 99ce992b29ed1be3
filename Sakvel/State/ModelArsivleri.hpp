#pragma once
// The published model archives and the server they come from: configuration of the build,
// kept in ModelArsivleri.cpp alone. A download is accepted only when its size and SHA-256
// digest equal the table's; nothing skips that check.

#include <QString>
#include <map>

#include "Sakvel/State/Uygulama.hpp"

namespace sakvel {

// Model id ("so400m", "base") to its published archive.
const std::map<QString, Uygulama::ModelArsivi>& yayinlananModelArsivleri();
// The model download server's base URL (the setting "modelAdresi" overrides it).
QString modelSunucusu();

}  // namespace sakvel
