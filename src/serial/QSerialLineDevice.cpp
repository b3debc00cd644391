#include "serial/QSerialLineDevice.h"

#include <QDeadlineTimer>
#include <QFileInfo>
#include <QThread>
#include <algorithm>

#ifdef Q_OS_UNIX
#include <sys/ioctl.h>
#include <termios.h>
#endif

namespace kalvor {

QSerialLineDevice::QSerialLineDevice(PortStore portStore) : portStore_(std::move(portStore)) {}

QSerialLineDevice::~QSerialLineDevice() = default;

namespace {
QSerialPort::Parity parityOf(LineSettings::Parity parity) {
    switch (parity) {
        case LineSettings::Parity::None:
            break;
        case LineSettings::Parity::Odd:
            return QSerialPort::OddParity;
        case LineSettings::Parity::Even:
            return QSerialPort::EvenParity;
        case LineSettings::Parity::Mark:
            return QSerialPort::MarkParity;
        case LineSettings::Parity::Space:
            return QSerialPort::SpaceParity;
    }
    return QSerialPort::NoParity;
}

QSerialPort::StopBits stopBitsOf(LineSettings::StopBits stopBits) {
    switch (stopBits) {
        case LineSettings::StopBits::One:
            break;
        case LineSettings::StopBits::OneAndHalf:
#ifdef Q_OS_UNIX
            // A terminal device has one stop bit or two, and Qt sets one for one and a half
            // there. The drivers send the long stop as one and a half with five data bits, the
            // only size that has them, and a receiver set for one and a half takes two.
            return QSerialPort::TwoStop;
#else
            return QSerialPort::OneAndHalfStop;
#endif
        case LineSettings::StopBits::Two:
            return QSerialPort::TwoStop;
    }
    return QSerialPort::OneStop;
}

OpenFailure failureOf(const QString& device, QSerialPort::SerialPortError error) {
    const QFileInfo info(device);
    if (!info.exists()) {
        return OpenFailure::NoSuchDevice;
    }
    if (!info.isReadable() || !info.isWritable()) {
        return OpenFailure::PermissionDenied;
    }
    switch (error) {
        case QSerialPort::DeviceNotFoundError:
            return OpenFailure::NoSuchDevice;
        case QSerialPort::PermissionError:
            // Readable and writable for us: the device is locked by whoever holds it.
            return OpenFailure::InUse;
        case QSerialPort::UnsupportedOperationError:
            return OpenFailure::NotSerial;
        default:
            return info.isDir() || info.isFile() ? OpenFailure::NotSerial : OpenFailure::Other;
    }
}

QSerialPort::FlowControl flowOf(const LineSettings& s) {
    switch (s.flowControl()) {
        case LineSettings::FlowControl::Hardware:
            return QSerialPort::HardwareControl;
        case LineSettings::FlowControl::Software:
            return QSerialPort::SoftwareControl;
        case LineSettings::FlowControl::None:
            break;
    }
    return QSerialPort::NoFlowControl;
}
}  // namespace

bool QSerialLineDevice::open(const QString& portName, const LineSettings& settings) {
    if (port_) {
        return false;
    }
    const QString device = portStore_.deviceFor(portName);
    auto port = std::make_unique<QSerialPort>();
    port->setPortName(device);
    if (!port->open(QIODevice::ReadWrite)) {
        openFailure_ = failureOf(device, port->error());
        return false;
    }
    openFailure_ = OpenFailure::None;
    lost_ = false;
    // Like the driver, a setting the port refuses does not fail the open.
    port->setBaudRate(qint32(settings.baudRate));
    port->setDataBits(QSerialPort::DataBits(settings.dataBits != 0 ? settings.dataBits : 8));
    port->setParity(parityOf(settings.parity));
    port->setStopBits(stopBitsOf(settings.stopBits));
    port->setFlowControl(flowOf(settings));
    // DTR as the line settings say (off unless asked for); a device without modem lines, such
    // as a pseudo-terminal, refuses, which is no fault of the line.
    port->setDataTerminalReady(settings.dtrControl == LineSettings::DtrControl::Enable);
    port->clearError();
    port_ = std::move(port);
    settings_ = settings;
    return true;
}

bool QSerialLineDevice::close() {
    if (!port_) {
        return false;
    }
    port_->close();
    port_.reset();
    return true;
}

bool QSerialLineDevice::discardInput() {
    if (!port_) {
        return false;
    }
    port_->waitForReadyRead(0);
    port_->clear(QSerialPort::Input);
    port_->readAll();
    return true;
}

std::optional<std::uint8_t> QSerialLineDevice::takeByte() {
    if (!port_) {
        return std::nullopt;
    }
    if (port_->bytesAvailable() == 0) {
        port_->waitForReadyRead(0);
    }
    char byte = 0;
    if (port_->read(&byte, 1) != 1) {
        return std::nullopt;
    }
    return std::uint8_t(byte);
}

bool QSerialLineDevice::waitForByte(int ms) {
    if (!port_) {
        return false;
    }
    QDeadlineTimer deadline(ms);
    while (port_->bytesAvailable() == 0) {
        const qint64 remaining = deadline.remainingTime();
        if (remaining <= 0 || !port_->waitForReadyRead(int(remaining))) {
            const bool waiting = port_->bytesAvailable() > 0;
            checkStillThere();
            return waiting;
        }
    }
    return true;
}

void QSerialLineDevice::write(const QByteArray& bytes, int timeoutMs) {
    if (!port_) {
        return;
    }
    if (port_->write(bytes) < 0 || !port_->waitForBytesWritten(timeoutMs)) {
        checkStillThere();
    }
}

bool QSerialLineDevice::drain(int ms) {
    if (!port_) {
        return false;
    }
    const QDeadlineTimer deadline(std::max(0, ms));
    // Qt's own buffer first: what is still there the driver has not even seen.
    while (port_->bytesToWrite() > 0) {
        if (deadline.hasExpired() || !port_->waitForBytesWritten(int(deadline.remainingTime()))) {
            checkStillThere();
            return false;
        }
    }
#ifdef Q_OS_UNIX
    // Then the driver's queue, which a line held by CTS may never empty: looked at again about
    // when it should be out at the line's speed.
    constexpr qint64 LongestLookMs = 20;
    for (;;) {
        int queued = 0;
        if (::ioctl(int(port_->handle()), TIOCOUTQ, &queued) != 0 || queued <= 0) {
            return true;
        }
        if (deadline.hasExpired()) {
            return false;
        }
        const qint64 outMs =
            std::clamp<qint64>(settings_.wireTimeUs(queued) / 1000, 1, LongestLookMs);
        QThread::msleep(ulong(std::min(outMs, std::max<qint64>(1, deadline.remainingTime()))));
    }
#else
    return true;
#endif
}

bool QSerialLineDevice::discardOutput() {
    return port_ && port_->clear(QSerialPort::Output);
}

bool QSerialLineDevice::present(const QString& portName) const {
    return QFileInfo::exists(portStore_.deviceFor(portName));
}

void QSerialLineDevice::checkStillThere() {
    switch (port_->error()) {
        case QSerialPort::ResourceError:
        case QSerialPort::ReadError:
        case QSerialPort::WriteError:
        case QSerialPort::DeviceNotFoundError:
            lost_ = true;
            close();
            break;
        default:
            port_->clearError();
            break;
    }
}

std::optional<std::uint32_t> QSerialLineDevice::waitForLineEvent(int) {
    // QSerialPort has no wait for a modem-status change.
    return std::nullopt;
}

}  // namespace kalvor
