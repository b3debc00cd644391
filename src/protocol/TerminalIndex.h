#pragma once

#include <QString>

namespace kalvor {

// A terminal's address on the line. A terminal without an index of its own answers to 'G', and
// no index is lower.
inline constexpr int DefaultIndex = 0x47;
inline constexpr int LowestIndex = DefaultIndex;
inline constexpr int HighestIndex = 0xFE;
// The last index the lists offer: 'z'.
inline constexpr int HighestListedIndex = 0x7A;

// The indices a frame may be addressed to; the lists offer 'G'..'z', typing reaches 0xFE.
constexpr bool isTerminalIndex(int index) {
    return index >= LowestIndex && index <= HighestIndex;
}

// The hex list's text as a number: up to eight hex digits, two's complement; 0 for anything else.
int parseHexIndex(const QString& text);

}  // namespace kalvor
