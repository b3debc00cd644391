#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <cstdint>

namespace kalvor {

// Bytes in hex, on the line and on screen alike: two upper-case digits each.
void appendHexPair(QString& text, std::uint8_t byte);
void appendHexPair(QByteArray& text, std::uint8_t byte);
QString hexPair(std::uint8_t byte);
// The bytes' pairs with a space between each two.
QString spacedHexPairs(QByteArrayView bytes);

}  // namespace kalvor
