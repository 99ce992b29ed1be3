// The plug-in's requests, answered on the main thread.
#include "Platform/System/System.hpp"
#include "Sakvel/Services/Dil.hpp"
#include "Sakvel/State/Uygulama.hpp"

namespace sakvel {

void Uygulama::istek(const QString& yol, const QJsonObject& govde, Sunucu::Yanitla yanitla) {
    Q_UNUSED(govde);
    if (yol == QLatin1String("/durum")) {
        const std::optional<std::string> surum = platform::system().appVersion();
        yanitla({{QStringLiteral("surum"),
                  surum ? QString::fromStdString(*surum) : QStringLiteral("geliştirme")}});
        return;
    }
    yanitla({{QStringLiteral("hata"), Dil::metin(QStringLiteral("Unknown request: "),
                                                 QStringLiteral("Bilinmeyen istek: ")) +
                                          yol}});
}

}  // namespace sakvel
