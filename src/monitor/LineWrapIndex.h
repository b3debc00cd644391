#pragma once

#include "monitor/MonitorText.h"
#include "monitor/SpillableBlocks.h"

#include <QtGlobal>
#include <array>
#include <cstdint>

namespace kalvor {

// Where each line of the monitor's text starts when it wraps at a width: a line ends before
// the character that would reach past the width, and holds one character at least. Only the
// bytes appended since are wrapped when the text grows, so keeping the index costs the same at a
// kilobyte or at fifty megabytes; the line starts go to the cache folder with the traffic.
class LineWrapIndex {
public:
    // How wide each byte's character is, in the unit the width is given in.
    using Advances = std::array<int, 256>;

    LineWrapIndex() { lineStarts_.push_back(0); }

    // The widths change how everything wraps: wrap() again afterwards.
    void setAdvances(const Advances& advances) { advances_ = advances; }
    int advance(std::uint8_t byte) const { return advances_[byte]; }

    // Wraps the whole text at `width`.
    void wrap(const MonitorText& text, qint64 width);
    // Wraps what the text gained since it was last wrapped.
    void extend(const MonitorText& text);
    // As for an empty text, giving back the memory of the lines.
    void clear();

    qint64 width() const { return width_; }
    // There is always one line at least.
    qint64 lineCount() const { return lineStarts_.size(); }
    qint64 lineStart(qint64 line) const { return lineStarts_[line]; }
    qint64 lineEnd(qint64 line) const;
    // The line that holds `offset`; where a line wraps, the offset starts the next one.
    qint64 lineOf(qint64 offset) const;
    // How wide the last line is so far.
    qint64 lastLineWidth() const { return lastLineWidth_; }

private:
    Advances advances_{};
    SpillableBlocks<qint64, 13> lineStarts_;
    qint64 wrappedSize_ = 0;
    qint64 lastLineWidth_ = 0;
    qint64 width_ = -1;
};

}  // namespace kalvor
