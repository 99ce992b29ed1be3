#pragma once
#include <QString>
#include <functional>

namespace sakvel {

class Uygulama;

// The operations the scan window's buttons call. By default the state object's own;
// tests record the calls.
struct TaramaIslemleri {
    std::function<void()> hazirlan;                // taramayaHazirlan()
    std::function<void()> baslat;                  // taramayiBaslat()
    std::function<void(const QString&)> duraklat;  // duraklat(reason)

    static TaramaIslemleri uygulamanin(Uygulama& u);
};

}  // namespace sakvel
