/*
 * Groups the bytes the port moves into single-direction runs and passes each finished run, with
 * its direction and start time, to the sink.
 */
#include "monitor/ExchangeRecorder.h"

#include <QDateTime>
#include <utility>

namespace kalvor {

ExchangeRecorder::ExchangeRecorder(Sink sink) : sink_(std::move(sink)) {}

void ExchangeRecorder::received(std::uint8_t byte) {
    continueRun(TrafficLog::Direction::Received);
    bytes_.append(char(byte));
}

void ExchangeRecorder::sent(const QByteArray& bytes) {
    continueRun(TrafficLog::Direction::Sent);
    bytes_.append(bytes);
}

void ExchangeRecorder::flush() {
    if (!bytes_.isEmpty()) {
        // std::exchange empties the buffer before the sink runs, so the sink owns the run and the
        // next byte starts a fresh one.
        sink_(std::exchange(bytes_, QByteArray()), direction_, timeMs_);
    }
}

// Example: sending "AB" and then receiving one byte flushes "AB" as Sent and starts a Received run
// timed at that byte.
void ExchangeRecorder::continueRun(TrafficLog::Direction direction) {
    if (!bytes_.isEmpty() && direction == direction_) {
        return;
    }
    flush();
    direction_ = direction;
    timeMs_ = QDateTime::currentMSecsSinceEpoch();
}

}  // namespace kalvor
