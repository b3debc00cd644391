/*
 * Converts between the controller's settings bytes and the structures the window uses, and builds
 * the hex parameter texts of read and write requests. Reads go out as lists of addresses. Their
 * replies come back as two hex digits per address, in the same order. parsePayloadValues turns
 * those digits into bytes, and the parse functions then unpack the bit fields. Writes go out as
 * address and value pairs packed from the structures. Texts from number fields are checked here
 * before they can become values.
 */
#include "settings/SettingsCodec.h"

#include "protocol/HexText.h"

#include <algorithm>
#include <span>

namespace kalvor {

namespace {

// Bits 3 and 4 of the flags byte are never read, and packing always writes them as 0.
constexpr std::uint8_t Relay1OffBit = 0x01;
constexpr std::uint8_t Relay2OffBit = 0x02;
constexpr std::uint8_t ReaderBlockingBit = 0x04;
constexpr std::uint8_t AutonomousBit = 0x20;
constexpr std::uint8_t OfflineBit = 0x40;
constexpr std::uint8_t AutoOfflineChangeBit = 0x80;

// Bits 4..7 of the siren and door byte are likewise ignored, and always written as 0.
constexpr std::uint8_t Siren1Bit = 0x01;
constexpr std::uint8_t Siren2Bit = 0x02;
constexpr std::uint8_t Door1Bit = 0x04;
constexpr std::uint8_t Door2Bit = 0x08;

struct AddressValue {
    std::uint8_t address;
    std::uint8_t value;
};

// Two hex digits per address, with nothing between them: {0x10, 0x11} gives "1011".
QByteArray addressListText(std::span<const std::uint8_t> addresses) {
    QByteArray text;
    for (std::uint8_t address : addresses) {
        appendHexPair(text, address);
    }
    return text;
}

// The address comes before its value: {0x14, 5} gives "1405".
QByteArray addressValueText(std::span<const AddressValue> pairs) {
    QByteArray text;
    for (const AddressValue& pair : pairs) {
        appendHexPair(text, pair.address);
        appendHexPair(text, pair.value);
    }
    return text;
}

// Both cases of hex letters are accepted, so "1a" and "1A" read the same.
std::optional<int> hexDigitValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    return std::nullopt;
}

}  // namespace

ModeFlags unpackModeFlags(std::uint8_t byte) {
    ModeFlags flags;
    flags.relay1OffBySensor = byte & Relay1OffBit;
    flags.relay2OffBySensor = byte & Relay2OffBit;
    flags.readerBlocking = byte & ReaderBlockingBit;
    flags.offlineMode = byte & OfflineBit;
    // Autonomous mode counts only when the off-line bit is set: 0x20 alone unpacks to no flags at
    // all, while 0x60 gives off-line plus autonomous.
    flags.autonomousMode = flags.offlineMode && (byte & AutonomousBit);
    flags.autoOfflineChange = byte & AutoOfflineChangeBit;
    return flags;
}

std::uint8_t packModeFlags(const ModeFlags& flags) {
    std::uint8_t byte = 0;
    if (flags.relay1OffBySensor) {
        byte |= Relay1OffBit;
    }
    if (flags.relay2OffBySensor) {
        byte |= Relay2OffBit;
    }
    if (flags.readerBlocking) {
        byte |= ReaderBlockingBit;
    }
    if (flags.offlineMode) {
        byte |= OfflineBit;
        // Packing mirrors this: autonomous without off-line is dropped, so 0x20 read and written
        // back becomes 0x00.
        if (flags.autonomousMode) {
            byte |= AutonomousBit;
        }
    }
    if (flags.autoOfflineChange) {
        byte |= AutoOfflineChangeBit;
    }
    return byte;
}

InputBits unpackInputBits(std::uint8_t byte) {
    InputBits inputs{};
    for (std::size_t bit = 0; bit < inputs.size(); ++bit) {
        // Input n sits at bit n-1: 0x11 gives inputs 1 and 5.
        inputs[bit] = byte & (1u << bit);
    }
    return inputs;
}

std::uint8_t packInputBits(const InputBits& inputs) {
    std::uint8_t byte = 0;
    for (std::size_t bit = 0; bit < inputs.size(); ++bit) {
        if (inputs[bit]) {
            // Position k sets bit k, the reverse of unpacking: inputs 1 and 5 pack to 0x11.
            byte |= 1u << bit;
        }
    }
    return byte;
}

SirenAndDoorOptions unpackSirenAndDoor(std::uint8_t byte) {
    SirenAndDoorOptions options;
    options.sirenOnSensor1 = byte & Siren1Bit;
    options.sirenOnSensor2 = byte & Siren2Bit;
    options.door1ClosureCheck = byte & Door1Bit;
    options.door2ClosureCheck = byte & Door2Bit;
    return options;
}

std::uint8_t packSirenAndDoor(const SirenAndDoorOptions& options) {
    std::uint8_t byte = 0;
    if (options.sirenOnSensor1) {
        byte |= Siren1Bit;
    }
    if (options.sirenOnSensor2) {
        byte |= Siren2Bit;
    }
    if (options.door1ClosureCheck) {
        byte |= Door1Bit;
    }
    if (options.door2ClosureCheck) {
        byte |= Door2Bit;
    }
    return byte;
}

QByteArray settingsReadParameters() {
    return addressListText(SettingsReadAddresses);
}

QByteArray offlineReadParameters() {
    return addressListText(OfflineReadAddresses);
}

QByteArray typeCodeReadParameters() {
    return addressListText(std::array{SettingsAddress::TypeCode});
}

