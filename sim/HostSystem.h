#pragma once

// Where kalvor-sim meets the operating system: the device the program opens, the link to it,
// and the signals that stop the simulator. The only POSIX code of the simulator.

#include <QByteArray>
#include <QString>
#include <memory>

namespace sim {

// The simulator's end of the line: the controlling side of a new pseudo-terminal, or a serial
// device of its own. Reads and writes never block.
class HostPort {
public:
    // Both throw std::runtime_error with the reason when the device can't be had.
    static std::unique_ptr<HostPort> openPseudoTerminal();
    static std::unique_ptr<HostPort> openSerialDevice(const QString& path);

    ~HostPort();
    HostPort(const HostPort&) = delete;
    HostPort& operator=(const HostPort&) = delete;

    // What the program opens as its port.
    QString devicePath() const { return devicePath_; }
    // Becomes readable when bytes come from the program.
    int descriptor() const { return fd_; }

    // Everything waiting; throws std::runtime_error when the device is gone.
    QByteArray readAvailable();
    // What the other side has no room for is lost, as on a line nobody listens to.
    void write(const QByteArray& bytes);

private:
    HostPort(int fd, int heldDeviceFd, QString devicePath);

    int fd_;
    // Our own descriptor of a pseudo-terminal's device side keeps the pair alive while the
    // program has it closed; without it the controlling side reports a hang-up without end.
    int heldDeviceFd_;
    QString devicePath_;
};

// A symbolic link to the device, removed again when it goes if it still points there.
class DeviceLink {
public:
    // Replaces an old symbolic link at `path`, never anything else; throws std::runtime_error.
    DeviceLink(QString path, QString target);
    ~DeviceLink();
    DeviceLink(const DeviceLink&) = delete;
    DeviceLink& operator=(const DeviceLink&) = delete;

private:
    QString path_;
    QString target_;
};

// Turns SIGINT, SIGTERM and SIGHUP into a readable descriptor, so the event loop can end cleanly.
class StopSignals {
public:
    StopSignals();
    ~StopSignals();
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;

    int descriptor() const { return readFd_; }
    // The name of the signal that arrived, after the descriptor became readable.
    QString take();

private:
    int readFd_ = -1;
};

}  // namespace sim
