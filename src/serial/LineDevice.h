#pragma once

#include "serial/LineSettings.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <optional>

namespace kalvor {

// Why a device did not open.
enum class OpenFailure {
    None,
    InUse,  // another program holds it
    NoSuchDevice,
    NotSerial,         // a file, a directory, a device that is not a serial port
    PermissionDenied,  // on Linux: the user is not in the group dialout
    // A device server on the network:
    BadAddress,          // not written as tcp://HOST:PORT or rfc2217://HOST:PORT
    HostNotFound,        // no host of that name
    Refused,             // the host is there, but nothing takes connections at that port
    NoRoute,             // the network does not reach the host
    TimedOut,            // no answer within the time an open may take
    PortControlRefused,  // the server does not let us set its port (RFC 2217)
    Other,
};

// The platform layer under SerialPort: one serial device, opened exclusively by name.
// The real one sits on QSerialPort; tests put the simulated line here.
class LineDevice {
public:
    virtual ~LineDevice() = default;

    // Opens the named port (a COM name, a device path or a device server's address) exclusively
    // with the given settings.
    virtual bool open(const QString& portName, const LineSettings& settings) = 0;
    virtual bool close() = 0;
    virtual bool isOpen() const = 0;

    // Throws away everything received and not yet taken.
    virtual bool discardInput() = 0;
    // The oldest received byte, if one is already waiting; never waits.
    virtual std::optional<std::uint8_t> takeByte() = 0;
    // Waits up to `ms` milliseconds until a byte is waiting; true when one is.
    virtual bool waitForByte(int ms) = 0;
    // Transmits the bytes, waiting at most `timeoutMs` for them to leave.
    virtual void write(const QByteArray& bytes, int timeoutMs) = 0;
    // Waits up to `ms` until everything written has left the device, not only the program (a
    // write may end once the driver holds the bytes); true when it has.
    virtual bool drain(int ms) = 0;
    // Throws away everything written that has not left yet.
    virtual bool discardOutput() = 0;

    // Waits up to `ms` for a change of CTS; the events seen (0x0008 for CTS), or nothing when
    // this device cannot report line events at all.
    virtual std::optional<std::uint32_t> waitForLineEvent(int ms) = 0;

    // Why the last open() failed.
    virtual OpenFailure openFailure() const = 0;
    // Whether the named port's device is there to be opened (an adapter plugged in).
    virtual bool present(const QString& portName) const = 0;
    // True once the open device went away (an adapter pulled, the other end gone); it is closed
    // then, and stays so until opened again.
    virtual bool lost() const = 0;
};

}  // namespace kalvor
