#include "protocol/FrameExchange.h"

#include "protocol/WireBytes.h"
#include "serial/Clock.h"
#include "serial/SerialPort.h"

#include <algorithm>

namespace kalvor {

namespace {
// A cycle of the reply wait: a 50 ms pause and a read that waits 100 ms.
constexpr std::int64_t CycleUs = 150'000;
// The check byte comes right after the '?': one byte time at 9600 baud, and some slack.
constexpr std::int64_t CheckByteWaitUs = 5'000;
}  // namespace

FrameExchange::FrameExchange(SerialPort& port, Clock& clock)
    : port_(port), clock_(clock), acknowledgedWrite_(port) {}

bool FrameExchange::sendFrame(const QByteArray& commandTemplate, std::uint8_t index, int position) {
    const QByteArray frame = buildFrame(commandTemplate, index, position);
    if (!port_.purgeInput()) {
        return false;
    }
    return acknowledgedWrite_.write(frame);
}

bool FrameExchange::readReply(std::uint8_t expectedIndex, int cycles, bool stoppable) {
    replyBuffer_.fill(0);
    replyCheckByte_.reset();
    std::size_t stored = 0;
    bool started = false;
    // A silent line takes every cycle; a reply ends the wait as soon as it is in, and
    // continuous traffic cannot stretch it.
    const std::int64_t deadlineUs = clock_.nowUs() + std::int64_t(cycles) * CycleUs;
    while (auto byte = port_.receiveByte(deadlineUs, stoppable)) {
        if (*byte == expectedIndex) {
            started = true;
        }
        if (!started) {
            continue;
        }
        replyBuffer_[stored++] = *byte;
        if (*byte == FrameEnd) {
            if (replyBuffer_[1] == ReplySeparator) {
                std::copy(replyBuffer_.begin() + 2, replyBuffer_.begin() + stored,
                          replyPayload_.begin());
                // The check byte that follows must not linger on the line.
                replyCheckByte_ = port_.receiveByte(clock_.nowUs() + CheckByteWaitUs);
                return true;
            }
            started = false;
            stored = 0;
        } else if (stored == replyBuffer_.size()) {
            // No '?' within the buffer: not a reply we can use; hunt for the next one.
            started = false;
            stored = 0;
        }
    }
    return false;
}

bool FrameExchange::probeTerminal(std::uint8_t index) {
    return sendFrame(templates().probe, index);
}

QByteArray FrameExchange::payloadData() const {
    const auto begin = reinterpret_cast<const char*>(replyPayload_.data());
    const auto end = std::find(replyPayload_.begin(), replyPayload_.end(), FrameEnd);
    return QByteArray(begin, qsizetype(end - replyPayload_.begin()));
}

}  // namespace kalvor
