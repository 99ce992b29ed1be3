#pragma once
// Helpers of the benchmarks that run the application's state object: a home folder of the
// benchmark's own, the state object on a thread of its own with a heartbeat on its event loop,
// and the server's port.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>

#include "Sakvel/Services/Sunucu.hpp"
#include "Sakvel/State/Uygulama.hpp"

namespace sakvel::olcum {

// Points the home folder and the settings at `ev`, so a benchmark never touches the user's
// own; call before the application object is made.
inline void ayriEv(const std::filesystem::path& ev) {
    qputenv("HOME", ev.c_str());
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, (ev / ".config").c_str());
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, (ev / ".config").c_str());
}

// A 2 ms timer on the calling thread's event loop that keeps the longest gap between two of
// its ticks in `enUzun` (milliseconds): how long that loop was kept from its events. Made on
// the loop's thread; the caller owns it.
inline QTimer* nabizBaslat(std::atomic<std::int64_t>& enUzun) {
    using Saat = std::chrono::steady_clock;
    auto* nabiz = new QTimer();
    nabiz->setInterval(2);
    auto son = std::make_shared<Saat::time_point>(Saat::now());
    QObject::connect(nabiz, &QTimer::timeout, [son, &enUzun] {
        const auto simdi = Saat::now();
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(simdi - *son).count();
        *son = simdi;
        if (ms > enUzun) enUzun = ms;
    });
    nabiz->start();
    return nabiz;
}

// The state object made and started on a thread of its own (`hazirla` runs there first), with
// the heartbeat on that thread's event loop; both are ended there when this goes.
class AyriIplikteUygulama {
public:
    explicit AyriIplikteUygulama(const std::function<void(Uygulama&)>& hazirla = {}) {
        iplik_.start();
        baglam_.moveToThread(&iplik_);
        QMetaObject::invokeMethod(
            &baglam_,
            [&] {
                u_ = new Uygulama();
                if (hazirla) hazirla(*u_);
                u_->baslat();
                nabiz_ = nabizBaslat(enUzunBekleme);
            },
            Qt::BlockingQueuedConnection);
    }
    ~AyriIplikteUygulama() {
        QMetaObject::invokeMethod(
            &baglam_,
            [this] {
                delete nabiz_;
                delete u_;
            },
            Qt::BlockingQueuedConnection);
        iplik_.quit();
        iplik_.wait();
    }
    AyriIplikteUygulama(const AyriIplikteUygulama&) = delete;
    AyriIplikteUygulama& operator=(const AyriIplikteUygulama&) = delete;

    // The longest the state object's event loop was kept from its events (milliseconds).
    std::atomic<std::int64_t> enUzunBekleme{0};

private:
    QThread iplik_;
    QObject baglam_;
    Uygulama* u_ = nullptr;
    QTimer* nabiz_ = nullptr;
};

// A connection to 127.0.0.1 on `kapi`, as the plug-in makes it; -1 when it is refused.
inline int yerelBaglan(quint16 kapi) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in adres{};
    adres.sin_family = AF_INET;
    adres.sin_port = htons(kapi);
    adres.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&adres), sizeof adres) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// The port the running server wrote into the connection file; 0 when there is none.
inline quint16 baglantiKapisi() {
    QFile baglanti(Sunucu::baglantiDosyasi());
    if (!baglanti.open(QIODevice::ReadOnly)) return 0;
    return static_cast<quint16>(
        QJsonDocument::fromJson(baglanti.readAll()).object()["kapi"].toInt());
}

}  // namespace sakvel::olcum
