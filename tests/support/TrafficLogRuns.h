#pragma once

#include "monitor/TrafficLog.h"

#include <QStringList>

// Each run of a log as "R" or "S" for its direction, its bytes in hex and its time in ms, and
// "program" after the program's own exchanges, so that two logs compare at a glance.
inline QStringList trafficLogRuns(const kalvor::TrafficLog& log) {
    QStringList runs;
    for (qint64 run = 0; run < log.runCount(); ++run) {
        const kalvor::TrafficLog::Run& at = log.run(run);
        runs << QStringLiteral("%1 %2 @%3")
                        .arg(QChar(at.direction == kalvor::TrafficLog::Direction::Sent ? u'S'
                                                                                       : u'R'))
                        .arg(QString::fromLatin1(log.bytes(at.start, log.runEnd(run)).toHex()),
                             QString::number(at.timeMs)) +
                    (at.origin == kalvor::TrafficLog::Origin::Program ? QStringLiteral(" program")
                                                                      : QString());
    }
    return runs;
}
