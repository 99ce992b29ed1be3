// The support folder under the user's home folder.
#include "Sakvel/Services/Destek.hpp"

#include <QDir>

namespace sakvel {

QString destekKlasoru() {
    return QDir::homePath() + QStringLiteral("/Library/Application Support/Sakvel");
}

}  // namespace sakvel
