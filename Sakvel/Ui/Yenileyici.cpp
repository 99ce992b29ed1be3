/*
 * Coalesces refresh requests: iste marks one as pending and queues a single call, so requests made
 * before the event loop runs collapse into one; simdi clears the mark, counts in a process-wide
 * counter and runs the callback, and a direct simdi meanwhile leaves the queued call nothing to
 * do.
 */
#include "Sakvel/Ui/Yenileyici.hpp"

#include <QMetaObject>

namespace sakvel {
namespace {
std::atomic<std::int64_t> yenilemeler{0};
}

Yenileyici::Yenileyici(QObject* sahip, std::function<void()> yenile)
    : QObject(sahip), yenile_(std::move(yenile)) {}

void Yenileyici::iste() {
    if (bekliyor_) return;
    bekliyor_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (bekliyor_) simdi();
        },
        Qt::QueuedConnection);
}

void Yenileyici::simdi() {
    bekliyor_ = false;
    yenilemeler.fetch_add(1, std::memory_order_relaxed);
    yenile_();
}

std::int64_t Yenileyici::toplam() {
    return yenilemeler.load(std::memory_order_relaxed);
}

}  // namespace sakvel
