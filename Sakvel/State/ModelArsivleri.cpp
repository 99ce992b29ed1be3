// The published model archives. When an archive is published, its size and digest are
// written here; a digest that matches no file makes every download fail as damaged.
#include "Sakvel/State/ModelArsivleri.hpp"

namespace sakvel {

const std::map<QString, Uygulama::ModelArsivi>& yayinlananModelArsivleri() {
    static const std::map<QString, Uygulama::ModelArsivi> tablo{
        {QStringLiteral("so400m"),
         {QStringLiteral("sakvel-so400m-1.zip"), 2'115'739'608,
          QStringLiteral("0000000000000000000000000000000000000000000000000000000000000000")}},
        {QStringLiteral("base"),
         {QStringLiteral("sakvel-base-1.zip"), 706'888'471,
          QStringLiteral("0000000000000000000000000000000000000000000000000000000000000000")}},
    };
    return tablo;
}

QString modelSunucusu() {
    return QStringLiteral("https://sakvel.app/modeller");
}

}  // namespace sakvel
