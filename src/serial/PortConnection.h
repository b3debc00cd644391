#pragma once

#include "serial/LineDevice.h"
#include "serial/PortStore.h"

#include <QString>
#include <optional>

namespace kalvor {

class SerialPort;

// What the user chose in the port dialog: a port name and, where COM names stand for devices,
// the device typed or picked for it.
struct PortChoice {
    QString portName;
    std::optional<QString> device;
};

// Opens the port the store names at start-up and the ports the user chooses, and keeps in the
// store only a choice that opened.
class PortConnection {
public:
    PortConnection(SerialPort& port, const PortStore& store);

    // A store that cannot be read is set aside first (see PortStore::setAsideUnreadable).
    std::optional<std::pair<QString, QString>> setAsideUnreadableStore() const {
        return store_.setAsideUnreadable();
    }
    // Sets the default line settings and opens the run's port or the stored one; its name,
    // NoPort when there is none (then nothing is opened).
    QString openStoredPort(bool& opened);
    // Closes the port and opens the chosen one; the store keeps the name, the line settings and
    // the device only when it opened. A device given for the run alone no longer stands in.
    bool connect(const PortChoice& choice);
    // Opens `portName` again after its device went away and came back.
    bool reopen(const QString& portName);
    std::uint32_t baudRate() const;
    // Why the last open failed.
    OpenFailure openFailure() const;
    // Whether the port's device is there to be opened, and which device that is.
    bool present(const QString& portName) const;
    QString deviceFor(const QString& portName) const { return store_.deviceFor(portName); }

private:
    SerialPort& port_;
    const PortStore& store_;
};

}  // namespace kalvor
