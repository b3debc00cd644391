#include "protocol/Cp1251.h"

#include <QStringDecoder>
#include <QStringEncoder>

namespace kalvor {

QByteArray toWire(const QString& text) {
    QStringEncoder encoder("windows-1251");
    return encoder.encode(text);
}

QString fromWire(const QByteArray& bytes) {
    QStringDecoder decoder("windows-1251");
    return decoder.decode(bytes);
}

}  // namespace kalvor
