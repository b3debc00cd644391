/*
 * Builds and grows the index of line starts. wrap() restarts from an empty index at a new width.
 * extend() resumes from wrappedSize_ and lastLineWidth_, so across calls each byte is measured
 * only once.
 */
#include "monitor/LineWrapIndex.h"

#include <algorithm>

namespace kalvor {

void LineWrapIndex::wrap(const MonitorText& text, qint64 width) {
    clear();
    width_ = width;
    extend(text);
}

void LineWrapIndex::extend(const MonitorText& text) {
    const qint64 end = text.size();
    qint64 offset = wrappedSize_;
    qint64 width = lastLineWidth_;
    for (QByteArrayView piece = text.piece(offset, end); !piece.isEmpty();
         piece = text.piece(offset, end)) {
        for (const char byte : piece) {
            const int advance = advances_[std::uint8_t(byte)];
            if (width + advance > width_ && width > 0) {
                lineStarts_.push_back(offset);
                width = 0;
            }
            width += advance;
            ++offset;
        }
    }
    wrappedSize_ = end;
    lastLineWidth_ = width;
}

void LineWrapIndex::clear() {
    lineStarts_.clear();
    lineStarts_.push_back(0);
    wrappedSize_ = 0;
    lastLineWidth_ = 0;
}

qint64 LineWrapIndex::lineEnd(qint64 line) const {
    return line + 1 < lineCount() ? lineStart(line + 1) : wrappedSize_;
}

qint64 LineWrapIndex::lineOf(qint64 offset) const {
    const qint64 after =
        lineStarts_.partitionPoint([offset](qint64 start) { return start <= offset; });
    return std::max<qint64>(0, after - 1);
}

}  // namespace kalvor
