// The settings codec's parsers: reply payloads of any bytes, and number fields of any text.
#include "FuzzSupport.h"
#include "settings/SettingsCodec.h"

#include <QRegularExpression>
#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>

using namespace kalvor;

namespace {

// The cast to unsigned char keeps bytes above 0x7F from reaching std::isxdigit as negative values,
// which it does not accept.
bool isHexDigit(char c) {
    return std::isxdigit(static_cast<unsigned char>(c)) != 0;
}

// Payload values are two hex digits each, read from the front; parsing succeeds exactly when count
// is non-negative and the first 2*count bytes exist and are all hex digits, so count 2 over
// "0AFF?" gives 0x0A and 0xFF, and count -1 always fails.
void checkPayloadValues(const QByteArray& payload, int count) {
    const auto values = parsePayloadValues(payload, count);
    const QByteArray digits = payload.left(2 * qsizetype(std::max(count, 0)));
    const bool wellFormed = count >= 0 && digits.size() == 2 * qsizetype(count) &&
                            std::all_of(digits.begin(), digits.end(), isHexDigit);
    FUZZ_CHECK(values.has_value() == wellFormed);
    if (values) {
        FUZZ_CHECK(QByteArray(reinterpret_cast<const char*>(values->data()),
                              qsizetype(values->size())) == QByteArray::fromHex(digits));
    }
}

// What a value read from the controller becomes when the window writes it back: the bits that
// carry nothing are dropped, and "autonomous" counts only with off-line mode.
std::uint8_t writtenBack(std::uint8_t address, std::uint8_t value) {
    // For Flags, 0x18 is always cleared and 0x20 is kept only when 0x40 is set, so 0xFF becomes
    // 0xE7 and 0x3F becomes 0x07; SirenAndDoor keeps its low four bits.
    switch (address) {
        case SettingsAddress::Flags:
            value &= std::uint8_t(~0x18);
            return (value & 0x40) ? value : std::uint8_t(value & ~0x20);
        case SettingsAddress::SirenAndDoor:
            return value & 0x0F;
        default:
            return value;
    }
}

QByteArray hexPair(std::uint8_t byte) {
    return QByteArray(1, char(byte)).toHex().toUpper();
}

void checkSettings(const QByteArray& payload) {
    const auto settings = parseSettingsPayload(payload);
    const auto values = parsePayloadValues(payload, int(SettingsReadAddresses.size()));
    FUZZ_CHECK(settings.has_value() == values.has_value());
    if (!settings) {
        return;
    }
    // The type code is the value read at the last address.
    FUZZ_CHECK(settings->typeCode == values->back());

    // Written back, every address but the type code's once, each with the value read.
    const QByteArray written = QByteArray::fromHex(settingsWriteParameters(*settings));
    // Written parameters are address/value byte pairs, one for each read address except the type
    // code.
    FUZZ_CHECK(written.size() == 2 * qsizetype(SettingsReadAddresses.size() - 1));
    // Rebuilds a payload in read order, type code included, from the written-back values; a
    // trailing '?' is added before it is parsed again.
    QByteArray reread;
    for (std::size_t k = 0; k < SettingsReadAddresses.size(); ++k) {
        const std::uint8_t address = SettingsReadAddresses[k];
        const std::uint8_t value = writtenBack(address, (*values)[k]);
        reread.append(hexPair(value));
        if (address == SettingsAddress::TypeCode) {
            continue;
        }
        int found = 0;
        for (qsizetype at = 0; at < written.size(); at += 2) {
            if (std::uint8_t(written[at]) == address) {
                FUZZ_CHECK(std::uint8_t(written[at + 1]) == value);
                ++found;
            }
        }
        FUZZ_CHECK(found == 1);
    }
    // Read again, what was written shows the same settings.
    FUZZ_CHECK(parseSettingsPayload(reread + '?') == settings);
}

void checkOffline(const QByteArray& payload) {
    const auto offline = parseOfflinePayload(payload);
    const auto values = parsePayloadValues(payload, int(OfflineReadAddresses.size()));
    FUZZ_CHECK(offline.has_value() == values.has_value());
    if (!offline) {
        return;
    }
    // The master card number is the first ten payload characters, the digits of the first five
    // values, taken as text.
    FUZZ_CHECK(offline->masterCardNumber == QString::fromLatin1(payload.left(10)));
    FUZZ_CHECK(offline->memoryEraseTime == (*values)[5]);
    FUZZ_CHECK(offline->cardWaitTime == (*values)[6]);
    // The erase time goes out first under "15", then the card wait time under "14", although the
    // call takes them in the other order.
    FUZZ_CHECK(offlineWriteParameters(offline->cardWaitTime, offline->memoryEraseTime) ==
               "15" + hexPair(offline->memoryEraseTime) + "14" + hexPair(offline->cardWaitTime));
}

void checkNumberField(const QString& text) {
    // An optional '+', any leading zeros, then one to three digits without a leading zero, up to
    // the true end of the text: "+007" gives 7, "256" matches but lies out of range, and "0" and
    // "1000" do not match.
    static const QRegularExpression number(QStringLiteral("^\\+?0*([1-9][0-9]{0,2})\\z"));
    const auto value = numberFieldValue(text);
    const QRegularExpressionMatch match = number.match(text);
    const int expected = match.hasMatch() ? match.captured(1).toInt() : 0;
    if (expected >= 1 && expected <= 255) {
        FUZZ_CHECK(value == std::uint8_t(expected));
    } else {
        FUZZ_CHECK(!value);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray payload(reinterpret_cast<const char*>(data), qsizetype(size));
    // Counts -1 and 0 cover the edges, and size/2 with size/2 + 1 cover a payload that just fits
    // and one that is one value short.
    for (int count : {-1, 0, 1, 7, 10, int(size / 2), int(size / 2) + 1}) {
        checkPayloadValues(payload, count);
    }
    checkSettings(payload);
    checkOffline(payload);

    checkNumberField(QString::fromUtf8(payload));
    // The raw bytes read as UTF-16 code units, with an odd last byte dropped, reach text that
    // UTF-8 decoding never yields.
    std::u16string units(size / 2, u'\0');
    std::memcpy(units.data(), data, units.size() * sizeof(char16_t));
    checkNumberField(QString::fromStdU16String(units));
    return 0;
}
