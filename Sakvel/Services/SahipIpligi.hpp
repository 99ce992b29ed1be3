#pragma once
// The one hand-over between background work and the thread that owns an object (the
// main thread for the state object):
// - `SahipIpligi`: a weak, thread-safe handle on an object; `gonder(f)` runs f later on
//   the object's thread with a queued call, and reports false once the object is gone.
// - `arkadaCalistir(sahip, is, sonra)`: runs `is` on a background thread ("a detached
//   task") and hands its result or error to `sonra` on the owner's thread; dropped when
//   the owner is gone by then.

#include <QObject>
#include <QThreadPool>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

namespace sakvel {

class SahipIpligi {
public:
    // A handle on `hedef`; callable on any thread.
    explicit SahipIpligi(QObject* hedef);

    // Queues f for `hedef`'s thread. False, and f dropped, when `hedef` is gone. Any thread.
    bool gonder(std::function<void()> f) const;
    // Whether `hedef` still exists (it may go right after the answer).
    bool yasiyor() const;

    struct Durum;

private:
    std::shared_ptr<Durum> d_;
};

// The threads background work runs on: many may block for long (a scan, a download),
// so they do not share the small global pool.
QThreadPool& arkaHavuz();

// The outcome of background work: its value or the error it threw.
template <class T>
struct ArkaSonuc {
    std::optional<T> deger;
    std::exception_ptr hata;
    // The value; rethrows the work's error.
    T& al() {
        if (hata) std::rethrow_exception(hata);
        return *deger;
    }
};

template <>
struct ArkaSonuc<void> {
    std::exception_ptr hata;
    void al() const {
        if (hata) std::rethrow_exception(hata);
    }
};

// Runs `is()` on a background thread, then `sonra(ArkaSonuc<R>&)` on `sahip`'s thread.
// Both are copied; `is` must take copies of what it needs.
template <class Is, class Sonra>
void arkadaCalistir(QObject* sahip, Is is, Sonra sonra) {
    using R = std::invoke_result_t<Is&>;
    SahipIpligi hedef(sahip);
    arkaHavuz().start([hedef, is = std::move(is), sonra = std::move(sonra)]() mutable {
        auto sonuc = std::make_shared<ArkaSonuc<R>>();
        try {
            if constexpr (std::is_void_v<R>) {
                is();
            } else {
                sonuc->deger.emplace(is());
            }
        } catch (...) {
            sonuc->hata = std::current_exception();
        }
        hedef.gonder([sonuc, sonra]() mutable { sonra(*sonuc); });
    });
}

}  // namespace sakvel
