#pragma once

#include "monitor/TrafficLog.h"

#include <QString>
#include <QtGlobal>
#include <cstdint>
#include <vector>

namespace kalvor {

// One way of reading the held traffic as rows of text other than the plain characters: hex
// digits, runs with their times, frames with their names. Rows are made when asked for, from
// the log's bytes, so a view costs little memory and switching to it costs little time however
// much is held.
class TrafficRows {
public:
    // What a stretch of a row is drawn as: a byte's direction, or a note of ours (a time).
    enum class Ink : std::uint8_t { Received, Sent, Note };
    struct Span {
        qsizetype length;
        Ink ink;
    };
    struct Row {
        QString text;
        std::vector<Span> spans;  // in order, covering the whole text
    };

    explicit TrafficRows(const TrafficLog& log) : log_(log) {}
    virtual ~TrafficRows() = default;
    TrafficRows(const TrafficRows&) = delete;
    TrafficRows& operator=(const TrafficRows&) = delete;

    virtual qint64 rowCount() const = 0;
    // Asking for the rows in order costs about the same for each row.
    virtual Row row(qint64 index) const = 0;
    // Takes in what the log gained since the last call; the first row that may read
    // differently now (the rows from there on), or rowCount() when nothing changed.
    virtual qint64 update() = 0;
    // Starts again from the log as it is now, e.g. after it was emptied.
    virtual void rebuild() = 0;
    // How many characters fit in a row; views that wrap their rows rebuild for it.
    virtual void setColumns(int columns) { Q_UNUSED(columns); }

protected:
    const TrafficLog& log() const { return log_; }

private:
    const TrafficLog& log_;
};

// "hh:mm:ss.mmm" in local time, for ms since the epoch.
QString timeOfDay(qint64 timeMs);

}  // namespace kalvor
