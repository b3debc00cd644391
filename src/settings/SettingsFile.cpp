/*
 * Turns the settings fields into a JSON settings file and reads such a file back.
 * settingsFileFromFields checks the entry fields and builds a SettingsFile. settingsFileJson
 * writes it with the format name, the format version, the save time in UTC, the settings object,
 * an offline object holding only the times that are set, and an optional terminal object.
 * parseSettingsFile reverses this through Reader, stopping at the first value it refuses and
 * returning that message. The key tables below are walked by both the writer and the reader, so a
 * key added to one table is both written and required on reading.
 */
#include "settings/SettingsFile.h"

#include "protocol/Cp1251.h"
#include "protocol/HexText.h"
#include "settings/SavedFile.h"
#include "settings/SettingsOperations.h"
#include "settings/TypeTable.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <cmath>
#include <limits>

namespace kalvor {

namespace {

// parseSettingsFile compares the "format" string with this before reading anything else, and
// refuses a file whose name differs.
const QString FormatName = QStringLiteral("Kalvor settings");
// settingsFilePath appends this to a chosen path that has no ".json" ending, and the dialog filter
// matches it.
const QString Extension = QStringLiteral(".kalvor.json");

// Keys of the "settings" object, with the member each one holds.
const std::pair<const char*, std::uint8_t ControllerSettings::*> NumberKeys[] = {
    {"relay1Time", &ControllerSettings::relay1Time},
    {"relay2Time", &ControllerSettings::relay2Time},
    {"prohibition", &ControllerSettings::prohibition},
    {"relay3Time", &ControllerSettings::relay3Time},
    {"relay4Time", &ControllerSettings::relay4Time},
};
// The reader takes the groups in a fixed order: numbers, then flags, then siren and door ticks,
// then inputs. Within each group it follows the table order, so the first refused key is the
// earliest one in that sequence.
const std::pair<const char*, bool ModeFlags::*> FlagKeys[] = {
    {"relay1OffBySensor", &ModeFlags::relay1OffBySensor},
    {"relay2OffBySensor", &ModeFlags::relay2OffBySensor},
    {"readerBlocking", &ModeFlags::readerBlocking},
    {"offlineMode", &ModeFlags::offlineMode},
    {"autonomousMode", &ModeFlags::autonomousMode},
    {"autoOfflineChange", &ModeFlags::autoOfflineChange},
};
const std::pair<const char*, bool SirenAndDoorOptions::*> SirenAndDoorKeys[] = {
    {"sirenOnSensor1", &SirenAndDoorOptions::sirenOnSensor1},
    {"sirenOnSensor2", &SirenAndDoorOptions::sirenOnSensor2},
    {"door1ClosureCheck", &SirenAndDoorOptions::door1ClosureCheck},
    {"door2ClosureCheck", &SirenAndDoorOptions::door2ClosureCheck},
};
// Each input set is written as a list of numbers by inputNumbers and read back by Reader::inputs.
const std::pair<const char*, InputBits ControllerSettings::*> InputKeys[] = {
    {"inputControl", &ControllerSettings::inputControl},
    {"inputPoll", &ControllerSettings::inputPoll},
};
// Both off-line keys are optional. They are written only when the time is set, and read only when
// the key is present.
const char* const CardWaitKey = "cardWaitTime";
const char* const MemoryEraseKey = "memoryEraseTime";

// Inputs are kept as the numbers of the ticked ones, as the window counts them: 1..8.
QJsonArray inputNumbers(const InputBits& bits) {
    QJsonArray numbers;
    for (std::size_t k = 0; k < bits.size(); ++k) {
        if (bits[k]) {
            // Positions are 0-based in the bits and 1-based in the file. For example, bits 0 and 2
            // ticked give [1, 3].
            numbers.append(int(k) + 1);
        }
    }
    return numbers;
}

// Takes values from one object of the file and says what is wrong with one it refuses.
class Reader {
public:
    // `place` prefixes every message, e.g. "settings.", so a refusal names "settings.relay1Time".
    // The root reader uses an empty place.
    Reader(const QJsonObject& object, QString place) : object_(object), place_(std::move(place)) {}

    // Holds only the latest refusal, so callers read it right after a call returns nothing.
    const QString& problem() const { return problem_; }

