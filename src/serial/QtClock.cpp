#include "serial/QtClock.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QThread>
#include <algorithm>

namespace kalvor {

void QtClock::sleep(int ms) {
    ++depth_;
    QDeadlineTimer deadline(ms, Qt::PreciseTimer);
    while (!deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        const qint64 remaining = deadline.remainingTime();
        if (remaining > 0) {
            QThread::msleep(ulong(std::min<qint64>(remaining, 2)));
        }
    }
    --depth_;
}

std::int64_t QtClock::nowUs() const {
    static QElapsedTimer started = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return started.nsecsElapsed() / 1000;
}

}  // namespace kalvor
