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
    // What a stretch of a row is drawn as: a byte's direction, the program's own exchanges
    // apart from the monitor's, or a note of ours (a time).
    enum class Ink : std::uint8_t { Received, Sent, Note, ProgramReceived, ProgramSent };
    static constexpr int InkCount = 5;
    struct Span {
        qsizetype length;
        Ink ink;
    };
    // Text in its inks: the spans in order, covering the whole text.
    struct InkedText {
        QString text;
        std::vector<Span> spans;
    };
    // A row as one line of text: what is copied and saved.
    using Row = InkedText;
    // A row as a table shows it, a cell for each column.
    using Cell = InkedText;
    // A column of that table: its name and how many characters its cells usually take.
    struct Column {
        QString name;
        int characters;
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

    virtual std::vector<Column> columns() const = 0;
    // The row's cells, one for each column; asked for in order, they cost as rows do.
    virtual std::vector<Cell> cells(qint64 index) const = 0;

protected:
    const TrafficLog& log() const { return log_; }

private:
    const TrafficLog& log_;
};

// "hh:mm:ss.mmm" in local time, for ms since the epoch.
QString timeOfDay(qint64 timeMs);
// The arrow a row shows for its direction.
QString directionArrow(TrafficLog::Direction direction);
TrafficRows::Ink inkOf(const TrafficLog::Run& run);

}  // namespace kalvor