    std::optional<QJsonValue> value(const char* key) {
        const QJsonValue found = object_.value(QLatin1String(key));
        // Only an absent key is refused here. A null that is present goes on to the kind checks of
        // the caller.
        if (found.isUndefined()) {
            refuse(key, QStringLiteral("отсутствует"));
            return std::nullopt;
        }
        return found;
    }
    std::optional<int> integer(const char* key, int lowest, int highest) {
        const auto found = value(key);
        if (!found) {
            return std::nullopt;
        }
        const double number = found->toDouble();
        if (!found->isDouble() || std::floor(number) != number) {
            refuse(key, QStringLiteral("не целое число"));
            return std::nullopt;
        }
        // Bounds are inclusive. For example, 256 with 0..255 is refused, and the message shows the
        // number and both bounds.
        if (number < lowest || number > highest) {
            refuse(key, QStringLiteral("= %1, а должно быть от %2 до %3")
                            .arg(QString::number(number))
                            .arg(lowest)
                            .arg(highest));
            return std::nullopt;
        }
        // The number is whole and within int bounds at this point, so the conversion is exact.
        return int(number);
    }
    // A byte as the file writes it: two hexadecimal digits.
    std::optional<std::uint8_t> hexPair(const char* key) {
        const auto found = value(key);
        if (!found) {
            return std::nullopt;
        }
        const QString text = found->toString();
        // Only a string of exactly two characters is passed to parsePayloadValues, asking for one
        // value. Anything else goes straight to the refusal.
        const auto byte = found->isString() && text.size() == 2
                              ? parsePayloadValues(text.toLatin1(), 1)
                              : std::nullopt;
        if (!byte) {
            refuse(key, QStringLiteral("не две шестнадцатеричные цифры"));
            return std::nullopt;
        }
        return byte->front();
    }
    std::optional<bool> boolean(const char* key) {
        const auto found = value(key);
        // A missing key has already been refused by value(), so this adds only the kind check.
        if (found && !found->isBool()) {
            refuse(key, QStringLiteral("не true и не false"));
            return std::nullopt;
        }
        return found ? std::optional<bool>(found->toBool()) : std::nullopt;
    }
    std::optional<InputBits> inputs(const char* key) {
        const auto found = value(key);
        if (!found) {
            return std::nullopt;
        }
        InputBits bits{};
        const QJsonArray numbers = found->toArray();
        for (const QJsonValue& number : numbers) {
            const double input = number.toDouble();
            // The loop stops at the first entry that is not a whole number from 1 to 8. That
            // leaves fewer ticked bits than entries, which the count check below refuses.
            if (!number.isDouble() || std::floor(input) != input || input < 1 || input > 8) {
                break;
            }
            bits[std::size_t(input) - 1] = true;
        }
        // The count comparison catches bad entries and duplicates: [1, 1] ticks one bit but has
        // two entries. toArray gives an empty array for a non-array, so isArray is checked
        // separately; otherwise a string would pass as an empty list.
        if (!found->isArray() ||
            int(std::count(bits.begin(), bits.end(), true)) != numbers.size()) {
            refuse(key, QStringLiteral("не список разных номеров входов 1..8"));
            return std::nullopt;
        }
        return bits;
    }

private:
    void refuse(const char* key, const QString& detail) {
        // The message is quoted place and key followed by the detail, e.g. «settings.prohibition»
        // and the reason.
        problem_ = QStringLiteral("«%1%2» %3").arg(place_, QLatin1String(key), detail);
    }

