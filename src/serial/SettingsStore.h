#pragma once

#include <QSettings>
#include <QString>
#include <memory>

// The per-user settings store under a key such as "Software\Kalvor": the registry on Windows,
// elsewhere the native INI file named after the key's last part (Kalvor/Kalvor.conf).
std::unique_ptr<QSettings> openSettingsStore(const QString& storeKey);

// Outside Windows a COM name stands for a device: the store's section "Ports" may name it,
// otherwise COMn is /dev/ttyS(n-1). An absolute path is a device already.
class PortNames {
public:
    explicit PortNames(QString storeKey) : storeKey_(std::move(storeKey)) {}

    QString deviceFor(const QString& portName) const;
    QString storedDevice(const QString& portName) const;
    void storeDevice(const QString& portName, const QString& device) const;
    static QString conventionalDevice(const QString& portName);
    static bool mapsNames();

private:
    QString storeKey_;
};
