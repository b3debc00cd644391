#pragma once

#include "monitor/TrafficLog.h"
#include "serial/SerialPort.h"

#include <QByteArray>
#include <functional>

namespace kalvor {

// Gathers the bytes of the program's own exchanges, as the port moves them, into runs of one
// direction each, and hands every finished run on (to the window, where the log takes it).
// Lives on the thread that talks on the line.
class ExchangeRecorder : public TrafficTap {
public:
    using Sink = std::function<void(const QByteArray& bytes, TrafficLog::Direction direction,
                                    qint64 timeMs)>;
    // A run's time is when its first byte moved, in ms since the epoch.
    explicit ExchangeRecorder(Sink sink);

    void received(std::uint8_t byte) override;
    void sent(const QByteArray& bytes) override;
    // Hands on the run under way: its job has ended.
    void flush();

private:
    void continueRun(TrafficLog::Direction direction);

    Sink sink_;
    QByteArray bytes_;
    TrafficLog::Direction direction_ = TrafficLog::Direction::Received;
    qint64 timeMs_ = 0;
};

}  // namespace kalvor
