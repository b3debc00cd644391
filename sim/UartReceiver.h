#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace sim {

// One byte somebody put on the line: start bit, eight data bits (lowest first), stop bit.
struct LineByte {
    int source = 0;
    double startUs = 0.0;
    double bitUs = 0.0;
    std::uint8_t value = 0;

    double endUs() const;
    // The level this byte drives at `us`: true is the idle (mark) level.
    bool levelAt(double us) const;
};

// A byte as a receiver got it, whole at `arrivalUs`.
struct ReceivedByte {
    std::int64_t arrivalUs = 0;
    std::uint8_t value = 0;
};

// The receiving half of a UART listening to the line. Where transmitters overlap, a 0 bit
// wins (the line is wired-AND), so colliding bytes come out garbled, as they would on a real
// line. It hears everybody but its own transmitter.
class UartReceiver {
public:
    UartReceiver(int self, std::uint32_t baud, double listeningFromUs);

    void setBaud(std::uint32_t baud, double fromUs);

    // When the next byte will be whole, judged by what is on the line so far (`line` sorted by
    // start). Bytes added later may bring it forward, but never before they start.
    std::optional<std::int64_t> nextArrivalUs(const std::vector<LineByte>& line) const;
    // Samples the next byte; call once its arrival time has passed.
    ReceivedByte receiveNext(const std::vector<LineByte>& line);
    // With nothing left to receive, nothing before `nowUs` can start a byte any more.
    void settle(const std::vector<LineByte>& line, double nowUs);

    double listeningFromUs() const { return listeningFromUs_; }

private:
    std::optional<double> nextStartBit(const std::vector<LineByte>& line) const;
    bool lineLevelAt(const std::vector<LineByte>& line, double us) const;

    int self_;
    double bitUs_;
    double listeningFromUs_;
};

}  // namespace sim
