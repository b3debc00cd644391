#pragma once

#include <cstdint>
#include <optional>

namespace kalvor {

// Spots the packets that terminals send on their own (FF FF FF FF i i x '?' and the form with
// seven data bytes) in the received byte stream, so that the monitor can acknowledge them.
// A capture ends with a pause on the line: the monitor calls reset() then.
class SensorPacketRecogniser {
public:
    void reset();

    // Takes one received byte; the terminal index to acknowledge when this byte ends a packet.
    std::optional<std::uint8_t> feed(std::uint8_t byte);

private:
    bool capturing_ = false;
    std::uint8_t capturedIndex_ = 0;
    int count_ = 0;  // bytes other than '?' since the captured one
};

}  // namespace kalvor
