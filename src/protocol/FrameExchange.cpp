#include "FrameExchange.h"

#include "Clock.h"
#include "SerialPort.h"

#include <algorithm>

namespace {
constexpr int CycleSleepMs = 50;
constexpr int ReplyByteWaitMs = 100;
constexpr std::uint8_t EndOfReply = '?';
constexpr std::uint8_t AfterIndex = ':';
}  // namespace

FrameExchange::FrameExchange(SerialPort& port, Clock& clock) : port_(port), clock_(clock) {}

std::uint8_t FrameExchange::checkByte(const QByteArray& bytes) {
    std::uint8_t check = 0;
    for (char byte : bytes) {
        check ^= std::uint8_t(byte);
    }
    return check;
}

QByteArray FrameExchange::buildFrame(const QByteArray& commandTemplate, std::uint8_t index,
                                     int position) {
    QByteArray frame = commandTemplate;
    const qsizetype at = std::clamp<qsizetype>(position - 1, 0, frame.size());
    frame.insert(at, 2, char(index));
    frame.append(char(checkByte(frame)));
    return frame;
}

bool FrameExchange::SendFrame(const QByteArray& commandTemplate, std::uint8_t index, int position) {
    const QByteArray frame = buildFrame(commandTemplate, index, position);
    if (!port_.PurgeInput()) {
        return false;
    }
    return port_.Write(frame, false);
}

int FrameExchange::replyCycles() const {
    if (!MemoryTestActive) {
        return ReplyCycles;
    }
    return smallMemorySelected() ? SmallMemoryTestCycles : LargeMemoryTestCycles;
}

bool FrameExchange::ReadReply(std::uint8_t expectedIndex) {
    ReplyBuffer.fill(0);
    int stored = 0;
    bool started = false;
    const int cycles = replyCycles();
    for (int cycle = 0; cycle < cycles; ++cycle) {
        clock_.Sleep(CycleSleepMs);
        std::uint8_t byte = 0;
        while (port_.ReadByte(byte, ReplyByteWaitMs)) {
            if (byte == expectedIndex) {
                started = true;
            }
            if (!started) {
                continue;
            }
            ReplyBuffer[std::size_t(stored++)] = byte;
            if (byte == EndOfReply) {
                if (ReplyBuffer[1] == AfterIndex) {
                    std::copy(ReplyBuffer.begin() + 2, ReplyBuffer.begin() + stored,
                              ReplyPayload.begin());
                    return true;
                }
                started = false;
                stored = 0;
            } else if (stored == ReplySize) {
                // No '?' within the buffer: not a reply we can use; hunt for the next one.
                started = false;
                stored = 0;
            }
        }
    }
    return false;
}

bool FrameExchange::ProbeTerminal(std::uint8_t index) {
    QByteArray probe = acknowledgeTemplate();
    probe.insert(6, "02");
    return SendFrame(probe, index, AfterPreamble);
}

QByteArray FrameExchange::payloadData() const {
    const auto begin = reinterpret_cast<const char*>(ReplyPayload.data());
    const auto end = std::find(ReplyPayload.begin(), ReplyPayload.end(), EndOfReply);
    return QByteArray(begin, qsizetype(end - ReplyPayload.begin()));
}
