#pragma once

#include "serial/LineSettings.h"

#include <QSettings>
#include <QString>
#include <memory>
#include <optional>
#include <utility>

namespace kalvor {

// The per-user settings store under a key such as "Software\Kalvor": the registry on Windows,
// elsewhere the native INI file named after the key's last part (Kalvor/Kalvor.conf).
std::unique_ptr<QSettings> openSettingsStore(const QString& storeKey);

// What the store keeps of the port: the chosen port's name, its line settings, and outside
// Windows the device each COM name stands for (the section "Ports"; otherwise COMn is
// /dev/ttyS(n-1); an absolute path or a device server's address is a device already).
class PortStore {
public:
    static inline const QString DefaultKey = QStringLiteral("Software\\Kalvor");
    // What loadPortName() gives when no port was ever stored.
    static inline const QString NoPort = QStringLiteral("NULL");

    // A device a COM name stands for in this run only, ahead of the store (kalvor --port).
    struct RunDevice {
        QString portName;
        QString device;
    };

    explicit PortStore(QString storeKey = DefaultKey, std::optional<RunDevice> runDevice = {});

    void savePortName(const QString& portName) const;
    QString loadPortName() const;
    // The port to open at start-up: the run's port, or else the stored one.
    QString startupPortName() const;
    // The user chose a port: from now on the store alone says what each name stands for. Copies
    // of this store share the run's device, so it ends for all of them.
    void endRunDevice() const;
    // The line settings under the Windows serial driver's field names (section "DCB"), the
    // counts and flags as the raw bytes of 8-byte floating-point numbers, the rest as integers.
    void saveLineSettings(const LineSettings& settings) const;
    // The settings' flags packed into one word as that driver lays them out.
    static std::uint32_t flagWord(const LineSettings& settings);

    // A store file that cannot be read as one (not text, not readable, not an INI file) is
    // moved aside to "<file>.unreadable" before anything is written, so that nothing of it is
    // lost and the program starts with defaults; the two paths when that happened.
    std::optional<std::pair<QString, QString>> setAsideUnreadable() const;

    QString deviceFor(const QString& portName) const;
    QString storedDevice(const QString& portName) const;
    // An empty device removes the mapping.
    void storeDevice(const QString& portName, const QString& device) const;
    static QString conventionalDevice(const QString& portName);
    static bool mapsNames();

private:
    struct SharedRunDevice;

    std::optional<RunDevice> runDevice() const;

    QString storeKey_;
    // Ended on the line worker while the window thread asks for devices.
    std::shared_ptr<SharedRunDevice> runDevice_;
};

}  // namespace kalvor
