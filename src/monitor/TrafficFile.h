#pragma once

#include "monitor/TrafficLog.h"
#include "monitor/TrafficRows.h"

#include <QString>

namespace kalvor {

enum class TrafficFileFormat {
    Bytes,  // the bytes as they went on the line
    Text,   // what the pane shows, in UTF-8
};

// The format a journal is saved in: the path's extension (.bin or .txt) if it has one of them,
// otherwise the dialog's chosen filter; and the path with the format's extension added when it
// has none.
struct TrafficFileChoice {
    QString path;
    TrafficFileFormat format;
};
TrafficFileChoice trafficFileChoice(const QString& path, const QString& filter);

// The dialog's filters, the raw bytes first.
QString trafficFileFilters();

// Writes the held traffic to `path`: as bytes, or as text, the rows of `rows` one line each or,
// with no rows, the pane's characters as they are. An existing file is replaced only once
// everything is written. The reason it could not be written, or an empty string.
QString saveTraffic(const TrafficLog& log, const TrafficRows* rows, TrafficFileFormat format,
                    const QString& path);

}  // namespace kalvor
