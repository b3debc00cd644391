#include "monitor/RawSend.h"

#include "protocol/CheckByte.h"

namespace kalvor {

namespace {

constexpr char kFrameEnd = '?';

}  // namespace

QByteArray stringSendData(const QByteArray& text, bool addCheckByte) {
    if (!addCheckByte) {
        return text;
    }
    QByteArray data = text;
    data.append(char(checkByte(text)));
    return data;
}

QByteArray fileSendData(const QByteArray& content, bool addCheckBytes) {
    if (!addCheckBytes) {
        return content;
    }
    QByteArray data;
    data.reserve(content.size() + content.count(kFrameEnd));
    qsizetype start = 0;
    for (qsizetype end = content.indexOf(kFrameEnd); end >= 0;
         end = content.indexOf(kFrameEnd, start)) {
        const QByteArrayView frame(content.constData() + start, end + 1 - start);
        data.append(frame);
        data.append(char(checkByte(frame)));
        start = end + 1;
    }
    data.append(QByteArrayView(content).sliced(start));
    return data;
}

}  // namespace kalvor
