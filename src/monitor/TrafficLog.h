#pragma once

#include <QByteArrayView>
#include <QString>
#include <QtGlobal>
#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

namespace kalvor {

// Everything the monitor pane shows since it was last emptied: the bytes themselves, one byte
// each, and the runs they came in (a tick's bytes, an echo), which way each went and when.
// Appending never moves what is held, so it costs the same at a kilobyte or at gigabytes.
class TrafficLog {
public:
    enum class Direction : std::uint8_t { Received, Sent };
    struct Run {
        qint64 start;   // the offset of its first byte
        qint64 timeMs;  // when it was shown, in ms since the epoch
        Direction direction;
    };

    TrafficLog() = default;
    TrafficLog(const TrafficLog&) = delete;
    TrafficLog& operator=(const TrafficLog&) = delete;

    qint64 size() const { return size_; }
    bool isEmpty() const { return size_ == 0; }
    std::uint8_t byteAt(qint64 offset) const {
        return chunks_[std::size_t(offset >> ChunkShift)][offset & (ChunkSize - 1)];
    }
    // The bytes from `from` on that lie together in memory, up to `to` at most: walking a range
    // piece by piece spares a lookup for every byte.
    QByteArrayView piece(qint64 from, qint64 to) const;
    QByteArray bytes(qint64 from, qint64 to) const;
    // The pane's characters for the bytes from `from` to `to`, one for each byte.
    QString text(qint64 from, qint64 to) const;

    qint64 runCount() const { return qint64(runs_.size()); }
    const Run& run(qint64 index) const { return runs_[std::size_t(index)]; }
    // Where run `index` ends: where the next one starts, or the end of the log.
    qint64 runEnd(qint64 index) const;
    // The run that holds the byte at `offset`; -1 outside the log.
    qint64 runAt(qint64 offset) const;

    // An empty `bytes` adds no run.
    void append(QByteArrayView bytes, Direction direction, qint64 timeMs);
    void clear();

private:
    static constexpr int ChunkShift = 16;
    static constexpr qint64 ChunkSize = qint64(1) << ChunkShift;

    std::vector<std::unique_ptr<std::uint8_t[]>> chunks_;
    std::deque<Run> runs_;
    qint64 size_ = 0;
};

}  // namespace kalvor