std::optional<std::vector<std::uint8_t>> parsePayloadValues(const QByteArray& payload, int count) {
    // A '?' among the requested digits marks a short reply and is refused as not hex; the
    // bytes after the requested digits are not looked at.
    if (count < 0 || payload.size() < 2 * qsizetype(count)) {
        return std::nullopt;
    }
    std::vector<std::uint8_t> values;
    values.reserve(count);
    for (int k = 0; k < count; ++k) {
        const std::optional<int> high = hexDigitValue(payload[2 * k]);
        const std::optional<int> low = hexDigitValue(payload[2 * k + 1]);
        if (!high || !low) {
            return std::nullopt;
        }
        // The high digit is shifted by four and the low digit joined to it: "1A" gives 0x10 | 10 =
        // 0x1A.
        values.push_back(std::uint8_t(*high << 4 | *low));
    }
    return values;
}

std::optional<ControllerSettings> parseSettingsPayload(const QByteArray& payload) {
    const auto values = parsePayloadValues(payload, int(SettingsReadAddresses.size()));
    if (!values) {
        return std::nullopt;
    }
    // Values follow the order of SettingsReadAddresses, not the addresses themselves. So v[3]
    // holds relay 3 time (0x16), while Flags (0x13) is v[5].
    const std::vector<std::uint8_t>& v = *values;
    ControllerSettings settings;
    settings.relay1Time = v[0];
    settings.relay2Time = v[1];
    settings.prohibition = v[2];
    settings.relay3Time = v[3];
    settings.relay4Time = v[4];
    settings.flags = unpackModeFlags(v[5]);
    settings.inputControl = unpackInputBits(v[6]);
    settings.inputPoll = unpackInputBits(v[7]);
    settings.sirenAndDoor = unpackSirenAndDoor(v[8]);
    settings.typeCode = v[9];
    return settings;
}

std::optional<OfflineSettings> parseOfflinePayload(const QByteArray& payload) {
    const auto values = parsePayloadValues(payload, int(OfflineReadAddresses.size()));
    if (!values) {
        return std::nullopt;
    }
    constexpr int CardNumberDigits = 10;
    OfflineSettings offline;
    // The card number is the first ten characters exactly as received, already checked as hex by
    // parsePayloadValues. Values 0..4 are its five bytes and are not used otherwise.
    offline.masterCardNumber = QString::fromLatin1(payload.left(CardNumberDigits));
    // Positions 5 and 6 follow OfflineReadAddresses: memory erase, then card wait.
    offline.memoryEraseTime = (*values)[5];
    offline.cardWaitTime = (*values)[6];
    return offline;
}

std::optional<std::uint8_t> shownNumberValue(const QString& text) {
    qsizetype pos = 0;
    bool negative = false;
    // A single leading sign is allowed, but no spaces: '+7' gives 7, while '' and '+' give
    // nothing.
    if (pos < text.size() && (text[pos] == u'+' || text[pos] == u'-')) {
        negative = text[pos] == u'-';
        ++pos;
    }
    if (pos == text.size()) {
        return std::nullopt;
    }
    int value = 0;
    for (; pos < text.size(); ++pos) {
        const char16_t c = text[pos].unicode();
        if (c < u'0' || c > u'9') {
            return std::nullopt;
        }
        // Anything past 255 is refused anyway; stop growing before it could overflow.
        value = std::min(value * 10 + (c - u'0'), 256);
    }
    // Any negative number is refused, '-0' included.
    if (negative || value > 255) {
        return std::nullopt;
    }
    return std::uint8_t(value);
}

std::optional<std::uint8_t> numberFieldValue(const QString& text) {
    // A terminal may hold 0, but is never sent it.
    const auto value = shownNumberValue(text);
    // '0' and '000' both parse to 0 and are refused here, though shownNumberValue accepts them.
    return value && *value != 0 ? value : std::nullopt;
}

QString invalidParameterMessage(const QString& labelCaption) {
    // The caption goes between the quotes of the fixed text.
    return QStringLiteral("Недопустимое значение параметра '") + labelCaption +
           QStringLiteral("'!");
}

QByteArray settingsWriteParameters(const ControllerSettings& settings) {
    // The write order differs from the read order: poll comes before control, relays 3 and 4 come
    // last, and the type code is never sent.
    const std::array<AddressValue, 9> pairs = {{
        {SettingsAddress::Relay1Time, settings.relay1Time},
        {SettingsAddress::Relay2Time, settings.relay2Time},
        {SettingsAddress::Prohibition, settings.prohibition},
        {SettingsAddress::Flags, packModeFlags(settings.flags)},
        {SettingsAddress::InputPoll, packInputBits(settings.inputPoll)},
        {SettingsAddress::InputControl, packInputBits(settings.inputControl)},
        {SettingsAddress::SirenAndDoor, packSirenAndDoor(settings.sirenAndDoor)},
        {SettingsAddress::Relay3Time, settings.relay3Time},
        {SettingsAddress::Relay4Time, settings.relay4Time},
    }};
    return addressValueText(pairs);
}

QByteArray offlineWriteParameters(std::uint8_t cardWaitTime, std::uint8_t memoryEraseTime) {
    // The arguments arrive card wait first, but the pairs are written memory erase first.
    const std::array<AddressValue, 2> pairs = {{
        {SettingsAddress::MemoryEraseTime, memoryEraseTime},
        {SettingsAddress::CardWaitTime, cardWaitTime},
    }};
    return addressValueText(pairs);
}

}  // namespace kalvor
