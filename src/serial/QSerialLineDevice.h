#pragma once

#include "serial/LineDevice.h"
#include "serial/PortStore.h"

#include <QSerialPort>
#include <memory>

namespace kalvor {

// A real serial port; COM names are turned into devices through the "Ports" mapping. The port
// object exists only while open, in the thread that opened it (the line worker's).
class QSerialLineDevice : public LineDevice {
public:
    explicit QSerialLineDevice(PortStore portStore);
    ~QSerialLineDevice() override;

    bool open(const QString& portName, const LineSettings& settings) override;
    bool close() override;
    bool isOpen() const override { return port_ != nullptr; }
    bool discardInput() override;
    std::optional<std::uint8_t> takeByte() override;
    bool waitForByte(int ms) override;
    void write(const QByteArray& bytes, int timeoutMs) override;
    bool drain(int ms) override;
    bool discardOutput() override;
    std::optional<std::uint32_t> waitForLineEvent(int ms) override;
    OpenFailure openFailure() const override { return openFailure_; }
    bool lost() const override { return lost_; }
    bool present(const QString& portName) const override;

private:
    // After a wait or a transfer that failed: a device that is gone is closed at once, so that
    // nothing spins on it.
    void checkStillThere();

    PortStore portStore_;
    std::unique_ptr<QSerialPort> port_;
    LineSettings settings_;
    OpenFailure openFailure_ = OpenFailure::None;
    bool lost_ = false;
};

}  // namespace kalvor
