/*
 * Runs the settings read and write exchanges with a terminal through FrameExchange, reporting to
 * the user through Notifier or to a view. A read fills the exchange's read template with address
 * parameters, sends it, waits for a reply and parses its payload. A write sends the write template
 * with parameter pairs, sleeps for the settle time, then reads the settings back. The interactive
 * paths show failures and confirmations; writeSettingsTo and writeSettingsToEach return outcomes
 * instead, built by comparing the written settings with the read-back through differingValues.
 * checkSettingsEntry and checkedOfflineTimes turn field text into values, stopping at the first
 * field they refuse.
 */
#include "settings/SettingsOperations.h"

#include "protocol/FrameExchange.h"
#include "protocol/HexText.h"
#include "protocol/Notifier.h"
#include "serial/Clock.h"
#include "serial/SerialPort.h"
#include "settings/OperationMessages.h"
#include "settings/SettingsView.h"

#include <utility>

namespace kalvor {

namespace {
// Both confirmations are spelt with a Latin 'a' after the first "з", as the users know them.
const char* const SettingsLoaded = "Установки зaгружены в терминал!";
const char* const OfflineSettingsLoaded = "Off-line установки зaгружены в терминал!";
}  // namespace

SettingsOperations::SettingsOperations(FrameExchange& exchange, Notifier& notifier)
    : exchange_(exchange), notifier_(notifier) {}

// A frame that cannot be sent gives the no-answer message. A missing reply, or a reply whose
// payload does not parse, gives the read-failure message. `failure` is null only when a value was
// parsed.
template <class Parsed>
SettingsOperations::TerminalRead<Parsed> SettingsOperations::readFromTerminal(
    std::uint8_t index, const QByteArray& addresses,
    std::optional<Parsed> (*parse)(const QByteArray&)) {
    const QByteArray command = withParameters(exchange_.templates().read, addresses);
    if (!exchange_.sendFrame(command, index)) {
        return {std::nullopt, messages::NoAnswer};
    }
    std::optional<Parsed> parsed;
    // A stop waits for this reply: the read is short, and what the terminal holds is wanted.
    if (exchange_.readReply(index, FrameExchange::ReplyCycles, false)) {
        parsed = parse(exchange_.payloadData());
    }
    return {parsed, parsed ? nullptr : messages::ReadFailed};
}

template <class Parsed>
std::optional<Parsed> SettingsOperations::shownRead(TerminalRead<Parsed> read) {
    // Shows the failure text before passing the empty result on, so callers only need to return.
    if (!read.value) {
        notifier_.showMessage(QString::fromUtf8(read.failure));
    }
    return read.value;
}

bool SettingsOperations::readSettings(std::uint8_t index, SettingsView& view) {
    // The view is cleared first, so a failed read leaves no values from an earlier read on screen.
    view.clearSettings();
    const auto settings =
        shownRead(readFromTerminal(index, settingsReadParameters(), &parseSettingsPayload));
    if (!settings) {
        return false;
    }
    view.showSettings(index, *settings);
    // Off-line settings are read only when the read flags say the terminal works autonomously.
    if (settings->flags.autonomousMode) {
        // Its failure is its own to report; the settings have been read.
        readOfflineSettings(index, view);
    }
    return true;
}

void SettingsOperations::readOfflineSettings(std::uint8_t index, SettingsView& view) {
    // Cleared first for the same reason as in readSettings; a failed off-line read leaves the
    // fields empty.
    view.clearOfflineSettings();
    if (const auto offline =
            shownRead(readFromTerminal(index, offlineReadParameters(), &parseOfflinePayload))) {
        view.showOfflineSettings(*offline);
    }
}

std::optional<OfflineTimes> SettingsOperations::checkedOfflineTimes(const OfflineEntry& entry) {
    OfflineTimes times;
    // The card wait time is checked before the memory erase time, and the message names the first
    // that fails.
    const std::pair<const NumberEntry*, std::uint8_t OfflineTimes::*> checkedInOrder[] = {
        {&entry.cardWaitTime, &OfflineTimes::cardWaitTime},
        {&entry.memoryEraseTime, &OfflineTimes::memoryEraseTime},
    };
    for (const auto& [field, value] : checkedInOrder) {
        const auto checked = numberFieldValue(field->text);
        if (!checked) {
            notifier_.showMessage(invalidParameterMessage(field->caption));
            return std::nullopt;
        }
        times.*value = *checked;
    }
    return times;
}

CheckedSettings checkSettingsEntry(const SettingsEntry& entry,
                                   std::optional<std::uint8_t> (*fieldValue)(const QString&)) {
    // Relay 4 is checked first and relay 1 last. For example, with relay 1 and relay 3 both
    // invalid, the refusal names relay 3.
    const std::pair<const NumberEntry*, std::uint8_t ControllerSettings::*> checkedInOrder[] = {
        {&entry.relay4Time, &ControllerSettings::relay4Time},
        {&entry.relay3Time, &ControllerSettings::relay3Time},
        {&entry.prohibition, &ControllerSettings::prohibition},
        {&entry.relay2Time, &ControllerSettings::relay2Time},
        {&entry.relay1Time, &ControllerSettings::relay1Time},
    };
    ControllerSettings settings;
    for (const auto& [field, value] : checkedInOrder) {
        const auto checked = fieldValue(field->text);
        if (!checked) {
            return {std::nullopt, field};
        }
        settings.*value = *checked;
    }
    // The ticks and input bits are copied without checks; only the number fields can be refused.
    settings.flags = entry.flags;
    settings.inputControl = entry.inputControl;
    settings.inputPoll = entry.inputPoll;
    settings.sirenAndDoor = entry.sirenAndDoor;
    return {settings, nullptr};
}

void SettingsOperations::writeSettings(std::uint8_t index, const ControllerSettings& settings,
                                       SettingsView& view) {
    writeAndReadBack(index, settingsWriteParameters(settings), SettingsWriteSettleMs,
                     SettingsLoaded, view);
}

TerminalWriteResult SettingsOperations::writeSettingsTo(std::uint8_t index,
                                                        const ControllerSettings& settings) {
    using Outcome = TerminalWriteResult::Outcome;
    const AcknowledgedWrite& write = exchange_.acknowledgedWrite();
    // The rejection count is taken before the send, so a rise afterwards shows that the terminal
    // answered '#' rather than not answering at all.
    const std::int32_t rejectionsBefore = write.rejectionCount();
    if (!sendAndSettle(index, settingsWriteParameters(settings), SettingsWriteSettleMs)) {
        return {write.rejectionCount() > rejectionsBefore ? Outcome::Rejected : Outcome::NoAnswer,
                {}};
    }
    // The read-back is neither shown nor reported as a message; only its value decides the
    // outcome.
    const auto readBack =
        readFromTerminal(index, settingsReadParameters(), &parseSettingsPayload).value;
    if (!readBack) {
        return {Outcome::ReadBackFailed, {}};
    }
    if (readBack->flags.autonomousMode) {
        // "Записать" reads the off-line settings here too: every terminal gets the one exchange.
        readFromTerminal(index, offlineReadParameters(), &parseOfflinePayload);
    }
    const QStringList differences = differingValues(settings, *readBack);
    return {differences.isEmpty() ? Outcome::ReadBackEqual : Outcome::ReadBackDifferent,
            differences};
}

bool SettingsOperations::writeSettingsToEach(const ControllerSettings& settings,
                                             std::optional<std::uint8_t> typeCode,
                                             const std::vector<ScannedTerminal>& terminals,
                                             CommissioningView& view) {
    for (const ScannedTerminal& terminal : terminals) {
        // The stop is checked only between terminals, so the write in flight always finishes with
        // its read-back.
        if (exchange_.port().stopFlag().requested()) {
            return false;
        }
        // This compares optionals, so when `typeCode` is given, a terminal whose type the scan
        // could not read also differs and is reported as another model.
        if (typeCode && terminal.typeCode != typeCode) {
            view.terminalWritten(terminal.index, {TerminalWriteResult::Outcome::OtherModel, {}});
            continue;
        }
        view.terminalWriteStarts(terminal.index);
        view.terminalWritten(terminal.index, writeSettingsTo(terminal.index, settings));
    }
    return true;
}

QStringList differingValues(const ControllerSettings& written, const ControllerSettings& readBack) {
    struct Value {
        const char* name;
        std::uint8_t written;
        std::uint8_t readBack;
        bool asNumber;
    };
    // Bytes of ticks are compared as they go on the line: autonomous mode without off-line mode
    // is sent, and so reads back, as nothing.
    const Value values[] = {
        {"Реле 1", written.relay1Time, readBack.relay1Time, true},
        {"Реле 2", written.relay2Time, readBack.relay2Time, true},
        {"Запрет", written.prohibition, readBack.prohibition, true},
        {"Реле 3", written.relay3Time, readBack.relay3Time, true},
        {"Реле 4", written.relay4Time, readBack.relay4Time, true},
        {"Флаги", packModeFlags(written.flags), packModeFlags(readBack.flags), false},
        {"Управление", packInputBits(written.inputControl), packInputBits(readBack.inputControl),
         false},
        {"Опрос входа", packInputBits(written.inputPoll), packInputBits(readBack.inputPoll), false},
        {"Сирена и двери", packSirenAndDoor(written.sirenAndDoor),
         packSirenAndDoor(readBack.sirenAndDoor), false},
    };
    QStringList differences;
    for (const Value& value : values) {
        if (value.written != value.readBack) {
            // Relay times and the prohibition are shown in decimal. Packed flag and input bytes
            // are shown as two hex digits.
            const auto shown = [&value](std::uint8_t byte) {
                return value.asNumber ? QString::number(byte) : hexPair(byte);
            };
            differences.append(QStringLiteral("%1: записано %2, прочитано %3")
                                   .arg(QString::fromUtf8(value.name), shown(value.written),
                                        shown(value.readBack)));
        }
    }
    return differences;
}

void SettingsOperations::writeOfflineSettings(std::uint8_t index, const OfflineTimes& times,
                                              SettingsView& view) {
    writeAndReadBack(index, offlineWriteParameters(times.cardWaitTime, times.memoryEraseTime),
                     OfflineWriteSettleMs, OfflineSettingsLoaded, view);
}

void SettingsOperations::writeAndReadBack(std::uint8_t index, const QByteArray& pairs, int settleMs,
                                          const char* confirmation, SettingsView& view) {
    // readSettings shows its own failure, so the confirmation appears only when both the send and
    // the read-back succeed.
    if (sendAndSettle(index, pairs, settleMs) && readSettings(index, view)) {
        notifier_.showMessage(QString::fromUtf8(confirmation));
    }
}

bool SettingsOperations::sendAndSettle(std::uint8_t index, const QByteArray& pairs, int settleMs) {
    const QByteArray command = withParameters(exchange_.templates().write, pairs);
    // A failed send returns at once, without the settle wait.
    if (!exchange_.sendFrame(command, index)) {
        return false;
    }
    // The terminal stores the values before it can be read again; the read shows what it kept.
    exchange_.clock().sleep(settleMs);
    return true;
}

}  // namespace kalvor
