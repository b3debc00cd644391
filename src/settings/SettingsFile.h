#pragma once

#include "settings/SettingsCodec.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <cstdint>
#include <optional>

namespace kalvor {

struct OfflineEntry;
struct SettingsEntry;

// The terminal the settings were read from. Its type code tells the model the settings are of;
// its index is kept for the record only.
struct TerminalRecord {
    std::uint8_t index = 0;
    std::uint8_t typeCode = 0;
};

// What a settings file keeps of the settings fields. The type code of `settings` is not used.
struct SettingsFile {
    ControllerSettings settings;
    // Off-line times; nothing where the field was empty.
    std::optional<std::uint8_t> cardWaitTime;
    std::optional<std::uint8_t> memoryEraseTime;
    std::optional<TerminalRecord> terminal;
};

inline constexpr int SettingsFileFormatVersion = 1;
// A settings file is a few hundred bytes; anything far larger is not one.
inline constexpr qint64 SettingsFileSizeLimit = 64 * 1024;

// The fields as a file keeps them, or the message refusing the first field that holds what no
// read could have shown; an off-line time may also be empty.
struct FieldsForFile {
    std::optional<SettingsFile> file;
    QString refusal;
};
FieldsForFile settingsFileFromFields(const SettingsEntry& entry, const OfflineEntry& offline,
                                     std::optional<TerminalRecord> terminal);

QByteArray settingsFileJson(const SettingsFile& file, const QDateTime& savedAt);

// The file's settings, or what is wrong with it: the first value that is missing, of the
// wrong kind or out of range, named by its place in the file.
struct SettingsFileRead {
    std::optional<SettingsFile> file;
    QString problem;
};
SettingsFileRead parseSettingsFile(const QByteArray& bytes);

// The dialog's filter, and the path with the file's extension added when it has none.
QString settingsFileFilter();
QString settingsFilePath(const QString& chosenPath);

// An existing file is replaced only once everything is written. The reason it could not be
// written, or an empty string.
QString saveSettingsFile(const SettingsFile& file, const QDateTime& savedAt, const QString& path);
SettingsFileRead loadSettingsFile(const QString& path);

}  // namespace kalvor
