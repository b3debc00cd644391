/*
 * XORs every byte into one check byte; an empty view gives 0.
 */
#include "protocol/CheckByte.h"

namespace kalvor {

std::uint8_t checkByte(QByteArrayView bytes) {
    std::uint8_t check = 0;
    for (char byte : bytes) {
        check ^= std::uint8_t(byte);
    }
    return check;
}

}  // namespace kalvor
