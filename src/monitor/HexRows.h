#pragma once

#include "monitor/TrafficRows.h"

namespace kalvor {

// Every byte as two hex digits, a space between bytes, as many bytes to a row as the width
// takes. A row's place in the log follows from its number, so nothing is kept per row.
class HexRows : public TrafficRows {
public:
    explicit HexRows(const TrafficLog& log) : TrafficRows(log) {}

    qint64 rowCount() const override;
    Row row(qint64 index) const override;
    qint64 update() override;
    void rebuild() override;
    void setColumns(int columns) override;

    qint64 bytesPerRow() const { return bytesPerRow_; }

private:
    qint64 bytesPerRow_ = 16;
    qint64 seen_ = 0;  // the log's size at the last update
};

}  // namespace kalvor
