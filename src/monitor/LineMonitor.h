#pragma once

#include "monitor/SensorPacketRecogniser.h"

#include <QByteArray>
#include <cstdint>

namespace kalvor {

class FrameExchange;

// Where the monitor puts what it took from the line and what it answered.
class MonitorView {
public:
    virtual ~MonitorView() = default;
    virtual void showReceived(const QByteArray& bytes) = 0;
    virtual void echoAcknowledgement(const QByteArray& bytes) = 0;
};

// The line monitor: every tick of its timer moves what the line received to the view and,
// when asked, acknowledges the terminals' sensor packets.
class LineMonitor {
public:
    static constexpr int TimerIntervalMs = 100;
    static constexpr int ReadWaitMs = 100;
    // Under continuous traffic a tick stops taking bytes after this long and leaves the rest
    // queued for the next one, so that the window still takes clicks.
    static constexpr int TickLimitMs = 2 * ReadWaitMs;

    explicit LineMonitor(FrameExchange& exchange);

    // Whatever arrived while nobody watched is never shown.
    void start();
    void tick(bool answerSensors, MonitorView& view);

private:
    void acknowledge(std::uint8_t index, MonitorView& view);

    FrameExchange& exchange_;
    SensorPacketRecogniser recogniser_;
    bool endedOnBound_ = false;
};

}  // namespace kalvor
