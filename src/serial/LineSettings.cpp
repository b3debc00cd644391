/*
 * Parses a serial mode definition into a copy of the settings and commits it only when every word
 * is valid. It also derives the three-way flow control kind and turns a byte count into time on
 * the wire at the set baud rate.
 */
#include "serial/LineSettings.h"

#include <QRegularExpression>
#include <QStringList>
#include <algorithm>
#include <array>
#include <utility>

namespace kalvor {

bool LineSettings::applyModeDefinition(const QString& definition) {
    // Works on a copy so that a refused word leaves *this untouched; fields no word names keep
    // their values, except those reset just below.
    LineSettings parsed = *this;
    // Like the driver's parser: hardware and XON/XOFF flow control are off unless asked for.
    parsed.binary = true;
    parsed.ctsFlow = false;
    parsed.dsrFlow = false;
    parsed.xonXoffOut = false;
    parsed.xonXoffIn = false;
    parsed.dtrControl = DtrControl::Enable;
    parsed.rtsControl = RtsControl::Enable;
    // Splits on whitespace or commas, so "baud=9600,parity=N" reads like "baud=9600 parity=N";
    // text of only separators gives no words and is refused.
    const QStringList words =
        definition.split(QRegularExpression(QStringLiteral("[\\s,]+")), Qt::SkipEmptyParts);
    if (words.isEmpty()) {
        return false;
    }
    static const std::array<std::pair<QLatin1Char, Parity>, 5> Parities{{
        {QLatin1Char('n'), Parity::None},
        {QLatin1Char('o'), Parity::Odd},
        {QLatin1Char('e'), Parity::Even},
        {QLatin1Char('m'), Parity::Mark},
        {QLatin1Char('s'), Parity::Space},
    }};
    static const std::array<std::pair<QLatin1String, StopBits>, 3> StopBitCounts{{
        {QLatin1String("1"), StopBits::One},
        {QLatin1String("1.5"), StopBits::OneAndHalf},
        {QLatin1String("2"), StopBits::Two},
    }};
    for (const QString& word : words) {
        const int equals = word.indexOf(QLatin1Char('='));
        // A word with no '=' (-1) or an empty key (0) refuses the whole definition.
        if (equals <= 0) {
            return false;
        }
        const QString key = word.left(equals).toLower();
        // Key and value are compared lower-case, so "Parity=N" matches the 'n' entry.
        const QString value = word.mid(equals + 1).toLower();
        bool ok = false;
        if (key == QLatin1String("baud")) {
            const uint baud = value.toUInt(&ok);
            if (!ok || baud == 0) {
                return false;
            }
            parsed.baudRate = baud;
        } else if (key == QLatin1String("parity")) {
            const auto parity = std::find_if(Parities.begin(), Parities.end(), [&value](auto p) {
                // Only a single letter matches, so "parity=none" is refused.
                return value.size() == 1 && value[0] == p.first;
            });
            if (parity == Parities.end()) {
                return false;
            }
            parsed.parity = parity->second;
            parsed.parityCheck = parity->second != Parity::None;
        } else if (key == QLatin1String("data")) {
            const uint bits = value.toUInt(&ok);
            if (!ok || bits < 5 || bits > 8) {
                return false;
            }
            parsed.dataBits = std::uint8_t(bits);
        } else if (key == QLatin1String("stop")) {
            const auto stop = std::find_if(StopBitCounts.begin(), StopBitCounts.end(),
                                           [&value](auto s) { return value == s.first; });
            if (stop == StopBitCounts.end()) {
                return false;
            }
            parsed.stopBits = stop->second;
        } else {
            return false;
        }
    }
    *this = parsed;
    return true;
}

LineSettings::FlowControl LineSettings::flowControl() const {
    if (ctsFlow || rtsControl == RtsControl::Handshake) {
        return FlowControl::Hardware;
    }
    if (xonXoffOut || xonXoffIn) {
        return FlowControl::Software;
    }
    return FlowControl::None;
}

std::int64_t LineSettings::wireTimeUs(std::int64_t size) const {
    // A start bit, eight data bits and a stop bit.
    constexpr std::int64_t BitsPerByte = 10;
    if (baudRate == 0) {
        return 0;
    }
    // Rounded up: a wait that starts from it never starts before the bytes are out.
    const std::int64_t baud = baudRate;
    // Example: 500 bytes at 9600 baud gives 5,000,000,000 / 9600 = 520833.3 µs, rounded up to
    // 520834.
    return (size * BitsPerByte * 1'000'000 + baud - 1) / baud;
}

}  // namespace kalvor
