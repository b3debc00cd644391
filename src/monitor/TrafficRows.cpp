#include "monitor/TrafficRows.h"

#include <QDateTime>

namespace kalvor {

QString timeOfDay(qint64 timeMs) {
    return QDateTime::fromMSecsSinceEpoch(timeMs).time().toString(QStringLiteral("hh:mm:ss.zzz"));
}

QString directionArrow(TrafficLog::Direction direction) {
    return direction == TrafficLog::Direction::Sent ? QStringLiteral("→") : QStringLiteral("←");
}

TrafficRows::Ink inkOf(TrafficLog::Direction direction) {
    return direction == TrafficLog::Direction::Sent ? TrafficRows::Ink::Sent
                                                    : TrafficRows::Ink::Received;
}

}  // namespace kalvor
