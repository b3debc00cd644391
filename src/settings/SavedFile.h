#pragma once

#include <QByteArray>
#include <QString>

namespace kalvor {

// Writes `contents` to `path`, replacing an existing file only once all of it is written. The
// reason it could not be written, or an empty string.
QString saveWholeFile(const QString& path, const QByteArray& contents);

}  // namespace kalvor
