#include "serial/QtClock.h"

#include <QElapsedTimer>
#include <QThread>

namespace kalvor {

void QtClock::sleep(int ms) {
    if (ms > 0) {
        QThread::msleep(ulong(ms));
    }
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
