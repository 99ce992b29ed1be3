#pragma once
// Redraws a view from the state at most once per turn of the event loop: any number of
// requests in one turn give one call of the view's rebuild in the next. Every rebuild is
// counted, so a benchmark can bound redraws per second.

#include <QObject>
#include <atomic>
#include <functional>

namespace sakvel {

class Yenileyici : public QObject {
    Q_OBJECT

public:
    Yenileyici(QObject* sahip, std::function<void()> yenile);

    // Asks for a rebuild in the next turn (one, however often it is asked).
    void iste();
    // Rebuilds now, dropping a pending request.
    void simdi();
    bool bekliyor() const { return bekliyor_; }

    // Rebuilds of every view since the process started.
    static std::int64_t toplam();
    // The longest rebuild since the last call, in nanoseconds (and starts a new count).
    static std::int64_t enUzunNs();

private:
    std::function<void()> yenile_;
    bool bekliyor_ = false;
};

}  // namespace sakvel
