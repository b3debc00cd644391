#pragma once

#include "monitor/SpillableBlocks.h"
#include "monitor/TrafficRows.h"

namespace kalvor {

// The pane's characters run by run, each run from a new row that starts with its time; a run
// longer than a row goes on in rows indented as far as the time.
class TimeStampRows : public TrafficRows {
public:
    // The time and the two spaces after it.
    static constexpr int PrefixLength = 14;
    static constexpr qint64 DefaultBytesPerRow = 64;

    explicit TimeStampRows(const TrafficLog& log, qint64 bytesPerRow = DefaultBytesPerRow);

    qint64 rowCount() const override { return rowsBefore_.back(); }
    Row row(qint64 index) const override;
    qint64 update() override;
    void rebuild() override;
    // The run's time and direction on its first row, then its characters.
    std::vector<Column> columns() const override;
    std::vector<Cell> cells(qint64 index) const override;

private:
    struct Place {
        qint64 run;
        qint64 from;
        qint64 to;
        bool first;  // the run's first row
    };
    Place place(qint64 index) const;
    qint64 rowsOf(qint64 run) const;

    const qint64 bytesPerRow_;
    // The rows of the runs before each run, and the rows of them all at the end.
    SpillableBlocks<qint64, 13> rowsBefore_;
    qint64 seenSize_ = 0;
};

}  // namespace kalvor
