/*
 * Opens the per-user settings store and maps COM port names to device paths. On Windows the store
 * is a key under HKEY_CURRENT_USER and names pass through unchanged; elsewhere a name is first
 * looked up in the store's Ports section, then falls back to COMn as /dev/ttyS(n-1). Each lookup
 * or write opens its own store object, so nothing is held between calls.
 */
#include "SettingsStore.h"

#include <QDir>
#include <QRegularExpression>

std::unique_ptr<QSettings> openSettingsStore(const QString& storeKey) {
#ifdef Q_OS_WIN
    return std::make_unique<QSettings>(QStringLiteral("HKEY_CURRENT_USER\\") + storeKey,
                                       QSettings::NativeFormat);
#else
    // section with -1 keeps what follows the last backslash: "Software\Kalvor" gives "Kalvor",
    // used as both organization and application name.
    const QString name = storeKey.section(QLatin1Char('\\'), -1);
    return std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope, name, name);
#endif
}

bool PortNames::mapsNames() {
#ifdef Q_OS_WIN
    return false;
#else
    return true;
#endif
}

QString PortNames::conventionalDevice(const QString& portName) {
    // Only COM and a number without a leading zero match, in any letter case: "com3" gives
    // /dev/ttyS2, while "COM0" or "COM03" comes back unchanged.
    static const QRegularExpression comName(QStringLiteral("^COM([1-9][0-9]*)$"),
                                            QRegularExpression::CaseInsensitiveOption);
    const auto match = comName.match(portName);
    if (!match.hasMatch()) {
        return portName;
    }
    return QStringLiteral("/dev/ttyS%1").arg(match.captured(1).toInt() - 1);
}

QString PortNames::storedDevice(const QString& portName) const {
    auto store = openSettingsStore(storeKey_);
    return store->value(QStringLiteral("Ports/") + portName).toString();
}

void PortNames::storeDevice(const QString& portName, const QString& device) const {
    auto store = openSettingsStore(storeKey_);
    const QString key = QStringLiteral("Ports/") + portName;
    // An empty device removes the entry, so deviceFor falls back to the conventional name.
    if (device.isEmpty()) {
        store->remove(key);
    } else {
        store->setValue(key, device);
    }
}

QString PortNames::deviceFor(const QString& portName) const {
    if (!mapsNames() || QDir::isAbsolutePath(portName)) {
        return portName;
    }
    const QString stored = storedDevice(portName);
    return stored.isEmpty() ? conventionalDevice(portName) : stored;
}