    QJsonObject object_;
    QString place_;
    QString problem_;
};

}  // namespace

FieldsForFile settingsFileFromFields(const SettingsEntry& entry, const OfflineEntry& offline,
                                     std::optional<TerminalRecord> terminal) {
    // A terminal's settings are kept as read, so a terminal holding a 0 can be backed up too.
    const CheckedSettings checked = checkSettingsEntry(entry, &shownNumberValue);
    // `refused` is the first failing field in checkSettingsEntry's order, and its caption names it
    // in the message.
    if (!checked.settings) {
        return {std::nullopt, invalidParameterMessage(checked.refused->caption)};
    }
    SettingsFile file{*checked.settings, std::nullopt, std::nullopt, terminal};
    // The file does not keep the type code, so it is cleared here whatever the entry held.
    file.settings.typeCode = 0;
    for (const auto& [field, time] : {std::pair{&offline.cardWaitTime, &file.cardWaitTime},
                                      std::pair{&offline.memoryEraseTime, &file.memoryEraseTime}}) {
        // An empty off-line field leaves its time unset, so settingsFileJson leaves its key out.
        if (field->text.isEmpty()) {
            continue;
        }
        *time = shownNumberValue(field->text);
        // Text that is present but that shownNumberValue refuses ends the conversion, naming that
        // field's caption.
        if (!*time) {
            return {std::nullopt, invalidParameterMessage(field->caption)};
        }
    }
    return {file, {}};
}

QByteArray settingsFileJson(const SettingsFile& file, const QDateTime& savedAt) {
    QJsonObject settings;
    for (const auto& [key, member] : NumberKeys) {
        // The byte is widened to int so the JSON holds a number rather than a character.
        settings.insert(QLatin1String(key), int(file.settings.*member));
    }
    for (const auto& [key, member] : FlagKeys) {
        settings.insert(QLatin1String(key), file.settings.flags.*member);
    }
    for (const auto& [key, member] : SirenAndDoorKeys) {
        settings.insert(QLatin1String(key), file.settings.sirenAndDoor.*member);
    }
    for (const auto& [key, member] : InputKeys) {
        settings.insert(QLatin1String(key), inputNumbers(file.settings.*member));
    }
    QJsonObject offline;
    if (file.cardWaitTime) {
        offline.insert(QLatin1String(CardWaitKey), int(*file.cardWaitTime));
    }
    if (file.memoryEraseTime) {
        offline.insert(QLatin1String(MemoryEraseKey), int(*file.memoryEraseTime));
    }
    QJsonObject root{
        {QStringLiteral("format"), FormatName},
        {QStringLiteral("formatVersion"), SettingsFileFormatVersion},
        {QStringLiteral("saved"), savedAt.toUTC().toString(Qt::ISODate)},
        {QStringLiteral("settings"), settings},
        {QStringLiteral("offline"), offline},
    };
    if (file.terminal) {
        // Only index and typeCode are read back by parseSettingsFile. "character" is the index
        // byte decoded with fromWire, and model and version come from terminalType; these three
        // are written for a reader of the file.
        const TerminalType type = terminalType(file.terminal->typeCode);
        root.insert(
            QStringLiteral("terminal"),
            QJsonObject{
                {QStringLiteral("index"), hexPair(file.terminal->index)},
                {QStringLiteral("character"), fromWire(QByteArray(1, char(file.terminal->index)))},
                {QStringLiteral("typeCode"), hexPair(file.terminal->typeCode)},
                {QStringLiteral("model"), type.model},
                {QStringLiteral("version"), type.version},
            });
    }
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

SettingsFileRead parseSettingsFile(const QByteArray& bytes) {
    // Empty or whitespace-only input gets its own message instead of a JSON parse error.
    if (bytes.trimmed().isEmpty()) {
        return {std::nullopt, QStringLiteral("файл пуст")};
    }
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError) {
        return {std::nullopt, QStringLiteral("это не JSON (%1, позиция %2)")
                                  .arg(error.errorString())
                                  .arg(error.offset)};
    }
    // A document whose top level is an array gives an empty object here, and the format check then
    // refuses it.
    const QJsonObject root = document.object();
    if (root.value(QStringLiteral("format")).toString() != FormatName) {
        return {std::nullopt, QStringLiteral("это не файл установок Kalvor")};
    }
    Reader rootReader(root, {});
    // The version must be a whole number of at least 1. Versions up to SettingsFileFormatVersion
    // are accepted; newer ones are refused below.
    const auto version = rootReader.integer("formatVersion", 1, std::numeric_limits<int>::max());
    if (!version) {
        return {std::nullopt, rootReader.problem()};
    }
    if (*version > SettingsFileFormatVersion) {
        return {std::nullopt,
                QStringLiteral("версия формата %1 новее той, что понимает программа (%2)")
                    .arg(*version)
                    .arg(SettingsFileFormatVersion)};
    }

    SettingsFile file;
    // A missing or non-object "settings" becomes an empty object, so the first number key is
    // reported as missing.
    Reader settings(root.value(QStringLiteral("settings")).toObject(), QStringLiteral("settings."));
    for (const auto& [key, member] : NumberKeys) {
        const auto number = settings.integer(key, 0, 255);
        if (!number) {
            return {std::nullopt, settings.problem()};
        }
        file.settings.*member = std::uint8_t(*number);
    }
    for (const auto& [key, member] : FlagKeys) {
        const auto tick = settings.boolean(key);
        if (!tick) {
            return {std::nullopt, settings.problem()};
        }
        file.settings.flags.*member = *tick;
    }
    for (const auto& [key, member] : SirenAndDoorKeys) {
        const auto tick = settings.boolean(key);
        if (!tick) {
            return {std::nullopt, settings.problem()};
        }
        file.settings.sirenAndDoor.*member = *tick;
    }
    for (const auto& [key, member] : InputKeys) {
        const auto bits = settings.inputs(key);
        if (!bits) {
            return {std::nullopt, settings.problem()};
        }
        file.settings.*member = *bits;
    }
    const QJsonObject offlineObject = root.value(QStringLiteral("offline")).toObject();
    Reader offline(offlineObject, QStringLiteral("offline."));
    for (const auto& [key, time] : {std::pair{CardWaitKey, &file.cardWaitTime},
                                    std::pair{MemoryEraseKey, &file.memoryEraseTime}}) {
        // An absent key leaves the time unset, but a key that is present must hold a whole number
        // from 0 to 255.
        if (!offlineObject.contains(QLatin1String(key))) {
            continue;
        }
        const auto number = offline.integer(key, 0, 255);
        if (!number) {
            return {std::nullopt, offline.problem()};
        }
        *time = std::uint8_t(*number);
    }
    if (root.contains(QStringLiteral("terminal"))) {
        Reader terminal(root.value(QStringLiteral("terminal")).toObject(),
                        QStringLiteral("terminal."));
        const auto index = terminal.hexPair("index");
        // typeCode is read only after index succeeds, so the one check below reports whichever
        // failed first, and problem() then names it.
        const auto typeCode = index ? terminal.hexPair("typeCode") : std::nullopt;
        if (!typeCode) {
            return {std::nullopt, terminal.problem()};
        }
        file.terminal = TerminalRecord{*index, *typeCode};
    }
    return {file, {}};
}

QString settingsFileFilter() {
    return QStringLiteral("Установки Kalvor (*%1)").arg(Extension);
}

QString settingsFilePath(const QString& chosenPath) {
    // Any path already ending in ".json", in any case (e.g. "a.JSON"), is kept as it is. Otherwise
    // the extension is appended after dropping one trailing dot: "backup." becomes
    // "backup.kalvor.json".
    if (chosenPath.endsWith(QStringLiteral(".json"), Qt::CaseInsensitive)) {
        return chosenPath;
    }
    return (chosenPath.endsWith(u'.') ? chosenPath.chopped(1) : chosenPath) + Extension;
}

QString saveSettingsFile(const SettingsFile& file, const QDateTime& savedAt, const QString& path) {
    // saveWholeFile's result is passed through: a reason, or an empty string on success.
    return saveWholeFile(path, settingsFileJson(file, savedAt));
}

SettingsFileRead loadSettingsFile(const QString& path) {
    QFile in(path);
    // Checked before opening, so a missing path or a directory gets a plain message rather than
    // the device error.
    if (!QFileInfo(path).isFile()) {
        return {std::nullopt, QStringLiteral("файла нет")};
    }
    if (!in.open(QIODevice::ReadOnly)) {
        return {std::nullopt, in.errorString()};
    }
    // One byte over the limit tells a file that is too large without reading all of it.
    const QByteArray bytes = in.read(SettingsFileSizeLimit + 1);
    // With the 64 KB limit, up to 65537 bytes are read. Getting all of them means the file is
    // larger than 65536 bytes, and the message shows 64.
    if (bytes.size() > SettingsFileSizeLimit) {
        return {std::nullopt, QStringLiteral("файл больше %1 КБ, это не файл установок")
                                  .arg(SettingsFileSizeLimit / 1024)};
    }
    // A read error is reported only after the size check, so a file that is too large gets the
    // size message instead.
    if (in.error() != QFileDevice::NoError) {
        return {std::nullopt, in.errorString()};
    }
    return parseSettingsFile(bytes);
}

}  // namespace kalvor
