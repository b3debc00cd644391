#pragma once

#include <QByteArray>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

// A broken property stops the fuzzer like a crash does, so that libFuzzer keeps the input.
#define FUZZ_CHECK(condition)                                                                  \
    do {                                                                                       \
        if (!(condition)) {                                                                    \
            std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition); \
            std::abort();                                                                      \
        }                                                                                      \
    } while (false)

namespace fuzz {

// The fuzzer's input taken from the front, a byte or a run at a time; past the end it gives
// zeros and empty runs, so that every input means something.
class InputBytes {
public:
    InputBytes(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

    bool atEnd() const { return position_ == size_; }
    std::size_t remaining() const { return size_ - position_; }

    std::uint8_t byte() { return atEnd() ? 0 : data_[position_++]; }

    QByteArray bytes(std::size_t count) {
        if (count > remaining()) {
            count = remaining();
        }
        QByteArray run(reinterpret_cast<const char*>(data_ + position_), qsizetype(count));
        position_ += count;
        return run;
    }

    QByteArray rest() { return bytes(remaining()); }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t position_ = 0;
};

}  // namespace fuzz
