#pragma once

#include <QByteArrayView>
#include <QChar>
#include <QString>
#include <cstdint>

namespace kalvor {

// How the monitor pane shows the bytes of the line: each byte is one character. Bytes with a
// visible character in Windows-1251 show as that character; 0x00 adds nothing visible; the
// other control bytes show as an OEM font draws them (☺ ☻ ♥ ... ▼, ⌂ for 0x7F), except that
// 0x07, 0x14 and 0x15 show as ◦ ▪ ▫, since •, ¶ and § are Windows-1251 text of their own. The
// two bytes with no visible character in Windows-1251 (0x98, the soft hyphen 0xAD) show as �.
QChar trafficCharacter(std::uint8_t byte);

// The characters for `bytes`, one for each byte, with no line breaks of their own: the pane
// wraps the text where its width ends.
QString trafficText(QByteArrayView bytes);

}  // namespace kalvor
