/*
 * Turns typed text and file contents into line bytes, optionally adding XOR check bytes.
 * FileCheckBytes keeps the running XOR, so a file sent in pieces gets the same bytes as one sent
 * whole.
 */
#include "monitor/RawSend.h"

#include "protocol/CheckByte.h"
#include "protocol/WireBytes.h"

namespace kalvor {

QByteArray stringSendData(const QByteArray& text, bool addCheckByte) {
    if (!addCheckByte) {
        return text;
    }
    QByteArray data = text;
    data.append(char(checkByte(text)));
    return data;
}

QByteArray fileSendData(const QByteArray& content, bool addCheckBytes) {
    return addCheckBytes ? FileCheckBytes().add(content) : content;
}

QByteArray FileCheckBytes::add(QByteArrayView piece) {
    QByteArray data;
    data.reserve(piece.size() + piece.count(char(FrameEnd)));
    qsizetype start = 0;
    for (qsizetype end = piece.indexOf(char(FrameEnd)); end >= 0;
         end = piece.indexOf(char(FrameEnd), start)) {
        const QByteArrayView frame = piece.sliced(start, end + 1 - start);
        data.append(frame);
        // The frame's check byte folds in carried_, the XOR of the earlier pieces' trailing bytes,
        // which is then reset.
        data.append(char(carried_ ^ checkByte(frame)));
        carried_ = 0;
        start = end + 1;
    }
    const QByteArrayView rest = piece.sliced(start);
    data.append(rest);
    carried_ ^= checkByte(rest);
    return data;
}

}  // namespace kalvor
