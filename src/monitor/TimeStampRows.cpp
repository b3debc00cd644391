/*
 * Lays out the log's runs as rows of at most bytesPerRow_ bytes, with each run starting a new row.
 * rowsBefore_ holds, for every run, the rows before it, and its last entry is the total. place()
 * finds a row's run by binary search over that table, and row() and cells() format the slice it
 * finds. update() extends the table for new runs; rebuild() starts over from nothing.
 */
#include "monitor/TimeStampRows.h"

#include <algorithm>

namespace kalvor {

TimeStampRows::TimeStampRows(const TrafficLog& log, qint64 bytesPerRow)
    : TrafficRows(log), bytesPerRow_(bytesPerRow) {
    // Building the table here means rowCount() holds from the start.
    rebuild();
}

TimeStampRows::Place TimeStampRows::place(qint64 index) const {
    // rowsBefore_ ascends, so the last entry not above index belongs to the run holding the row.
    // Take 64 bytes per row and runs of 100 and 10 bytes: the table is 0, 2, 3, and row 2 gives
    // partition point 2, run 1, part 0.
    const qint64 run =
        rowsBefore_.partitionPoint([index](qint64 rows) { return rows <= index; }) - 1;
    const qint64 part = index - rowsBefore_[run];
    // This is the part-th stretch of the run, cut at its end. Row 1 of the 100-byte run spans
    // bytes 64 to 100.
    const qint64 from = log().run(run).start + part * bytesPerRow_;
    return {run, from, std::min(from + bytesPerRow_, log().runEnd(run)), part == 0};
}

TrafficRows::Row TimeStampRows::row(qint64 index) const {
    Row row;
    if (index < 0 || index >= rowCount()) {
        return row;
    }
    const Place at = place(index);
    // Later rows of a run get PrefixLength spaces, so their characters line up under the first
    // row's.
    if (at.first) {
        row.text = timeOfDay(log().run(at.run).timeMs) + QStringLiteral("  ");
    } else {
        row.text = QString(PrefixLength, u' ');
    }
    // Span lengths count characters: the prefix takes the note ink, and the slice takes the run's
    // ink.
    row.spans.push_back({row.text.size(), Ink::Note});
    row.text += log().text(at.from, at.to);
    row.spans.push_back({at.to - at.from, inkOf(log().run(at.run))});
    return row;
}

std::vector<TrafficRows::Column> TimeStampRows::columns() const {
    return {{QStringLiteral("Время"), PrefixLength - 2},
            {QStringLiteral("Напр."), 5},
            {QStringLiteral("Символы"), int(bytesPerRow_)}};
}

std::vector<TrafficRows::Cell> TimeStampRows::cells(qint64 index) const {
    if (index < 0 || index >= rowCount()) {
        return {};
    }
    const Place at = place(index);
    const TrafficLog::Run& run = log().run(at.run);
    const Ink ink = inkOf(run);
    Cell time;
    Cell direction;
    if (at.first) {
        time.text = timeOfDay(run.timeMs);
        time.spans.push_back({time.text.size(), Ink::Note});
        direction.text = directionArrow(run.direction);
        direction.spans.push_back({direction.text.size(), ink});
    }
    return {std::move(time),
            std::move(direction),
            {log().text(at.from, at.to), {{at.to - at.from, ink}}}};
}

qint64 TimeStampRows::update() {
    // A shrunken log, or fewer runs than counted, means the log was emptied or replaced, so every
    // row is reported changed from 0.
    if (log().size() < seenSize_ || log().runCount() < rowsBefore_.size() - 1) {
        rebuild();
        return 0;
    }
    // Appends add whole runs and never grow old ones, so counted rows stay valid and the old total
    // is the first new row.
    const qint64 firstChanged = rowCount();
    for (qint64 run = rowsBefore_.size() - 1; run < log().runCount(); ++run) {
        rowsBefore_.push_back(rowsBefore_.back() + rowsOf(run));
    }
    seenSize_ = log().size();
    return firstChanged;
}

void TimeStampRows::rebuild() {
    rowsBefore_.clear();
    // The leading zero keeps rowsBefore_ non-empty, which rowCount() relies on.
    rowsBefore_.push_back(0);
    seenSize_ = 0;
    update();
}

qint64 TimeStampRows::rowsOf(qint64 run) const {
    const qint64 length = log().runEnd(run) - log().run(run).start;
    // This rounds up: a 65-byte run takes two rows.
    return (length + bytesPerRow_ - 1) / bytesPerRow_;
}

}  // namespace kalvor
