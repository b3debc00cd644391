#pragma once

#include "monitor/TrafficLog.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QtGlobal>
#include <cstdint>
#include <vector>

namespace kalvor {

// The monitor's own bytes in the log, read as one text: what the plain pane shows and a bytes
// journal holds. The program's own exchanges lie between them in the log and are left out.
// The monitor's runs lie together in long stretches, so the text keeps a place for each stretch,
// not for each byte.
class MonitorText {
public:
    // A run of the text: where it starts and ends in the text, and which way its bytes went.
    struct Run {
        qint64 start = 0;
        qint64 end = 0;
        TrafficLog::Direction direction = TrafficLog::Direction::Received;
    };

    // Reads `log`, which must outlive the text; update() takes in what it holds.
    explicit MonitorText(const TrafficLog& log) : log_(&log) {}

    const TrafficLog& log() const { return *log_; }
    qint64 size() const { return size_; }
    bool isEmpty() const { return size_ == 0; }
    std::uint8_t byteAt(qint64 offset) const { return log_->byteAt(logOffset(offset)); }
    // The bytes from `from` on that lie together in memory, up to `to` at most.
    QByteArrayView piece(qint64 from, qint64 to) const;
    QByteArray bytes(qint64 from, qint64 to) const;
    // The pane's characters for the bytes from `from` to `to`, one for each byte.
    QString text(qint64 from, qint64 to) const;
    // The run that holds the byte at `offset`; an empty run outside the text.
    Run runAt(qint64 offset) const;

    // Takes in the runs the log gained; true when the text grew.
    bool update();
    // Forgets the text, e.g. before the log is emptied or swapped; update() reads it afresh.
    void clear();

private:
    // Monitor runs that follow each other in the log.
    struct Stretch {
        qint64 textStart;
        qint64 logStart;
    };

    // The stretch that holds `offset` of the text.
    const Stretch& stretchAt(qint64 offset) const;
    qint64 stretchEnd(const Stretch& stretch) const;
    qint64 logOffset(qint64 offset) const;

    const TrafficLog* log_;
    std::vector<Stretch> stretches_;
    qint64 size_ = 0;
    qint64 seenRuns_ = 0;
};

}  // namespace kalvor
