#pragma once

#include "monitor/TrafficMemory.h"

#include <QtGlobal>
#include <algorithm>
#include <atomic>
#include <deque>
#include <memory>
#include <span>
#include <utility>
#include <vector>

namespace kalvor {

// Items in blocks of 2^Shift that never change once written, for what grows with the traffic.
// While TrafficMemory's limit is exceeded, full blocks go to a file of their own in the cache
// folder, oldest first, and are read from there once written; until then they stay in memory,
// so nothing is lost when the disk fails. A copy shares the blocks: it reads only the items it
// counts, and the original writes only after those. What a read gives stays valid until the
// next change of this object (the block may move to the disk meanwhile).
template <class T, int Shift>
class SpillableBlocks {
public:
    SpillableBlocks() = default;
    SpillableBlocks(const SpillableBlocks& other);
    SpillableBlocks& operator=(const SpillableBlocks&) = delete;
    SpillableBlocks(SpillableBlocks&&) noexcept = default;
    SpillableBlocks& operator=(SpillableBlocks&&) noexcept = default;
    ~SpillableBlocks() = default;

    qint64 size() const { return size_; }
    bool empty() const { return size_ == 0; }
    const T& operator[](qint64 index) const {
        return blocks_[std::size_t(index >> Shift)].items[index & (BlockSize - 1)];
    }
    const T& back() const { return (*this)[size_ - 1]; }
    // The items from `from` on that lie together, up to `to` at most.
    std::span<const T> piece(qint64 from, qint64 to) const;
    // The first index whose item is not `before`, the items being ordered that way.
    template <class Before>
    qint64 partitionPoint(Before before) const;

    void append(std::span<const T> items);
    void push_back(const T& item) { append({&item, 1}); }
    // Drops the items from `size` on.
    void truncate(qint64 size);
    // Gives back the memory and the file.
    void clear();
    // Reads from the disk what the writer has put there, letting its memory go.
    void takeWritten();

private:
    static constexpr qint64 BlockSize = qint64(1) << Shift;
    static constexpr qint64 BlockBytes = BlockSize * qint64(sizeof(T));

    struct Write {
        explicit Write(std::shared_ptr<const T[]> block) : memory(std::move(block)) {}
        TrafficMemory::Leaving leaving{BlockBytes};
        std::shared_ptr<const T[]> memory;
        std::shared_ptr<const T[]> written;  // null if the writing failed
        std::atomic<bool> done{false};
    };
    struct Block {
        std::shared_ptr<const T[]> items;
        std::shared_ptr<Write> write;  // while the writer has it
        bool onDisk = false;
    };

    // Hands full blocks to the writer, oldest first, while over the limit.
    void spill();
    void handToWriter(qint64 block);
    // Where items go next, in memory of our own.
    T* writableTail();

