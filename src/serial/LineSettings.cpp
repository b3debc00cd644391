#include "serial/LineSettings.h"

namespace kalvor {

std::uint32_t LineSettings::flagWord() const {
    return (fBinary & 1u) | (fParity & 1u) << 1 | (fOutxCtsFlow & 1u) << 2 |
           (fOutxDsrFlow & 1u) << 3 | (fDtrControl & 3u) << 4 | (fDsrSensitivity & 1u) << 6 |
           (fTXContinueOnXoff & 1u) << 7 | (fOutX & 1u) << 8 | (fInX & 1u) << 9 |
           (fErrorChar & 1u) << 10 | (fNull & 1u) << 11 | (fRtsControl & 3u) << 12 |
           (fAbortOnError & 1u) << 14 | (fDummy2 & 0x1FFFFu) << 15;
}

LineSettings::FlowControl LineSettings::flowControl() const {
    if (fOutxCtsFlow != 0 || fRtsControl == RtsHandshake) {
        return FlowControl::Hardware;
    }
    if (fOutX != 0 || fInX != 0) {
        return FlowControl::Software;
    }
    return FlowControl::None;
}

std::int64_t LineSettings::wireTimeUs(std::int64_t size) const {
    // A start bit, eight data bits and a stop bit.
    constexpr std::int64_t BitsPerByte = 10;
    if (BaudRate == 0) {
        return 0;
    }
    // Rounded up: a wait that starts from it never starts before the bytes are out.
    const std::int64_t baud = BaudRate;
    return (size * BitsPerByte * 1'000'000 + baud - 1) / baud;
}

}  // namespace kalvor
