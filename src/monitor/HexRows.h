#pragma once

#include "monitor/TrafficRows.h"

namespace kalvor {

// Every byte as two hex digits, a space between bytes, a fixed number of bytes to a row. A row's
// place in the log follows from its number, so nothing is kept per row.
class HexRows : public TrafficRows {
public:
    static constexpr qint64 DefaultBytesPerRow = 16;

    explicit HexRows(const TrafficLog& log, qint64 bytesPerRow = DefaultBytesPerRow)
        : TrafficRows(log), bytesPerRow_(bytesPerRow) {}

    qint64 rowCount() const override;
    Row row(qint64 index) const override;
    qint64 update() override;
    void rebuild() override;
    // Where the row starts, the hex digits, the pane's characters.
    std::vector<Column> columns() const override;
    std::vector<Cell> cells(qint64 index) const override;

private:
    // The row's bytes as hex digits, and as the pane's characters.
    std::pair<InkedText, InkedText> inkedBytes(qint64 index) const;

    const qint64 bytesPerRow_;
    qint64 seen_ = 0;  // the log's size at the last update
};

}  // namespace kalvor
