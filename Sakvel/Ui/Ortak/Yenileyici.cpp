/*
 * Coalesces rebuild requests into one queued call per event-loop turn, and keeps process-wide
 * atomic counts of rebuilds and of the longest one, shared by every instance.
 */
#include "Sakvel/Ui/Ortak/Yenileyici.hpp"

#include <QElapsedTimer>
#include <QMetaObject>

namespace sakvel {
namespace {
std::atomic<std::int64_t> yenilemeler{0};
std::atomic<std::int64_t> enUzun{0};
}  // namespace

Yenileyici::Yenileyici(QObject* sahip, std::function<void()> yenile)
    : QObject(sahip), yenile_(std::move(yenile)) {}

void Yenileyici::iste() {
    if (bekliyor_) return;
    bekliyor_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // A direct simdi before this runs has already cleared the flag, so the queued call
            // then does nothing.
            if (bekliyor_) simdi();
        },
        Qt::QueuedConnection);
}

void Yenileyici::simdi() {
    bekliyor_ = false;
    yenilemeler.fetch_add(1, std::memory_order_relaxed);
    QElapsedTimer saat;
    saat.start();
    yenile_();
    const std::int64_t sure = saat.nsecsElapsed();
    if (sure > enUzun.load(std::memory_order_relaxed))
        enUzun.store(sure, std::memory_order_relaxed);
}

std::int64_t Yenileyici::enUzunNs() {
    return enUzun.exchange(0, std::memory_order_relaxed);
}

std::int64_t Yenileyici::toplam() {
    return yenilemeler.load(std::memory_order_relaxed);
}

}  // namespace sakvel
