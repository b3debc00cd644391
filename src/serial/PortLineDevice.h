#pragma once

#include "serial/LineDevice.h"
#include "serial/NetworkLineDevice.h"
#include "serial/PortStore.h"
#include "serial/QSerialLineDevice.h"

namespace kalvor {

// The line behind a COM name, whatever it is: the serial port its device names, or a device
// server when the name stands for a network address (tcp://, rfc2217://). Each open goes to
// the one the name stands for then; everything after it goes to that one.
class PortLineDevice : public LineDevice {
public:
    explicit PortLineDevice(PortStore portStore);

    bool open(const QString& portName, const LineSettings& settings) override;
    bool close() override { return active_->close(); }
    bool isOpen() const override { return active_->isOpen(); }
    bool discardInput() override { return active_->discardInput(); }
    std::optional<std::uint8_t> takeByte() override { return active_->takeByte(); }
    bool waitForByte(int ms) override { return active_->waitForByte(ms); }
    void write(const QByteArray& bytes, int timeoutMs) override {
        active_->write(bytes, timeoutMs);
    }
    bool drain(int ms) override { return active_->drain(ms); }
    bool discardOutput() override { return active_->discardOutput(); }
    std::optional<std::uint32_t> waitForLineEvent(int ms) override {
        return active_->waitForLineEvent(ms);
    }
    OpenFailure openFailure() const override { return active_->openFailure(); }
    bool lost() const override { return active_->lost(); }
    bool present(const QString& portName) const override;

private:
    PortStore portStore_;
    QSerialLineDevice serial_;
    NetworkLineDevice network_;
    LineDevice* active_ = &serial_;
};

}  // namespace kalvor
