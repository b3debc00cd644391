#pragma once

#include "settings/SettingsCodec.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <optional>

namespace kalvor {

class FrameExchange;
class Notifier;
class SettingsView;

// A number field as the user left it, with the caption of its label that a refusal names.
struct NumberEntry {
    QString text;
    QString caption;
};

// The settings fields as the user left them.
struct SettingsEntry {
    NumberEntry relay1Time;
    NumberEntry relay2Time;
    NumberEntry prohibition;
    NumberEntry relay3Time;
    NumberEntry relay4Time;
    ModeFlags flags;
    InputBits inputControl{};
    InputBits inputPoll{};
    SirenAndDoorOptions sirenAndDoor;
};

struct OfflineEntry {
    NumberEntry cardWaitTime;
    NumberEntry memoryEraseTime;
};

// Reading and writing the controller's settings and its off-line settings.
class SettingsOperations {
public:
    static constexpr int SettingsWriteSettleMs = 400;
    static constexpr int OfflineWriteSettleMs = 500;

    SettingsOperations(FrameExchange& exchange, Notifier& notifier);

    // Reads the selected terminal's settings into the view, and its off-line settings when
    // it works autonomously; true when the settings were shown.
    bool readSettings(SettingsView& view);
    void readOfflineSettings(SettingsView& view);
    // Checks the fields, writes them, waits for the terminal to store them and shows what it
    // then reports, confirming when that read succeeds.
    void writeSettings(const SettingsEntry& entry, SettingsView& view);
    void writeOfflineSettings(const OfflineEntry& entry, SettingsView& view);

    // The field's number, 1..255; nothing once the user has been told that it holds something
    // that cannot be sent.
    std::optional<std::uint8_t> checkedNumber(const NumberEntry& entry);

private:
    template <class Parsed>
    std::optional<Parsed> readFromTerminal(int index, const QByteArray& addresses,
                                           std::optional<Parsed> (*parse)(const QByteArray&));
    void writeAndReadBack(int index, const QByteArray& pairs, int settleMs,
                          const char* confirmation, SettingsView& view);

    FrameExchange& exchange_;
    Notifier& notifier_;
};

}  // namespace kalvor
