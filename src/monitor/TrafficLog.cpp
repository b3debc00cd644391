/*
 * Keeps the log in two SpillableBlocks: bytes_ holds every byte, and runs_ holds one Run per
 * append with its start offset. Because run starts ascend, the run holding a byte is found by
 * binary search.
 */
#include "monitor/TrafficLog.h"

#include "monitor/PieceReading.h"

#include <algorithm>
#include <utility>

namespace kalvor {

std::shared_ptr<const TrafficLog> TrafficLog::snapshot() const {
    // The copy constructor is private, so this is the only way to copy a log, and the copy shares
    // the blocks instead of duplicating them.
    return std::shared_ptr<const TrafficLog>(new TrafficLog(*this));
}

QByteArrayView TrafficLog::piece(qint64 from, qint64 to) const {
    const std::span<const std::uint8_t> part = bytes_.piece(from, to);
    return {part.data(), qsizetype(part.size())};
}

QByteArray TrafficLog::bytes(qint64 from, qint64 to) const {
    return bytesInPieces(*this, from, to);
}

QString TrafficLog::text(qint64 from, qint64 to) const {
    return textInPieces(*this, from, to);
}

qint64 TrafficLog::runEnd(qint64 index) const {
    return index + 1 < runCount() ? run(index + 1).start : size();
}

qint64 TrafficLog::runAt(qint64 offset) const {
    if (offset < 0 || offset >= size()) {
        return -1;
    }
    // The first run that starts after `offset`: the one before it holds the byte.
    return runs_.partitionPoint([offset](const Run& run) { return run.start <= offset; }) - 1;
}

void TrafficLog::append(QByteArrayView bytes, Direction direction, qint64 timeMs, Origin origin) {
    // Skipping empty input keeps every run at least one byte long, so run starts strictly ascend
    // and runAt() finds a single run.
    if (bytes.isEmpty()) {
        return;
    }
    // The run's start is the size before its bytes are added.
    const Run run{size(), timeMs, direction, origin};
    runs_.append({&run, 1});
    bytes_.append({reinterpret_cast<const std::uint8_t*>(bytes.data()), std::size_t(bytes.size())});
}

void TrafficLog::clear() {
    bytes_.clear();
    runs_.clear();
}

void TrafficLog::waitUntilWritten() {
    // Waiting first means every write posted so far has finished, so each takeWritten() picks them
    // all up.
    TrafficMemory::waitForWriter();
    bytes_.takeWritten();
    runs_.takeWritten();
}

void TrafficLog::swap(TrafficLog& other) noexcept {
    std::swap(bytes_, other.bytes_);
    std::swap(runs_, other.runs_);
}

}  // namespace kalvor
