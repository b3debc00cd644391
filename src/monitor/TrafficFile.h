#pragma once

#include "monitor/TrafficLog.h"
#include "monitor/TrafficRows.h"

#include <QString>

namespace kalvor {

enum class TrafficFileFormat {
    Bytes,   // the bytes as they went on the line
    Text,    // what the pane shows, in UTF-8
    Pcapng,  // each run with its time and direction, for Wireshark
};

// The format a journal is saved in: the path's extension (.bin, .txt or .pcapng) if it has one,
// otherwise the dialog's chosen filter; and the path with the format's extension added when it
// has none.
struct TrafficFileChoice {
    QString path;
    TrafficFileFormat format;
};
TrafficFileChoice trafficFileChoice(const QString& path, const QString& filter);

// The dialog's filters, the raw bytes first.
QString trafficFileFilters();

// Writes the held traffic to `path`: as the monitor's bytes; as text, the rows of `rows` one line
// each or, with no rows, the pane's characters as they are; or in pcapng, the program's own
// exchanges too, naming `portName` as where it was recorded. An existing file is replaced only once
// everything is written. The reason it could not be written, or an empty string.
QString saveTraffic(const TrafficLog& log, const TrafficRows* rows, const QString& portName,
                    TrafficFileFormat format, const QString& path);

// The open dialog's filters: the journals that can be opened, both kinds first.
QString journalFileFilters();

// Reads the journal at `path` into `log`: a .bin file as one received run from the file's last
// change, since it has no times or directions, anything else as pcapng. The reason it is
// refused, or an empty string.
QString loadTraffic(const QString& path, TrafficLog& log);

}  // namespace kalvor
