/*
 * Maps offsets of the monitor's text onto the log through stretches. update() adds a stretch
 * whenever a Monitor run does not continue the previous one in the log. Every reader finds its
 * stretch and shifts the offset by logStart minus textStart. seenRuns_ stops update() from reading
 * runs twice, and clear() resets it so the next update() rebuilds from run 0.
 */
#include "monitor/MonitorText.h"

#include "monitor/PieceReading.h"

#include <algorithm>

namespace kalvor {

const MonitorText::Stretch& MonitorText::stretchAt(qint64 offset) const {
    // Nearly always one stretch, or the last one.
    if (offset >= stretches_.back().textStart) {
        return stretches_.back();
    }
    // upper_bound finds the first stretch starting after the offset, and the stretch just before
    // it holds the offset.
    const auto after =
        std::upper_bound(stretches_.begin(), stretches_.end(), offset,
                         [](qint64 at, const Stretch& stretch) { return at < stretch.textStart; });
    return *(after - 1);
}

qint64 MonitorText::stretchEnd(const Stretch& stretch) const {
    const std::size_t index = std::size_t(&stretch - stretches_.data());
    return index + 1 < stretches_.size() ? stretches_[index + 1].textStart : size_;
}

qint64 MonitorText::logOffset(qint64 offset) const {
    const Stretch& stretch = stretchAt(offset);
    return stretch.logStart + (offset - stretch.textStart);
}

QByteArrayView MonitorText::piece(qint64 from, qint64 to) const {
    to = std::min(to, size_);
    if (from < 0 || from >= to) {
        return {};
    }
    const Stretch& stretch = stretchAt(from);
    const qint64 logFrom = stretch.logStart + (from - stretch.textStart);
    // The piece stops at the stretch's end, because the next stretch lies elsewhere in the log.
    // Callers loop to get the rest.
    const qint64 logTo = stretch.logStart + (std::min(to, stretchEnd(stretch)) - stretch.textStart);
    return log_->piece(logFrom, logTo);
}

QByteArray MonitorText::bytes(qint64 from, qint64 to) const {
    return bytesInPieces(*this, from, to);
}

QString MonitorText::text(qint64 from, qint64 to) const {
    return textInPieces(*this, from, to);
}

MonitorText::Run MonitorText::runAt(qint64 offset) const {
    if (offset < 0 || offset >= size_) {
        return {offset, offset};
    }
    const Stretch& stretch = stretchAt(offset);
    const qint64 run = log_->runAt(stretch.logStart + (offset - stretch.textStart));
    const TrafficLog::Run& at = log_->run(run);
    // A stretch holds whole runs.
    return {stretch.textStart + (at.start - stretch.logStart),
            stretch.textStart + (log_->runEnd(run) - stretch.logStart), at.direction};
}

bool MonitorText::update() {
    const qint64 oldSize = size_;
    for (; seenRuns_ < log_->runCount(); ++seenRuns_) {
        const TrafficLog::Run& run = log_->run(seenRuns_);
        if (run.origin != TrafficLog::Origin::Monitor) {
            continue;
        }
        // Example: the last stretch has textStart 100 and logStart 500, and size_ is 130, so it
        // ends at log 530. A run starting at 530 extends it, while one at 540, after a program
        // run, opens stretch {130, 540}.
        const bool follows =
            !stretches_.empty() &&
            stretches_.back().logStart + (size_ - stretches_.back().textStart) == run.start;
        if (!follows) {
            stretches_.push_back({size_, run.start});
        }
        size_ += log_->runEnd(seenRuns_) - run.start;
    }
    return size_ != oldSize;
}

void MonitorText::clear() {
    stretches_.clear();
    stretches_.shrink_to_fit();
    size_ = 0;
    seenRuns_ = 0;
}

}  // namespace kalvor
