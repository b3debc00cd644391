#pragma once

#include "monitor/TrafficCharacters.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QtGlobal>
#include <algorithm>

namespace kalvor {

// The bytes from `from` to `to` of anything that hands its bytes out in pieces lying together
// (`piece(from, to)`, `size()`), and the same as the pane's characters.
template <class Source>
QByteArray bytesInPieces(const Source& source, qint64 from, qint64 to) {
    QByteArray result;
    result.reserve(std::max<qint64>(0, std::min(to, source.size()) - from));
    for (QByteArrayView part = source.piece(from, to); !part.isEmpty();
         part = source.piece(from, to)) {
        result.append(part);
        from += part.size();
    }
    return result;
}

template <class Source>
QString textInPieces(const Source& source, qint64 from, qint64 to) {
    QString result;
    result.reserve(std::max<qint64>(0, std::min(to, source.size()) - from));
    for (QByteArrayView part = source.piece(from, to); !part.isEmpty();
         part = source.piece(from, to)) {
        result.append(trafficText(part));
        from += part.size();
    }
    return result;
}

}  // namespace kalvor
