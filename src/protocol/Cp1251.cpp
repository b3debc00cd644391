/*
 * Converts text to and from Windows-1251 bytes, with a fresh encoder or decoder for each call.
 */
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

bool wireCodecAvailable() {
    QStringEncoder encoder("windows-1251");
    // A codec that loads but gives other bytes for two sample letters counts as unavailable.
    return encoder.isValid() && encoder.encode(QStringLiteral("яА")) == QByteArray("\xFF\xC0");
}

}  // namespace kalvor
