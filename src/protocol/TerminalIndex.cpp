#include "protocol/TerminalIndex.h"

#include <QRegularExpression>

namespace kalvor {

int parseHexIndex(const QString& text) {
    static const QRegularExpression hexDigits(QStringLiteral("^[0-9A-Fa-f]{1,8}$"));
    if (!hexDigits.match(text).hasMatch()) {
        return 0;
    }
    return int(std::int32_t(text.toUInt(nullptr, 16)));
}

}  // namespace kalvor
