#pragma once

#include "monitor/TrafficRows.h"

#include <vector>

namespace kalvor {

// The pane's characters run by run, each run from a new row that starts with its time; a run
// longer than the width goes on in rows indented as far as the time.
class TimeStampRows : public TrafficRows {
public:
    // The time and the two spaces after it.
    static constexpr int PrefixLength = 14;

    explicit TimeStampRows(const TrafficLog& log);

    qint64 rowCount() const override { return rowsBefore_.back(); }
    Row row(qint64 index) const override;
    qint64 update() override;
    void rebuild() override;
    void setColumns(int columns) override;

private:
    qint64 rowsOf(qint64 run) const;

    qint64 bytesPerRow_ = 64;
    // The rows of the runs before each run, and the rows of them all at the end.
    std::vector<qint64> rowsBefore_{0};
    qint64 seenSize_ = 0;
};

}  // namespace kalvor
