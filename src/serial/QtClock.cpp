/*
 * Sleeps on a condition variable so interrupt() can end any sleep early; nowUs counts from its
 * first call.
 */
#include "serial/QtClock.h"

#include <QElapsedTimer>
#include <chrono>

namespace kalvor {

void QtClock::sleep(int ms) {
    if (ms > 0) {
        std::unique_lock lock(mutex_);
        // interrupt_ is never cleared, so after interrupt() every later sleep returns at once.
        interrupted_.wait_for(lock, std::chrono::milliseconds(ms), [this] { return interrupt_; });
    }
}

void QtClock::interrupt() {
    {
        const std::lock_guard lock(mutex_);
        interrupt_ = true;
    }
    interrupted_.notify_all();
}

std::int64_t QtClock::nowUs() const {
    static const QElapsedTimer started = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return started.nsecsElapsed() / 1000;
}

}  // namespace kalvor
