/*
 * Opens the port through SerialPort and keeps the name, line settings and COM-name device in
 * PortStore only after a successful open; openStoredPort serves start-up, connect serves a user's
 * choice.
 */
#include "serial/PortConnection.h"

#include "serial/SerialPort.h"

namespace kalvor {

namespace {
const QString DefaultDefinition = QStringLiteral("baud=9600 parity=N data=8 stop=1");
}  // namespace

PortConnection::PortConnection(SerialPort& port, const PortStore& store)
    : port_(port), store_(store) {}

QString PortConnection::openStoredPort(bool& opened) {
    // The defaults give a nonzero baud rate, without which SerialPort::open refuses.
    port_.setDefaults();
    const QString portName = store_.startupPortName();
    // The && skips the open for NoPort, leaving opened false.
    opened = portName != PortStore::NoPort && port_.open(portName);
    return portName;
}

bool PortConnection::connect(const PortChoice& choice) {
    port_.close();
    store_.endRunDevice();
    // The device is tried with the open; it stays only if the port opened.
    const QString previousDevice = choice.device ? store_.storedDevice(choice.portName) : QString();
    if (choice.device) {
        const bool conventional = *choice.device == PortStore::conventionalDevice(choice.portName);
        // A device equal to the conventional one is stored as empty, which removes the entry; e.g.
        // COM2 with /dev/ttyS1 keeps no mapping.
        store_.storeDevice(choice.portName, conventional ? QString() : *choice.device);
    }
    // With no baud rate yet, the port is opened with the fixed 9600, no parity, 8 data bits, 1
    // stop bit definition instead.
    const bool opened = port_.baudRate() != 0
                            ? port_.open(choice.portName)
                            : port_.openWithDefinition(choice.portName, DefaultDefinition);
    if (opened) {
        store_.savePortName(choice.portName);
        store_.saveLineSettings(port_.settings());
    } else if (choice.device) {
        // Puts back the mapping read before; an empty one removes the entry again.
        store_.storeDevice(choice.portName, previousDevice);
    }
    return opened;
}

bool PortConnection::reopen(const QString& portName) {
    port_.close();
    return port_.open(portName);
}

bool PortConnection::present(const QString& portName) const {
    return port_.present(portName);
}

OpenFailure PortConnection::openFailure() const {
    return port_.openFailure();
}

std::uint32_t PortConnection::baudRate() const {
    return port_.baudRate();
}

}  // namespace kalvor
