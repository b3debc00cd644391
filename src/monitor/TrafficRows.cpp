#include "monitor/TrafficRows.h"

#include <QDateTime>

namespace kalvor {

QString timeOfDay(qint64 timeMs) {
    return QDateTime::fromMSecsSinceEpoch(timeMs).time().toString(QStringLiteral("hh:mm:ss.zzz"));
}

}  // namespace kalvor
