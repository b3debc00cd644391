#include "serial/SerialPort.h"

#include "serial/Clock.h"

#include <algorithm>
#include <limits>

namespace kalvor {

namespace {
constexpr int WaitPerByteMs = 10;
constexpr int StopCheckMs = 50;
}  // namespace

SerialPort::SerialPort(LineDevice& device, Clock& clock) : device_(device), clock_(clock) {}

LineSettings SerialPort::defaultSettings() {
    LineSettings settings;
    settings.baudRate = 9600;
    settings.dataBits = 8;
    settings.ctsFlow = true;
    settings.rtsControl = LineSettings::RtsControl::Handshake;
    return settings;
}

void SerialPort::setDefaults() {
    lineSettings_ = defaultSettings();
}

bool SerialPort::open(const QString& portName) {
    if (lineSettings_.baudRate == 0) {
        return false;
    }
    return openDevice(portName);
}

bool SerialPort::openWithDefinition(const QString& portName, const QString& definition) {
    lineSettings_.applyModeDefinition(definition);
    return openDevice(portName);
}

bool SerialPort::openDevice(const QString& portName) {
    handle_ = device_.open(portName, lineSettings_) ? Handle::Open : Handle::Invalid;
    openName_ = portName;
    return handle_ == Handle::Open;
}

bool SerialPort::deviceLost() {
    if (handle_ != Handle::Open || !device_.lost()) {
        return false;
    }
    handle_ = Handle::Invalid;
    if (lostHandler_) {
        lostHandler_(openName_);
    }
    return true;
}

bool SerialPort::close() {
    if (handle_ != Handle::Open || !device_.close()) {
        return false;
    }
    handle_ = Handle::NotOpened;
    return true;
}

bool SerialPort::purgeInput() {
    return usable() && device_.discardInput() && !deviceLost();
}

bool SerialPort::discardOutput() {
    return handle_ == Handle::Open && device_.discardOutput() && !deviceLost();
}

bool SerialPort::drainOutput(qsizetype size) {
    const std::int64_t deadlineUs = clock_.nowUs() + std::int64_t(writeWaitFor(size)) * 1000;
    while (usable() && !stopFlag_.requested()) {
        // In slices, so that a wish to stop is seen soon.
        const std::int64_t remainingMs = (deadlineUs - clock_.nowUs() + 999) / 1000;
        if (device_.drain(int(std::clamp<std::int64_t>(remainingMs, 0, StopCheckMs)))) {
            return !deviceLost();
        }
        if (deviceLost() || remainingMs <= 0) {
            return false;
        }
    }
    return false;
}

std::optional<std::uint8_t> SerialPort::taken(std::optional<std::uint8_t> byte) {
    if (byte && tap_ != nullptr) {
        tap_->received(*byte);
    }
    return byte;
}

bool SerialPort::readByte(std::uint8_t& byte, int waitMs) {
    if (!usable()) {
        return false;
    }
    if (auto waiting = taken(device_.takeByte())) {
        byte = *waiting;
        return true;
    }
    // The read gives up at the port after a few milliseconds, but the caller sleeps its whole
    // wait regardless; a byte arriving after the port's limit stays queued for the next read.
    const std::int64_t started = clock_.nowUs();
    const bool arrived = device_.waitForByte(std::min(waitMs, PortReadLimitMs));
    if (deviceLost()) {
        return false;
    }
    const int remainingMs = waitMs - int((clock_.nowUs() - started) / 1000);
    if (remainingMs > 0) {
        clock_.sleep(remainingMs);
    }
    if (!arrived) {
        return false;
    }
    auto received = taken(device_.takeByte());
    if (!received) {
        return false;
    }
    byte = *received;
    return true;
}

std::optional<std::uint8_t> SerialPort::receiveByte(std::int64_t deadlineUs, bool stoppable) {
    if (!usable()) {
        return std::nullopt;
    }
    for (;;) {
        if (auto waiting = taken(device_.takeByte())) {
            return waiting;
        }
        const std::int64_t remainingUs = deadlineUs - clock_.nowUs();
        if (remainingUs <= 0 || abandoned_ || (stoppable && stopFlag_.requested())) {
            return std::nullopt;
        }
        // In slices, so that a wish to stop is seen soon.
        const std::int64_t remainingMs = (remainingUs + 999) / 1000;
        const int sliceMs =
            int(stoppable ? std::min<std::int64_t>(remainingMs, StopCheckMs) : remainingMs);
        device_.waitForByte(sliceMs);
        if (deviceLost()) {
            return std::nullopt;
        }
    }
}

bool SerialPort::lineEventGateOpen(int waitMs) {
    if (handle_ == Handle::Open) {
        // A device that cannot report line events at all (a plain POSIX tty, a USB adapter
        // without modem-status events) counts as having reported the CTS change: the gate is
        // open, otherwise such a port could never write.
        const auto events = device_.waitForLineEvent(waitMs);
        if (!events) {
            return true;
        }
        if (*events != 0) {
            eventWord_ = *events;
        }
    }
    return (eventWord_ & CtsChanged) != 0;
}

int SerialPort::writeWaitFor(qsizetype size) {
    return int(std::min<qint64>(qint64(WaitPerByteMs) * size, std::numeric_limits<int>::max()));
}

std::int64_t SerialPort::wireTimeUs(qsizetype size) const {
    return lineSettings_.wireTimeUs(size);
}

void SerialPort::write(const QByteArray& bytes, WriteEnd end) {
    const int writeWaitMs = writeWaitFor(bytes.size());
    if (!lineEventGateOpen(writeWaitMs) || !usable()) {
        return;
    }
    const std::int64_t startedUs = clock_.nowUs();
    device_.write(bytes, writeWaitMs);
    if (tap_ != nullptr) {
        tap_->sent(bytes);
    }
    // A write may end while the driver still holds the bytes; their time to leave stays the
    // bound.
    if (end == WriteEnd::Left) {
        const std::int64_t spentMs = (clock_.nowUs() - startedUs) / 1000;
        device_.drain(int(std::max<std::int64_t>(0, writeWaitMs - spentMs)));
    }
    deviceLost();
}

}  // namespace kalvor
