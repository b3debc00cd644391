#pragma once

#include <QByteArray>
#include <QString>

namespace kalvor {

// The one place where text meets the line: everything on the wire is Windows-1251.
QByteArray toWire(const QString& text);
QString fromWire(const QByteArray& bytes);
// Whether this system can convert Windows-1251 at all; without it nothing on the line is right.
bool wireCodecAvailable();

}  // namespace kalvor
