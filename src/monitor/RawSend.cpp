#include "RawSend.h"

#include <cstdint>

namespace {

constexpr char kFrameEnd = '?';

}  // namespace

QByteArray stringSendData(const QByteArray& text, bool addCheckByte) {
    if (!addCheckByte) {
        return text;
    }
    std::uint8_t check = 0;
    for (char byte : text) {
        check ^= std::uint8_t(byte);
    }
    QByteArray data = text;
    data.append(char(check));
    return data;
}

QByteArray fileSendData(const QByteArray& content, bool addCheckBytes) {
    if (!addCheckBytes) {
        return content;
    }
    QByteArray data;
    data.reserve(content.size() + content.count(kFrameEnd));
    std::uint8_t check = 0;
    for (char byte : content) {
        data.append(byte);
        check ^= std::uint8_t(byte);
        if (byte == kFrameEnd) {
            data.append(char(check));
            check = 0;
        }
    }
    return data;
}
