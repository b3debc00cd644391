#pragma once

#include "settings/SettingsCodec.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>
#include <vector>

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

// The off-line write's values, checked.
struct OfflineTimes {
    std::uint8_t cardWaitTime = 0;
    std::uint8_t memoryEraseTime = 0;
};

// The settings "Записать" would send, or the first field it would refuse, in the order it
// checks them. A settings file takes any number a read can show, with `shownNumberValue`.
struct CheckedSettings {
    std::optional<ControllerSettings> settings;
    const NumberEntry* refused = nullptr;
};
CheckedSettings checkSettingsEntry(
    const SettingsEntry& entry,
    std::optional<std::uint8_t> (*fieldValue)(const QString&) = &numberFieldValue);

// What became of writing the settings to one terminal.
struct TerminalWriteResult {
    enum class Outcome {
        ReadBackEqual,
        ReadBackDifferent,
        Rejected,        // the terminal answered '#' and stored nothing
        NoAnswer,        // nothing acknowledged the write
        ReadBackFailed,  // written, but the read that follows brought nothing usable
        OtherModel,      // not written: the settings are another model's
    };
    Outcome outcome = Outcome::NoAnswer;
    QStringList differences;  // with ReadBackDifferent, from differingValues()
};

// The values that `readBack` holds other than `written`, each named with both values, e.g.
// "Реле 1: записано 20, прочитано 25". The type code is not among them.
QStringList differingValues(const ControllerSettings& written, const ControllerSettings& readBack);

// A terminal the scan found: its index, and its type code where the scan could read it.
struct ScannedTerminal {
    std::uint8_t index = 0;
    std::optional<std::uint8_t> typeCode;
};

// The scan window as a write to many terminals reports to it.
class CommissioningView {
public:
    virtual ~CommissioningView() = default;
    virtual void terminalWriteStarts(std::uint8_t index) = 0;
    virtual void terminalWritten(std::uint8_t index, const TerminalWriteResult& result) = 0;
};

// Reading and writing the controller's settings and its off-line settings.
class SettingsOperations {
public:
    static constexpr int SettingsWriteSettleMs = 400;
    static constexpr int OfflineWriteSettleMs = 500;

    SettingsOperations(FrameExchange& exchange, Notifier& notifier);

    // Reads terminal `index`'s settings into the view, and its off-line settings when it works
    // autonomously; true when the settings were shown.
    bool readSettings(std::uint8_t index, SettingsView& view);
    void readOfflineSettings(std::uint8_t index, SettingsView& view);
    // Writes the checked settings, waits for the terminal to store them and shows what it then
    // reports, confirming when that read succeeds.
    void writeSettings(std::uint8_t index, const ControllerSettings& settings, SettingsView& view);
    void writeOfflineSettings(std::uint8_t index, const OfflineTimes& times, SettingsView& view);
    // The write of "Записать" to `index`, checked values given, with the same frames, wait and
    // read-back; the outcome is returned instead of shown.
    TerminalWriteResult writeSettingsTo(std::uint8_t index, const ControllerSettings& settings);
    // Writes the settings to each terminal in turn, as writeSettingsTo(), but only to those of
    // `typeCode`, the model the settings were read from, where it is known: the boxes another
    // model disables would send bits it does not have. A stop ends it after the terminal in
    // flight; false when it did.
    bool writeSettingsToEach(const ControllerSettings& settings,
                             std::optional<std::uint8_t> typeCode,
                             const std::vector<ScannedTerminal>& terminals,
                             CommissioningView& view);

    // The off-line fields' numbers, in the order the write checks them; nothing once the user
    // has been told which one holds something that cannot be sent.
    std::optional<OfflineTimes> checkedOfflineTimes(const OfflineEntry& entry);

private:
    template <class Parsed>
    struct TerminalRead {
        std::optional<Parsed> value;
        const char* failure = nullptr;  // the message for the user when nothing was read
    };
    template <class Parsed>
    TerminalRead<Parsed> readFromTerminal(std::uint8_t index, const QByteArray& addresses,
                                          std::optional<Parsed> (*parse)(const QByteArray&));
    // The value read, or nothing once the failure has been shown.
    template <class Parsed>
    std::optional<Parsed> shownRead(TerminalRead<Parsed> read);
    bool sendAndSettle(std::uint8_t index, const QByteArray& pairs, int settleMs);
    // Sends, waits for the terminal to store, reads the settings back into the view, and
    // confirms when that read succeeds.
    void writeAndReadBack(std::uint8_t index, const QByteArray& pairs, int settleMs,
                          const char* confirmation, SettingsView& view);

    FrameExchange& exchange_;
    Notifier& notifier_;
};

}  // namespace kalvor
