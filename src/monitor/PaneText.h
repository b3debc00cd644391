#pragma once

#include <QByteArray>
#include <QChar>
#include <QString>
#include <cstdint>

namespace kalvor {

// How the monitor pane shows the bytes of the line: each byte is one character. Bytes with a
// visible character in Windows-1251 show as that character; 0x00 adds nothing visible; the
// other control bytes show as an OEM font draws them (☺ ☻ ♥ ... ▼, ⌂ for 0x7F), except that
// 0x07, 0x14 and 0x15 show as ◦ ▪ ▫, since •, ¶ and § are Windows-1251 text of their own. The
// two bytes with no visible character in Windows-1251 (0x98, the soft hyphen 0xAD) show as �.
QChar paneCharacter(std::uint8_t byte);

// The pane keeps its lines this many bytes long: a line of text that never ends would make
// every append lay the whole traffic out again.
constexpr int PaneLineLength = 80;

// The characters for `bytes`, appended where the current line already holds `column`
// characters: a line break goes in before every byte that would make a line longer than
// PaneLineLength.
QString paneText(const QByteArray& bytes, int column);

}  // namespace kalvor
