#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <cstdint>

namespace kalvor {

// The bytes of a typed string as they go on the line: unchanged, or followed by the XOR of
// them all when the add-check-byte option is on (so an empty text becomes the byte 0x00).
QByteArray stringSendData(const QByteArray& text, bool addCheckByte);

// A file's bytes as they go on the line: unchanged, or with the option on, each '?' followed by
// the XOR of the bytes since the previous check byte, that '?' included. Bytes after the last
// '?' get none.
QByteArray fileSendData(const QByteArray& content, bool addCheckBytes);

// The same for a file sent in pieces: the check byte's XOR carries from one piece to the next.
class FileCheckBytes {
public:
    QByteArray add(QByteArrayView piece);

private:
    std::uint8_t carried_ = 0;
};

}  // namespace kalvor
