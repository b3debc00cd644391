#include "serial/QSerialLineDevice.h"

#include <QDeadlineTimer>

namespace kalvor {

QSerialLineDevice::QSerialLineDevice(PortStore portStore) : portStore_(std::move(portStore)) {}

QSerialLineDevice::~QSerialLineDevice() = default;

namespace {
QSerialPort::Parity parityOf(std::uint8_t parity) {
    switch (parity) {
        case 1:
            return QSerialPort::OddParity;
        case 2:
            return QSerialPort::EvenParity;
        case 3:
            return QSerialPort::MarkParity;
        case 4:
            return QSerialPort::SpaceParity;
        default:
            return QSerialPort::NoParity;
    }
}

QSerialPort::FlowControl flowOf(const LineSettings& s) {
    if (s.fOutxCtsFlow != 0 || s.fRtsControl == LineSettings::RtsHandshake) {
        return QSerialPort::HardwareControl;
    }
    if (s.fOutX != 0 || s.fInX != 0) {
        return QSerialPort::SoftwareControl;
    }
    return QSerialPort::NoFlowControl;
}
}  // namespace

bool QSerialLineDevice::open(const QString& portName, const LineSettings& settings) {
    if (port_) {
        return false;
    }
    auto port = std::make_unique<QSerialPort>();
    port->setPortName(portStore_.deviceFor(portName));
    if (!port->open(QIODevice::ReadWrite)) {
        return false;
    }
    // Like the driver, a setting the port refuses does not fail the open.
    port->setBaudRate(qint32(settings.BaudRate));
    port->setDataBits(QSerialPort::DataBits(settings.ByteSize ? settings.ByteSize : 8));
    port->setParity(parityOf(settings.Parity));
    port->setStopBits(settings.StopBits == 2   ? QSerialPort::TwoStop
                      : settings.StopBits == 1 ? QSerialPort::OneAndHalfStop
                                               : QSerialPort::OneStop);
    port->setFlowControl(flowOf(settings));
    port_ = std::move(port);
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
            return port_->bytesAvailable() > 0;
        }
    }
    return true;
}

void QSerialLineDevice::write(const QByteArray& bytes, int timeoutMs) {
    if (!port_) {
        return;
    }
    port_->write(bytes);
    port_->waitForBytesWritten(timeoutMs);
}

std::optional<std::uint32_t> QSerialLineDevice::waitForLineEvent(int) {
    // QSerialPort has no wait for a modem-status change.
    return std::nullopt;
}

}  // namespace kalvor
