#include "settings/SettingsOperations.h"

#include "protocol/FrameExchange.h"
#include "protocol/Notifier.h"
#include "protocol/TerminalIndex.h"
#include "serial/Clock.h"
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

template <class Parsed>
std::optional<Parsed> SettingsOperations::readFromTerminal(
    int index, const QByteArray& addresses, std::optional<Parsed> (*parse)(const QByteArray&)) {
    const QByteArray command = withParameters(exchange_.templates().read, addresses);
    if (!exchange_.sendFrame(command, std::uint8_t(index))) {
        notifier_.showMessage(QString::fromUtf8(messages::NoAnswer));
        return std::nullopt;
    }
    std::optional<Parsed> parsed;
    if (exchange_.readReply(std::uint8_t(index))) {
        parsed = parse(exchange_.payloadData());
    }
    if (!parsed) {
        notifier_.showMessage(QString::fromUtf8(messages::ReadFailed));
    }
    return parsed;
}

bool SettingsOperations::readSettings(SettingsView& view) {
    view.clearSettings();
    const int index = view.checkedIndex();
    if (index == 0) {
        return false;
    }
    const auto settings = readFromTerminal(index, settingsReadParameters(), &parseSettingsPayload);
    if (!settings) {
        return false;
    }
    view.showSettings(*settings);
    if (settings->flags.autonomousMode) {
        // Its failure is its own to report; the settings have been read.
        readOfflineSettings(view);
    }
    return true;
}

void SettingsOperations::readOfflineSettings(SettingsView& view) {
    view.clearOfflineSettings();
    const int index = view.checkedIndex();
    if (index == 0) {
        return;
    }
    if (const auto offline =
            readFromTerminal(index, offlineReadParameters(), &parseOfflinePayload)) {
        view.showOfflineSettings(*offline);
    }
}

std::optional<std::uint8_t> SettingsOperations::checkedNumber(const NumberEntry& entry) {
    const auto value = numberFieldValue(entry.text);
    if (!value) {
        notifier_.showMessage(invalidParameterMessage(entry.caption));
    }
    return value;
}

void SettingsOperations::writeSettings(const SettingsEntry& entry, SettingsView& view) {
    // The first refused field ends the write before anything is sent.
    const std::pair<const NumberEntry*, std::uint8_t ControllerSettings::*> checkedInOrder[] = {
        {&entry.relay4Time, &ControllerSettings::relay4Time},
        {&entry.relay3Time, &ControllerSettings::relay3Time},
        {&entry.prohibition, &ControllerSettings::prohibition},
        {&entry.relay2Time, &ControllerSettings::relay2Time},
        {&entry.relay1Time, &ControllerSettings::relay1Time},
    };
    ControllerSettings settings;
    for (const auto& [field, value] : checkedInOrder) {
        const auto checked = checkedNumber(*field);
        if (!checked) {
            return;
        }
        settings.*value = *checked;
    }
    settings.flags = entry.flags;
    settings.inputControl = entry.inputControl;
    settings.inputPoll = entry.inputPoll;
    settings.sirenAndDoor = entry.sirenAndDoor;

    const int index = view.checkedIndex();
    if (index == 0) {
        return;
    }
    writeAndReadBack(index, settingsWriteParameters(settings), SettingsWriteSettleMs,
                     SettingsLoaded, view);
}

void SettingsOperations::writeOfflineSettings(const OfflineEntry& entry, SettingsView& view) {
    const auto cardWait = checkedNumber(entry.cardWaitTime);
    if (!cardWait) {
        return;
    }
    const auto memoryErase = checkedNumber(entry.memoryEraseTime);
    if (!memoryErase) {
        return;
    }
    // This write addresses the index the last selection check took, without checking again;
    // an index that check refused must not be written to.
    const int index = view.lastIndex();
    if (!isTerminalIndex(index)) {
        notifier_.showMessage(QString::fromUtf8(messages::WrongTerminalName));
        return;
    }
    writeAndReadBack(index, offlineWriteParameters(*cardWait, *memoryErase), OfflineWriteSettleMs,
                     OfflineSettingsLoaded, view);
}

void SettingsOperations::writeAndReadBack(int index, const QByteArray& pairs, int settleMs,
                                          const char* confirmation, SettingsView& view) {
    const QByteArray command = withParameters(exchange_.templates().write, pairs);
    if (!exchange_.sendFrame(command, std::uint8_t(index))) {
        return;
    }
    // The terminal stores the values before it can be read again; the read shows what it kept.
    exchange_.clock().sleep(settleMs);
    if (readSettings(view)) {
        notifier_.showMessage(QString::fromUtf8(confirmation));
    }
}

}  // namespace kalvor
