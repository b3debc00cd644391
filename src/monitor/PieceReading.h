#pragma once

#include "monitor/TrafficCharacters.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QtGlobal>
#include <algorithm>

namespace kalvor {

// What `source` holds from `from` to `to`, read from the pieces lying together that it hands out
// (`piece(from, to)`, `size()`), each added to the result by `add`.
template <class Result, class Source, class Add>
Result readInPieces(const Source& source, qint64 from, qint64 to, Add add) {
    Result result;
    result.reserve(std::max<qint64>(0, std::min(to, source.size()) - from));
    for (QByteArrayView part = source.piece(from, to); !part.isEmpty();
         part = source.piece(from, to)) {
        add(result, part);
        from += part.size();
    }
    return result;
}

template <class Source>
QByteArray bytesInPieces(const Source& source, qint64 from, qint64 to) {
    return readInPieces<QByteArray>(source, from, to,
                                    [](QByteArray& bytes, QByteArrayView part) { bytes += part; });
}

// The same as the pane's characters.
template <class Source>
QString textInPieces(const Source& source, qint64 from, qint64 to) {
    return readInPieces<QString>(
        source, from, to, [](QString& text, QByteArrayView part) { text += trafficText(part); });
}

}  // namespace kalvor
