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
    // `nowMs` gives the time of a run's first byte, in ms since the epoch.
    ExchangeRecorder(Sink sink, std::function<qint64()> nowMs);

    void received(std::uint8_t byte) override;
    void sent(const QByteArray& bytes) override;
    // Hands on the run under way: its job has ended.
    void flush();

private:
    void continueRun(TrafficLog::Direction direction);

    Sink sink_;
    std::function<qint64()> nowMs_;
    QByteArray bytes_;
    TrafficLog::Direction direction_ = TrafficLog::Direction::Received;
    qint64 timeMs_ = 0;
};

}  // namespace kalvor
