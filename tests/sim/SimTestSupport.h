#pragma once

#include "Terminal.h"
#include "Timing.h"

#include <QByteArray>
#include <cstdint>

namespace simtest {

inline QByteArray withCheckByte(QByteArray bytes) {
    std::uint8_t x = 0;
    for (char c : bytes) {
        x ^= std::uint8_t(c);
    }
    bytes.append(char(x));
    return bytes;
}

// A command frame as the program sends it: preamble, the index twice, the text (up to the '?'
// and whatever follows it), the check byte.
inline QByteArray commandFrame(char index, const QByteArray& text) {
    return withCheckByte(QByteArray(4, '\xFF') + index + index + text);
}

// A data reply as a terminal sends it, with its check byte.
inline QByteArray dataReply(char index, const QByteArray& digits) {
    return withCheckByte(index + QByteArray(":") + digits + '?');
}

}  // namespace simtest
