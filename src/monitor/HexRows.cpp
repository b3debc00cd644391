/*
 * Shows the log as rows of a fixed number of bytes, built from the log each time they are asked
 * for. Each row's hex and character text is split into spans that follow the log's runs, so every
 * span carries its run's ink. update compares the log's size with the size it saw last, and
 * rebuild only records that size.
 */
#include "monitor/HexRows.h"

#include "protocol/HexText.h"

#include <algorithm>

namespace kalvor {

namespace {

constexpr int OffsetDigits = 8;

}  // namespace

qint64 HexRows::rowCount() const {
    // Rounds up: 33 bytes at 16 a row give 3 rows, the last holding one byte.
    return (log().size() + bytesPerRow_ - 1) / bytesPerRow_;
}

std::pair<TrafficRows::InkedText, TrafficRows::InkedText> HexRows::inkedBytes(qint64 index) const {
    InkedText hex;
    InkedText characters;
    const qint64 from = index * bytesPerRow_;
    const qint64 to = std::min(from + bytesPerRow_, log().size());
    // A negative or past-the-end index gives two empty texts, which cells turns into no cells.
    if (index < 0 || from >= to) {
        return {hex, characters};
    }
    hex.text.reserve(qsizetype(to - from) * 3);
    qint64 run = log().runAt(from);
    for (qint64 at = from; at < to;) {
        // A run is cut at the row's end, and the next row goes on with the rest of it.
        const qint64 runTo = std::min(to, log().runEnd(run));
        const qsizetype spanStart = hex.text.size();
        const Ink ink = inkOf(log().run(run));
        characters.text += log().text(at, runTo);
        characters.spans.push_back({runTo - at, ink});
        for (; at < runTo; ++at) {
            // The space goes before each byte but the row's first, so it counts in the span of the
            // byte after it. A 16-byte row takes 47 characters, the width columns gives it.
            if (at > from) {
                hex.text += u' ';
            }
            appendHexPair(hex.text, log().byteAt(at));
        }
        hex.spans.push_back({hex.text.size() - spanStart, ink});
        ++run;
    }
    return {hex, characters};
}

TrafficRows::Row HexRows::row(qint64 index) const {
    return inkedBytes(index).first;
}

std::vector<TrafficRows::Column> HexRows::columns() const {
    return {{QStringLiteral("Смещение"), OffsetDigits},
            {QStringLiteral("Байты"), int(bytesPerRow_ * 3 - 1)},
            {QStringLiteral("Символы"), int(bytesPerRow_)}};
}

std::vector<TrafficRows::Cell> HexRows::cells(qint64 index) const {
    auto [hex, characters] = inkedBytes(index);
    if (hex.text.isEmpty()) {
        return {};
    }
    const QString offset = QStringLiteral("%1")
                               .arg(index * bytesPerRow_, OffsetDigits, 16, QLatin1Char('0'))
                               .toUpper();
    return {{offset, {{offset.size(), Ink::Note}}}, std::move(hex), std::move(characters)};
}

qint64 HexRows::update() {
    if (log().size() < seen_) {
        rebuild();
        return 0;
    }
    // With 20 bytes seen, 40 now and 16 a row, row 1 is the first changed. An unchanged size
    // returns rowCount, meaning no row changed.
    const qint64 firstChanged = log().size() == seen_ ? rowCount() : seen_ / bytesPerRow_;
    seen_ = log().size();
    return firstChanged;
}

void HexRows::rebuild() {
    seen_ = log().size();
}

}  // namespace kalvor
