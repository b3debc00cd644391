#pragma once

#include "LineDevice.h"
#include "SettingsStore.h"

#include <QSerialPort>

// A real serial port; COM names are turned into devices through the "Ports" mapping.
class QSerialLineDevice : public LineDevice {
public:
    explicit QSerialLineDevice(PortNames portNames);

    bool open(const QString& portName, const LineSettings& settings) override;
    bool close() override;
    bool isOpen() const override { return port_.isOpen(); }
    bool discardInput() override;
    std::optional<std::uint8_t> takeByte() override;
    bool waitForByte(int ms) override;
    void write(const QByteArray& bytes, int timeoutMs) override;
    std::optional<std::uint32_t> waitForLineEvent(int ms) override;

private:
    PortNames portNames_;
    QSerialPort port_;
};
