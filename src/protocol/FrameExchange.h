#pragma once

#include "CommandTemplates.h"

#include <QByteArray>
#include <array>
#include <cstdint>
#include <functional>

class Clock;
class SerialPort;

// One conversation with a terminal: a command frame out, its answer, and a data reply back.
class FrameExchange {
public:
    static constexpr int ReplySize = 500;
    static constexpr int AfterPreamble = 5;
    static constexpr int ReplyCycles = 40;
    static constexpr int SmallMemoryTestCycles = 100;
    static constexpr int LargeMemoryTestCycles = 400;

    FrameExchange(SerialPort& port, Clock& clock);

    // The frame: the template with the index inserted twice before its 1-based `position`,
    // followed by the XOR of all its bytes.
    static QByteArray buildFrame(const QByteArray& commandTemplate, std::uint8_t index,
                                 int position);
    static std::uint8_t checkByte(const QByteArray& bytes);

    bool SendFrame(const QByteArray& commandTemplate, std::uint8_t index, int position);
    bool ReadReply(std::uint8_t expectedIndex);
    bool ProbeTerminal(std::uint8_t index);

    // The data of the last good reply, up to (not including) its '?'.
    QByteArray payloadData() const;

    SerialPort& port() { return port_; }
    Clock& clock() { return clock_; }

    CommandTemplates Templates;
    std::array<std::uint8_t, ReplySize> ReplyBuffer{};
    std::array<std::uint8_t, ReplySize> ReplyPayload{};
    bool MemoryTestActive = false;
    // Whether the "3k" memory size is chosen; asked only while the memory test waits.
    std::function<bool()> smallMemorySelected = [] { return true; };

private:
    int replyCycles() const;

    SerialPort& port_;
    Clock& clock_;
};
