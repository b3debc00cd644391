#include "protocol/TerminalIndex.h"

#include <QRegularExpression>
#include <cstdint>

namespace kalvor {

int parseHexIndex(const QString& text) {
    // Anchored as a whole: "$" alone would let a trailing line break through.
    static const QRegularExpression hexDigits(
        QRegularExpression::anchoredPattern(QStringLiteral("[0-9A-Fa-f]{1,8}")));
    if (!hexDigits.match(text).hasMatch()) {
        return 0;
    }
    return int(std::int32_t(text.toUInt(nullptr, 16)));
}

}  // namespace kalvor
