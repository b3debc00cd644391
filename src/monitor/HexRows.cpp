#include "monitor/HexRows.h"

#include "protocol/HexText.h"

#include <algorithm>

namespace kalvor {

namespace {

TrafficRows::Ink inkOf(TrafficLog::Direction direction) {
    return direction == TrafficLog::Direction::Sent ? TrafficRows::Ink::Sent
                                                    : TrafficRows::Ink::Received;
}

}  // namespace

qint64 HexRows::rowCount() const {
    return (log().size() + bytesPerRow_ - 1) / bytesPerRow_;
}

TrafficRows::Row HexRows::row(qint64 index) const {
    Row row;
    const qint64 from = index * bytesPerRow_;
    const qint64 to = std::min(from + bytesPerRow_, log().size());
    if (index < 0 || from >= to) {
        return row;
    }
    row.text.reserve(qsizetype(to - from) * 3);
    qint64 run = log().runAt(from);
    for (qint64 at = from; at < to;) {
        const qint64 runTo = std::min(to, log().runEnd(run));
        const qsizetype spanStart = row.text.size();
        for (; at < runTo; ++at) {
            const std::uint8_t byte = log().byteAt(at);
            if (at > from) {
                row.text += u' ';
            }
            appendHexPair(row.text, byte);
        }
        row.spans.push_back({row.text.size() - spanStart, inkOf(log().run(run).direction)});
        ++run;
    }
    return row;
}

qint64 HexRows::update() {
    if (log().size() < seen_) {
        rebuild();
        return 0;
    }
    const qint64 firstChanged = log().size() == seen_ ? rowCount() : seen_ / bytesPerRow_;
    seen_ = log().size();
    return firstChanged;
}

void HexRows::rebuild() {
    seen_ = log().size();
}

void HexRows::setColumns(int columns) {
    // "XX" and a space for each byte but the last.
    bytesPerRow_ = std::max(1, (columns + 1) / 3);
}

}  // namespace kalvor
