#pragma once

#include <QByteArrayView>
#include <cstdint>

namespace kalvor {

// The check byte that closes a frame: the XOR of the bytes it covers.
std::uint8_t checkByte(QByteArrayView bytes);

}  // namespace kalvor