    std::vector<Block> blocks_;
    qint64 size_ = 0;
    T* tail_ = nullptr;     // the last block, when only this object holds it
    qint64 firstKept_ = 0;  // the blocks before it are on disk or on their way
    std::deque<std::pair<qint64, std::shared_ptr<Write>>> writes_;
    std::shared_ptr<TrafficMemory::File> file_;
};

template <class T, int Shift>
SpillableBlocks<T, Shift>::SpillableBlocks(const SpillableBlocks& other) : size_(other.size_) {
    blocks_.reserve(other.blocks_.size());
    for (const Block& block : other.blocks_) {
        blocks_.push_back({block.items, nullptr, block.onDisk});
    }
    firstKept_ = qint64(blocks_.size());
}

template <class T, int Shift>
std::span<const T> SpillableBlocks<T, Shift>::piece(qint64 from, qint64 to) const {
    to = std::min(to, size_);
    if (from < 0 || from >= to) {
        return {};
    }
    const qint64 inBlock = from & (BlockSize - 1);
    const qint64 length = std::min(to - from, BlockSize - inBlock);
    return {blocks_[std::size_t(from >> Shift)].items.get() + inBlock, std::size_t(length)};
}

template <class T, int Shift>
template <class Before>
qint64 SpillableBlocks<T, Shift>::partitionPoint(Before before) const {
    qint64 low = 0;
    qint64 high = size_;
    while (low < high) {
        const qint64 middle = low + (high - low) / 2;
        if (before((*this)[middle])) {
            low = middle + 1;
        } else {
            high = middle;
        }
    }
    return low;
}

template <class T, int Shift>
void SpillableBlocks<T, Shift>::append(std::span<const T> items) {
    takeWritten();
    while (!items.empty()) {
        const qint64 inBlock = size_ & (BlockSize - 1);
        T* tail = nullptr;
        if (inBlock == 0) {
            std::shared_ptr<T[]> block = TrafficMemory::allocate<T>(BlockSize);
            tail = tail_ = block.get();
            blocks_.push_back({std::move(block), nullptr, false});
            spill();
        } else {
            tail = writableTail();
        }
        const std::size_t length = std::size_t(std::min(qint64(items.size()), BlockSize - inBlock));
        std::copy_n(items.begin(), length, tail + inBlock);
        items = items.subspan(length);
        size_ += qint64(length);
    }
}

template <class T, int Shift>
T* SpillableBlocks<T, Shift>::writableTail() {
    Block& last = blocks_.back();
    if (tail_ != nullptr && last.items.get() == tail_ && last.write == nullptr &&
        last.items.use_count() == 1) {
        return tail_;
    }
    // Shared with a copy, on the disk or on its way there: the items go on in a block of our own.
    std::shared_ptr<T[]> block = TrafficMemory::allocate<T>(BlockSize);
    std::copy_n(last.items.get(), size_ & (BlockSize - 1), block.get());
    tail_ = block.get();
    last = {std::move(block), nullptr, false};
    firstKept_ = std::min(firstKept_, qint64(blocks_.size()) - 1);
    return tail_;
}

template <class T, int Shift>
void SpillableBlocks<T, Shift>::truncate(qint64 size) {
    if (size >= size_) {
        return;
    }
    size_ = std::max<qint64>(0, size);
    blocks_.resize(std::size_t((size_ + BlockSize - 1) >> Shift));
    if (blocks_.empty() || blocks_.back().items.get() != tail_) {
        tail_ = nullptr;
    }
    firstKept_ = std::min(firstKept_, qint64(blocks_.size()));
}

template <class T, int Shift>
void SpillableBlocks<T, Shift>::clear() {
    blocks_.clear();
    blocks_.shrink_to_fit();
    size_ = 0;
    tail_ = nullptr;
    firstKept_ = 0;
    writes_.clear();
    file_.reset();
}

template <class T, int Shift>
void SpillableBlocks<T, Shift>::takeWritten() {
    while (!writes_.empty() && writes_.front().second->done.load(std::memory_order_acquire)) {
        const auto [index, write] = std::move(writes_.front());
        writes_.pop_front();
        // The block may have been dropped or written to again meanwhile.
        if (index >= qint64(blocks_.size()) || blocks_[std::size_t(index)].write != write) {
            continue;
        }
        Block& block = blocks_[std::size_t(index)];
        block.write.reset();
        if (write->written != nullptr) {
            block.items = write->written;
            block.onDisk = true;
        } else {
            firstKept_ = std::min(firstKept_, index);
        }
    }
}

template <class T, int Shift>
void SpillableBlocks<T, Shift>::spill() {
    // After a failure, one block at a time tries the disk again, so that a full disk costs
    // no more than a try for each new block.
    const bool failing = TrafficMemory::failing();
    const qint64 full = qint64(blocks_.size()) - 1;
    for (; firstKept_ < full && TrafficMemory::overLimit(); ++firstKept_) {
        const Block& block = blocks_[std::size_t(firstKept_)];
        if (block.onDisk || block.write != nullptr) {
            continue;
        }
        handToWriter(firstKept_);
        if (failing) {
            ++firstKept_;
            return;
        }
    }
}

template <class T, int Shift>
void SpillableBlocks<T, Shift>::handToWriter(qint64 index) {
    if (file_ == nullptr) {
        file_ = TrafficMemory::newFile();
    }
    Block& block = blocks_[std::size_t(index)];
    if (block.items.get() == tail_) {
        tail_ = nullptr;
    }
    block.write = std::make_shared<Write>(block.items);
    writes_.emplace_back(index, block.write);
    TrafficMemory::post([file = file_, write = block.write] {
        const uchar* map = file->writeAndMap(write->memory.get(), BlockBytes);
        if (map != nullptr) {
            // The mapping lasts as long as the file, which lasts as long as its blocks are read.
            write->written =
                std::shared_ptr<const T[]>(reinterpret_cast<const T*>(map), [file](const T*) {});
        }
        write->memory.reset();
        write->done.store(true, std::memory_order_release);
    });
}

}  // namespace kalvor
