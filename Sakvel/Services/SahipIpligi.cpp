// The weak handle behind every hand-over to an object's own thread.
#include "Sakvel/Services/SahipIpligi.hpp"

#include <QMetaObject>
#include <mutex>
#include <unordered_map>

namespace sakvel {

struct SahipIpligi::Durum {
    std::mutex kilit;
    QObject* hedef = nullptr;
};

namespace {

// One state block per object, shared by all its handles, so that an object handed
// work many times carries one destruction hook, not one per hand-over.
std::mutex kayitKilidi;
std::unordered_map<const QObject*, std::weak_ptr<SahipIpligi::Durum>> kayit;

}  // namespace

SahipIpligi::SahipIpligi(QObject* hedef) {
    if (hedef == nullptr) {
        d_ = std::make_shared<Durum>();
        return;
    }
    std::lock_guard kayitli(kayitKilidi);
    if (auto var = kayit[hedef].lock()) {
        d_ = std::move(var);
        return;
    }
    d_ = std::make_shared<Durum>();
    d_->hedef = hedef;
    kayit[hedef] = d_;
    // Direct connection: runs in the destructor, on the thread that deletes the object,
    // before the object's queued calls are discarded.
    QObject::connect(hedef, &QObject::destroyed, [d = d_, hedef] {
        {
            std::lock_guard kilit(d->kilit);
            d->hedef = nullptr;
        }
        std::lock_guard kayitKilit(kayitKilidi);
        kayit.erase(hedef);
    });
}

bool SahipIpligi::gonder(std::function<void()> f) const {
    std::lock_guard kilit(d_->kilit);
    if (d_->hedef == nullptr) return false;
    // Posting under the lock: the object cannot finish dying in between, and a call
    // posted before it dies is discarded with it.
    QMetaObject::invokeMethod(d_->hedef, std::move(f), Qt::QueuedConnection);
    return true;
}

bool SahipIpligi::yasiyor() const {
    std::lock_guard kilit(d_->kilit);
    return d_->hedef != nullptr;
}

QThreadPool& arkaHavuz() {
    static QThreadPool* havuz = [] {
        auto* p = new QThreadPool;
        p->setMaxThreadCount(64);
        return p;
    }();
    return *havuz;
}

}  // namespace sakvel
