#include "monitor/TrafficLog.h"

#include "monitor/TrafficCharacters.h"

#include <algorithm>
#include <utility>

namespace kalvor {

template <class T, int Shift>
std::span<const T> TrafficLog::Blocks<T, Shift>::piece(qint64 from, qint64 to) const {
    to = std::min(to, size_);
    if (from < 0 || from >= to) {
        return {};
    }
    const qint64 inBlock = from & (BlockSize - 1);
    const qint64 length = std::min(to - from, BlockSize - inBlock);
    return {blocks_[std::size_t(from >> Shift)].get() + inBlock, std::size_t(length)};
}

template <class T, int Shift>
void TrafficLog::Blocks<T, Shift>::append(std::span<const T> items) {
    while (!items.empty()) {
        const qint64 inBlock = size_ & (BlockSize - 1);
        if (inBlock == 0 && std::size_t(size_ >> Shift) == blocks_.size()) {
            // Left uninitialised: a block's pages cost memory only once items are written there.
            blocks_.push_back(std::shared_ptr<T[]>(new T[BlockSize]));
        }
        const std::size_t length = std::size_t(std::min(qint64(items.size()), BlockSize - inBlock));
        std::copy_n(items.begin(), length, blocks_.back().get() + inBlock);
        items = items.subspan(length);
        size_ += qint64(length);
    }
}

template <class T, int Shift>
void TrafficLog::Blocks<T, Shift>::clear() {
    blocks_.clear();
    blocks_.shrink_to_fit();
    size_ = 0;
}

std::shared_ptr<const TrafficLog> TrafficLog::snapshot() const {
    return std::shared_ptr<const TrafficLog>(new TrafficLog(*this));
}

QByteArrayView TrafficLog::piece(qint64 from, qint64 to) const {
    const std::span<const std::uint8_t> part = bytes_.piece(from, to);
    return {part.data(), qsizetype(part.size())};
}

QByteArray TrafficLog::bytes(qint64 from, qint64 to) const {
    QByteArray result;
    result.reserve(std::max<qint64>(0, std::min(to, size()) - from));
    for (QByteArrayView part = piece(from, to); !part.isEmpty(); part = piece(from, to)) {
        result.append(part);
        from += part.size();
    }
    return result;
}

QString TrafficLog::text(qint64 from, qint64 to) const {
    QString result;
    result.reserve(std::max<qint64>(0, std::min(to, size()) - from));
    for (QByteArrayView part = piece(from, to); !part.isEmpty(); part = piece(from, to)) {
        result.append(trafficText(part));
        from += part.size();
    }
    return result;
}

qint64 TrafficLog::runEnd(qint64 index) const {
    return index + 1 < runCount() ? run(index + 1).start : size();
}

qint64 TrafficLog::runAt(qint64 offset) const {
    if (offset < 0 || offset >= size()) {
        return -1;
    }
    // The first run that starts after `offset`: the one before it holds the byte.
    qint64 low = 0;
    qint64 high = runCount();
    while (low < high) {
        const qint64 middle = low + (high - low) / 2;
        if (run(middle).start <= offset) {
            low = middle + 1;
        } else {
            high = middle;
        }
    }
    return low - 1;
}

void TrafficLog::append(QByteArrayView bytes, Direction direction, qint64 timeMs, Origin origin) {
    if (bytes.isEmpty()) {
        return;
    }
    const Run run{size(), timeMs, direction, origin};
    runs_.append({&run, 1});
    bytes_.append({reinterpret_cast<const std::uint8_t*>(bytes.data()), std::size_t(bytes.size())});
}

void TrafficLog::clear() {
    bytes_.clear();
    runs_.clear();
}

void TrafficLog::swap(TrafficLog& other) noexcept {
    std::swap(bytes_, other.bytes_);
    std::swap(runs_, other.runs_);
}

}  // namespace kalvor
