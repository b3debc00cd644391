#include "monitor/TrafficLog.h"

#include "monitor/PaneText.h"

#include <algorithm>
#include <cstring>

namespace kalvor {

QByteArrayView TrafficLog::piece(qint64 from, qint64 to) const {
    to = std::min(to, size_);
    if (from < 0 || from >= to) {
        return {};
    }
    const qint64 inChunk = from & (ChunkSize - 1);
    const qint64 length = std::min(to - from, ChunkSize - inChunk);
    return {chunks_[std::size_t(from >> ChunkShift)].get() + inChunk, length};
}

QByteArray TrafficLog::bytes(qint64 from, qint64 to) const {
    QByteArray result;
    result.reserve(std::max<qint64>(0, std::min(to, size_) - from));
    for (QByteArrayView part = piece(from, to); !part.isEmpty(); part = piece(from, to)) {
        result.append(part);
        from += part.size();
    }
    return result;
}

QString TrafficLog::text(qint64 from, qint64 to) const {
    QString result;
    result.reserve(std::max<qint64>(0, std::min(to, size_) - from));
    for (QByteArrayView part = piece(from, to); !part.isEmpty(); part = piece(from, to)) {
        result.append(paneText(part));
        from += part.size();
    }
    return result;
}

qint64 TrafficLog::runEnd(qint64 index) const {
    return index + 1 < runCount() ? run(index + 1).start : size_;
}

qint64 TrafficLog::runAt(qint64 offset) const {
    if (offset < 0 || offset >= size_) {
        return -1;
    }
    const auto after = std::upper_bound(runs_.begin(), runs_.end(), offset,
                                        [](qint64 at, const Run& run) { return at < run.start; });
    return qint64(after - runs_.begin()) - 1;
}

void TrafficLog::append(QByteArrayView bytes, Direction direction, qint64 timeMs) {
    if (bytes.isEmpty()) {
        return;
    }
    runs_.push_back(Run{size_, timeMs, direction});
    const char* data = bytes.data();
    qint64 left = bytes.size();
    while (left > 0) {
        const qint64 inChunk = size_ & (ChunkSize - 1);
        if (inChunk == 0 && std::size_t(size_ >> ChunkShift) == chunks_.size()) {
            // Left uninitialised: a chunk's pages cost memory only once bytes are written there.
            chunks_.push_back(std::make_unique_for_overwrite<std::uint8_t[]>(ChunkSize));
        }
        const qint64 length = std::min(left, ChunkSize - inChunk);
        std::memcpy(chunks_.back().get() + inChunk, data, std::size_t(length));
        data += length;
        left -= length;
        size_ += length;
    }
}

void TrafficLog::clear() {
    chunks_.clear();
    chunks_.shrink_to_fit();
    runs_.clear();
    runs_.shrink_to_fit();
    size_ = 0;
}

}  // namespace kalvor
