#include "monitor/SensorPacketRecogniser.h"

#include "protocol/WireBytes.h"

namespace kalvor {

namespace {

// 0x80 and above, the preamble's 0xFF among them, never start a capture.
constexpr std::uint8_t FirstCaptureByte = 0x41;
constexpr std::uint8_t LastCaptureByte = 0x7F;
// The count includes the repeated index: i x, or i and seven data bytes.
constexpr int ShortPacketCount = 2;
constexpr int LongPacketCount = 8;

}  // namespace

void SensorPacketRecogniser::reset() {
    capturing_ = false;
    capturedIndex_ = 0;
    count_ = 0;
}

std::optional<std::uint8_t> SensorPacketRecogniser::feed(std::uint8_t byte) {
    if (!capturing_) {
        if (byte >= FirstCaptureByte && byte <= LastCaptureByte) {
            capturing_ = true;
            capturedIndex_ = byte;
            count_ = 0;
        }
        return std::nullopt;
    }
    if (byte != FrameEnd) {
        ++count_;
        return std::nullopt;
    }
    // A '?' at any other count is taken as data: the capture goes on with the count unchanged.
    if (count_ != ShortPacketCount && count_ != LongPacketCount) {
        return std::nullopt;
    }
    const std::uint8_t index = capturedIndex_;
    reset();
    return index;
}

}  // namespace kalvor
