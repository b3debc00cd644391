#pragma once

#include <QByteArray>
#include <QString>
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace kalvor {

// One byte of the controller's settings memory each.
namespace SettingsAddress {
inline constexpr std::uint8_t TypeCode = 0x01;
inline constexpr std::uint8_t Relay1Time = 0x10;
inline constexpr std::uint8_t Relay2Time = 0x11;
inline constexpr std::uint8_t Prohibition = 0x12;  // the "Запрет" value
inline constexpr std::uint8_t Flags = 0x13;
inline constexpr std::uint8_t CardWaitTime = 0x14;
inline constexpr std::uint8_t MemoryEraseTime = 0x15;
inline constexpr std::uint8_t Relay3Time = 0x16;
inline constexpr std::uint8_t Relay4Time = 0x17;
inline constexpr std::uint8_t InputControl = 0x18;
inline constexpr std::uint8_t InputPoll = 0x19;
inline constexpr std::uint8_t SirenAndDoor = 0x1A;
}  // namespace SettingsAddress

// The addresses of the settings read, in the order their values come back.
inline constexpr std::array<std::uint8_t, 10> SettingsReadAddresses = {
    SettingsAddress::Relay1Time,   SettingsAddress::Relay2Time, SettingsAddress::Prohibition,
    SettingsAddress::Relay3Time,   SettingsAddress::Relay4Time, SettingsAddress::Flags,
    SettingsAddress::InputControl, SettingsAddress::InputPoll,  SettingsAddress::SirenAndDoor,
    SettingsAddress::TypeCode};

// The addresses of the off-line read: the five bytes of the master card number, then memory
// erase, then card wait.
inline constexpr std::array<std::uint8_t, 7> OfflineReadAddresses = {
    0x20, 0x21, 0x22, 0x23, 0x24, SettingsAddress::MemoryEraseTime, SettingsAddress::CardWaitTime};

// Flags byte 0x13. Bits 3 and 4 carry nothing.
struct ModeFlags {
    bool relay1OffBySensor = false;  // bit 0
    bool relay2OffBySensor = false;  // bit 1
    bool readerBlocking = false;     // bit 2
    bool autonomousMode = false;     // bit 5; meaningful only with off-line mode
    bool offlineMode = false;        // bit 6
    bool autoOfflineChange = false;  // bit 7

    bool operator==(const ModeFlags&) const = default;
};

// Inputs 1..8 at positions 0..7 (bit n-1 of the byte is input n).
using InputBits = std::array<bool, 8>;

// Siren and door byte 0x1A; bits 4..7 carry nothing.
struct SirenAndDoorOptions {
    bool sirenOnSensor1 = false;     // bit 0
    bool sirenOnSensor2 = false;     // bit 1
    bool door1ClosureCheck = false;  // bit 2
    bool door2ClosureCheck = false;  // bit 3

    bool operator==(const SirenAndDoorOptions&) const = default;
};

// The working settings as the main window shows them.
struct ControllerSettings {
    std::uint8_t relay1Time = 0;
    std::uint8_t relay2Time = 0;
    std::uint8_t prohibition = 0;
    std::uint8_t relay3Time = 0;
    std::uint8_t relay4Time = 0;
    ModeFlags flags;
    InputBits inputControl{};
    InputBits inputPoll{};
    SirenAndDoorOptions sirenAndDoor;
    std::uint8_t typeCode = 0;  // read only: never written back

    bool operator==(const ControllerSettings&) const = default;
};

struct OfflineSettings {
    QString masterCardNumber;  // the ten hex digits exactly as the terminal sent them
    std::uint8_t memoryEraseTime = 0;
    std::uint8_t cardWaitTime = 0;

    bool operator==(const OfflineSettings&) const = default;
};

ModeFlags unpackModeFlags(std::uint8_t byte);
std::uint8_t packModeFlags(const ModeFlags& flags);
InputBits unpackInputBits(std::uint8_t byte);
std::uint8_t packInputBits(const InputBits& inputs);
SirenAndDoorOptions unpackSirenAndDoor(std::uint8_t byte);
std::uint8_t packSirenAndDoor(const SirenAndDoorOptions& options);

// Parameter texts that go before the '?' of the read template: "10111216171318191A01" and
// "20212223241514".
QByteArray settingsReadParameters();
QByteArray offlineReadParameters();
// The type code alone: "01".
QByteArray typeCodeReadParameters();

// The first `count` values of a reply payload, two hex digits each; what follows them (the
// closing '?', bytes left over from older replies) is ignored. Nothing when the payload holds
// fewer digits than asked or a non-hex character among them: such a reply must not reach the
// fields, from where it could be written back into the controller.
std::optional<std::vector<std::uint8_t>> parsePayloadValues(const QByteArray& payload, int count);

// The reply to the settings read and to the off-line read, refused as above.
std::optional<ControllerSettings> parseSettingsPayload(const QByteArray& payload);
std::optional<OfflineSettings> parseOfflinePayload(const QByteArray& payload);

// A number field as the user typed it: 1..255, or nothing when the text is empty, not a whole
// decimal number, or out of that range.
std::optional<std::uint8_t> numberFieldValue(const QString& text);
// The same for any value a read can show, 0 included: 0..255.
std::optional<std::uint8_t> shownNumberValue(const QString& text);
// The refusal of a number field, naming it by the caption of its label.
QString invalidParameterMessage(const QString& labelCaption);

// Parameter texts that go before the '?' of the write template: address and value pairs in
// the order the controller expects them.
QByteArray settingsWriteParameters(const ControllerSettings& settings);
QByteArray offlineWriteParameters(std::uint8_t cardWaitTime, std::uint8_t memoryEraseTime);

}  // namespace kalvor
