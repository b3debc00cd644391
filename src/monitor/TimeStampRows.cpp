#include "monitor/TimeStampRows.h"

#include <algorithm>

namespace kalvor {

TimeStampRows::TimeStampRows(const TrafficLog& log) : TrafficRows(log) {
    rebuild();
}

TrafficRows::Row TimeStampRows::row(qint64 index) const {
    Row row;
    if (index < 0 || index >= rowCount()) {
        return row;
    }
    const auto after = std::upper_bound(rowsBefore_.begin(), rowsBefore_.end(), index);
    const qint64 run = qint64(after - rowsBefore_.begin()) - 1;
    const qint64 part = index - rowsBefore_[std::size_t(run)];
    const qint64 from = log().run(run).start + part * bytesPerRow_;
    const qint64 to = std::min(from + bytesPerRow_, log().runEnd(run));
    if (part == 0) {
        row.text = timeOfDay(log().run(run).timeMs) + QStringLiteral("  ");
    } else {
        row.text = QString(PrefixLength, u' ');
    }
    row.spans.push_back({row.text.size(), Ink::Note});
    row.text += log().text(from, to);
    const Ink ink =
        log().run(run).direction == TrafficLog::Direction::Sent ? Ink::Sent : Ink::Received;
    row.spans.push_back({to - from, ink});
    return row;
}

qint64 TimeStampRows::update() {
    if (log().size() < seenSize_ || log().runCount() < qint64(rowsBefore_.size()) - 1) {
        rebuild();
        return 0;
    }
    const qint64 firstChanged = rowCount();
    for (qint64 run = qint64(rowsBefore_.size()) - 1; run < log().runCount(); ++run) {
        rowsBefore_.push_back(rowsBefore_.back() + rowsOf(run));
    }
    seenSize_ = log().size();
    return firstChanged;
}

void TimeStampRows::rebuild() {
    rowsBefore_.assign(1, 0);
    rowsBefore_.shrink_to_fit();
    seenSize_ = 0;
    update();
}

void TimeStampRows::setColumns(int columns) {
    const qint64 bytesPerRow = std::max(8, columns - PrefixLength);
    if (bytesPerRow != bytesPerRow_) {
        bytesPerRow_ = bytesPerRow;
        rebuild();
    }
}

qint64 TimeStampRows::rowsOf(qint64 run) const {
    const qint64 length = log().runEnd(run) - log().run(run).start;
    return (length + bytesPerRow_ - 1) / bytesPerRow_;
}

}  // namespace kalvor
