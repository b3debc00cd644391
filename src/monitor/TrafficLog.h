#pragma once

#include "monitor/SpillableBlocks.h"

#include <QByteArrayView>
#include <QString>
#include <QtGlobal>
#include <cstdint>
#include <memory>

namespace kalvor {

// Everything the monitor pane shows since it was last emptied: the bytes themselves, one byte
// each, and the runs they came in (a tick's bytes, an echo), which way each went and when.
// Appending never moves what is held, so it costs the same at a kilobyte or at gigabytes; what
// is older than TrafficMemory's limit allows is read from the cache folder. What a read gives
// stays valid until the log changes.
class TrafficLog {
public:
    enum class Direction : std::uint8_t { Received, Sent };
    // Whose bytes a run holds: what the monitor read and sent, or the frames of the program's
    // own operations and their answers.
    enum class Origin : std::uint8_t { Monitor, Program };
    struct Run {
        qint64 start;   // the offset of its first byte
        qint64 timeMs;  // when it was shown, in ms since the epoch
        Direction direction;
        Origin origin;
    };

    TrafficLog() = default;
    TrafficLog& operator=(const TrafficLog&) = delete;

    // The log as it is now, to be read on another thread while this one goes on growing or is
    // emptied. It shares the pieces held rather than copying them, so taking it costs about
    // a pointer for every 64 KiB.
    std::shared_ptr<const TrafficLog> snapshot() const;

    qint64 size() const { return bytes_.size(); }
    bool isEmpty() const { return size() == 0; }
    std::uint8_t byteAt(qint64 offset) const { return bytes_[offset]; }
    // The bytes from `from` on that lie together in memory, up to `to` at most: walking a range
    // piece by piece spares a lookup for every byte.
    QByteArrayView piece(qint64 from, qint64 to) const;
    QByteArray bytes(qint64 from, qint64 to) const;
    // The pane's characters for the bytes from `from` to `to`, one for each byte.
    QString text(qint64 from, qint64 to) const;

    qint64 runCount() const { return runs_.size(); }
    const Run& run(qint64 index) const { return runs_[index]; }
    // Where run `index` ends: where the next one starts, or the end of the log.
    qint64 runEnd(qint64 index) const;
    // The run that holds the byte at `offset`; -1 outside the log.
    qint64 runAt(qint64 offset) const;

    // An empty `bytes` adds no run.
    void append(QByteArrayView bytes, Direction direction, qint64 timeMs,
                Origin origin = Origin::Monitor);
    void clear();
    // Trades what is held with `other`, copying nothing.
    void swap(TrafficLog& other) noexcept;

    // Waits until the writer has put on the disk what it was given, and reads it from there.
    // For tests and benches.
    void waitUntilWritten();

private:
    TrafficLog(const TrafficLog&) = default;

    SpillableBlocks<std::uint8_t, 16> bytes_;
    SpillableBlocks<Run, 12> runs_;
};

}  // namespace kalvor
