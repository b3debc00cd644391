/*
 * Formatting helpers the row views share: a run's local time of day, its direction arrow, and the
 * ink its bytes are drawn in.
 */
#include "monitor/TrafficRows.h"

#include <QDateTime>

namespace kalvor {

QString timeOfDay(qint64 timeMs) {
    return QDateTime::fromMSecsSinceEpoch(timeMs).time().toString(QStringLiteral("hh:mm:ss.zzz"));
}

QString directionArrow(TrafficLog::Direction direction) {
    return direction == TrafficLog::Direction::Sent ? QStringLiteral("→") : QStringLiteral("←");
}

TrafficRows::Ink inkOf(const TrafficLog::Run& run) {
    using Ink = TrafficRows::Ink;
    const bool sent = run.direction == TrafficLog::Direction::Sent;
    // Origin is checked first: any program run gets a program ink, and direction only picks which
    // one.
    if (run.origin == TrafficLog::Origin::Program) {
        return sent ? Ink::ProgramSent : Ink::ProgramReceived;
    }
    return sent ? Ink::Sent : Ink::Received;
}

}  // namespace kalvor
