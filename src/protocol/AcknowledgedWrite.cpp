#include "protocol/AcknowledgedWrite.h"

#include "protocol/WireBytes.h"
#include "serial/Clock.h"
#include "serial/SerialPort.h"

namespace kalvor {

AcknowledgedWrite::AcknowledgedWrite(SerialPort& port) : port_(port) {}

bool AcknowledgedWrite::write(const QByteArray& frame) {
    // Not reset between attempts: an answer may begin in one and end in a later one.
    bool seenAnswerStart = false;
    for (int attempt = 0; attempt < Attempts; ++attempt) {
        // No answer comes before the terminal has heard the whole frame.
        port_.write(frame, SerialPort::WriteEnd::Left);
        // The answer ends the wait as soon as it is in; continuous traffic cannot stretch it.
        const std::int64_t deadlineUs = port_.clock().nowUs() + std::int64_t(AnswerWaitMs) * 1000;
        while (auto byte = port_.receiveByte(deadlineUs)) {
            if (*byte == AnswerStart) {
                seenAnswerStart = true;
            } else if (*byte == Rejection) {
                ++rejectionCount_;
            } else if (*byte == FrameEnd && seenAnswerStart) {
                return true;
            }
        }
        ++noAnswerCount_;
    }
    return false;
}

void AcknowledgedWrite::resetCounts() {
    noAnswerCount_ = 0;
    rejectionCount_ = 0;
}

}  // namespace kalvor
