#include "monitor/LineMonitor.h"

#include "protocol/CommandTemplates.h"
#include "protocol/FrameExchange.h"
#include "serial/Clock.h"
#include "serial/SerialPort.h"

namespace kalvor {

LineMonitor::LineMonitor(FrameExchange& exchange) : exchange_(exchange) {}

void LineMonitor::start() {
    exchange_.port().purgeInput();
    recogniser_.reset();
    endedOnBound_ = false;
}

void LineMonitor::tick(bool answerSensors, MonitorView& view) {
    Clock& clock = exchange_.clock();
    SerialPort& port = exchange_.port();
    // The view shows what the monitor reads and answers as the monitor's own.
    const SerialPort::Untapped untapped(port);
    // A packet that the last tick's bound cut in two came whole on the line: its capture goes
    // on. After a pause on the line, a new capture starts.
    if (!endedOnBound_) {
        recogniser_.reset();
    }
    endedOnBound_ = false;
    const std::int64_t started = clock.nowUs();
    // What one tick takes goes to the view as one run; only an acknowledgement's echo, which
    // must follow the packet it answers, splits it.
    QByteArray received;
    std::uint8_t byte = 0;
    while (port.readByte(byte, ReadWaitMs)) {
        received.append(char(byte));
        if (answerSensors) {
            if (const auto index = recogniser_.feed(byte)) {
                view.showReceived(received);
                received.clear();
                acknowledge(*index, view);
            }
        }
        if (clock.nowUs() - started >= std::int64_t(TickLimitMs) * 1000) {
            endedOnBound_ = true;
            break;
        }
    }
    view.showReceived(received);
}

void LineMonitor::acknowledge(std::uint8_t index, MonitorView& view) {
    const QByteArray& acknowledgement = exchange_.templates().acknowledge;
    // An acknowledgement that goes unanswered is not reported.
    exchange_.sendFrame(acknowledgement, index);
    view.echoAcknowledgement(buildFrame(acknowledgement, index).chopped(1));  // no check byte
}

}  // namespace kalvor
