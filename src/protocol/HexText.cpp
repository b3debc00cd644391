/*
 * Turns each byte into two upper-case hex digits, high nibble first, appended to Qt text or byte
 * arrays; hexPair and spacedHexPairs build on the QString appender.
 */
#include "protocol/HexText.h"

namespace kalvor {

namespace {
constexpr char Digits[] = "0123456789ABCDEF";
}  // namespace

void appendHexPair(QString& text, std::uint8_t byte) {
    text += QLatin1Char(Digits[byte >> 4]);
    text += QLatin1Char(Digits[byte & 0xF]);
}

void appendHexPair(QByteArray& text, std::uint8_t byte) {
    text += Digits[byte >> 4];
    text += Digits[byte & 0xF];
}

QString hexPair(std::uint8_t byte) {
    QString text;
    appendHexPair(text, byte);
    return text;
}

QString spacedHexPairs(QByteArrayView bytes) {
    QString text;
    text.reserve(bytes.size() * 3);
    for (char byte : bytes) {
        // The space goes before every pair but the first, so bytes 0x0A 0xFF give "0A FF" with no
        // trailing space.
        if (!text.isEmpty()) {
            text += u' ';
        }
        appendHexPair(text, std::uint8_t(byte));
    }
    return text;
}

}  // namespace kalvor
