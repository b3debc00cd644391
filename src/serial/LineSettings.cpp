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

}  // namespace kalvor
