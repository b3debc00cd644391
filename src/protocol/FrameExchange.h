#pragma once

#include "protocol/AcknowledgedWrite.h"
#include "protocol/CommandTemplates.h"

#include <QByteArray>
#include <array>
#include <cstdint>
#include <optional>

namespace kalvor {

class Clock;
class SerialPort;

// One conversation with a terminal: a command frame out, its answer, and a data reply back.
class FrameExchange {
public:
    static constexpr int ReplySize = 500;
    static constexpr int ReplyCycles = 40;
    static constexpr int SmallMemoryTestCycles = 100;
    static constexpr int LargeMemoryTestCycles = 400;

    FrameExchange(SerialPort& port, Clock& clock);

    const CommandTemplates& templates() const { return CommandTemplates::standard(); }

    // Empties the receive queue and writes the frame with the acknowledged write.
    bool sendFrame(const QByteArray& commandTemplate, std::uint8_t index,
                   int position = AfterPreamble);
    // Waits up to `cycles` read cycles for "index ':' ... '?'" and keeps what follows the ':'; a
    // `stoppable` wait also ends when the user asks to stop.
    bool readReply(std::uint8_t expectedIndex, int cycles = ReplyCycles, bool stoppable = true);
    // The probe frame "+?02": true when a terminal at `index` acknowledged it.
    bool probeTerminal(std::uint8_t index);

    // The data of the last good reply, up to (not including) its '?'.
    QByteArray payloadData() const;
    // The byte that came right after the last good reply's '?', if one did: the terminal's
    // check byte, or whatever else was on the line.
    std::optional<std::uint8_t> replyCheckByte() const { return replyCheckByte_; }
    // The reply as it was received, from the index on; zeros after it.
    const std::array<std::uint8_t, ReplySize>& replyBuffer() const { return replyBuffer_; }
    // The last good reply's data from after the ':', over the tails of older, longer ones.
    const std::array<std::uint8_t, ReplySize>& replyPayload() const { return replyPayload_; }

    SerialPort& port() { return port_; }
    Clock& clock() { return clock_; }
    AcknowledgedWrite& acknowledgedWrite() { return acknowledgedWrite_; }

private:
    SerialPort& port_;
    Clock& clock_;
    AcknowledgedWrite acknowledgedWrite_;
    std::array<std::uint8_t, ReplySize> replyBuffer_{};
    std::array<std::uint8_t, ReplySize> replyPayload_{};
    std::optional<std::uint8_t> replyCheckByte_;
};

}  // namespace kalvor
