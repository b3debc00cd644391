#pragma once

#include "Terminal.h"
#include "UartReceiver.h"

#include <QByteArray>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace sim {

// Random bytes that appear on the line by themselves, roughly `meanGapUs` apart. A gap below
// 1 us is taken as 1: noise without a pause.
struct LineNoise {
    std::int64_t meanGapUs = 100'000;
    std::uint64_t seed = 1;
};

// One serial line with the PC's port and any number of terminals on it, run in time order.
// Everybody hears every byte but their own; bytes take ten bit times; bytes that overlap on the
// line collide. The bus knows nothing of real or virtual time: a driver says how far to run.
class Bus {
public:
    explicit Bus(std::uint32_t baud = DefaultBaud);

    std::uint32_t baud() const { return baud_; }
    std::int64_t nowUs() const { return nowUs_; }

    // The terminal joins the line now, at the line's baud rate.
    Terminal& addTerminal(std::uint8_t index, std::uint8_t typeCode);
    std::size_t terminalCount() const { return terminals_.size(); }
    Terminal& terminal(std::size_t position) { return *terminals_.at(position); }
    // The first terminal that answers to `index` now, if any.
    Terminal* terminalWithIndex(std::uint8_t index);

    void setNoise(std::optional<LineNoise> noise);

    // The PC's port: the rate its receiver samples at.
    void setPcBaud(std::uint32_t baud);
    // Puts the PC's bytes on the line from `atUs` on (after anything it is still sending) at
    // `baud`; returns when the last one has gone out.
    std::int64_t transmitFromPc(const QByteArray& bytes, std::int64_t atUs, std::uint32_t baud);
    // When the PC's transmitter is done with everything given to it.
    std::int64_t pcTransmitterFreeUs() const;
    // Drops the PC's bytes that have not started yet; a byte under way is finished.
    void discardPcOutput();

    // Runs everything up to and including `atUs`.
    void advanceTo(std::int64_t atUs);
    // The next moment something happens on the line, if anything is pending.
    std::optional<std::int64_t> nextEventUs() const;

    // The bytes the receivers look through: those on the line now or not yet heard by all. Bytes
    // still waiting to start are kept apart, so a long backlog costs nothing until it goes out.
    std::size_t bytesInFlight() const { return line_.size(); }

    // What the PC's receiver got since the last call, in order of arrival.
    std::vector<ReceivedByte> takeReceivedByPc() { return std::exchange(receivedByPc_, {}); }
    // The terminals' events since the last call, in time order.
    std::vector<TerminalEvent> takeEvents();

private:
    static constexpr int PcSource = 0;
    static constexpr int NoiseSource = -1;

    void runEventsAt(std::int64_t atUs);
    void put(int source, double startUs, std::uint32_t baud, const QByteArray& bytes);
    std::optional<std::int64_t> nextStartUs() const;
    void startBytesDueBy(std::int64_t atUs);
    void forgetBytesHeardByAll();

    std::uint32_t baud_;
    std::int64_t nowUs_ = 0;
    std::vector<std::unique_ptr<Terminal>> terminals_;
    // receivers_[0] is the PC's, receivers_[k] the k-th terminal's (source k).
    std::vector<UartReceiver> receivers_;
    std::vector<LineByte> line_;  // sorted by start
    // waiting_[source + 1]: each source's bytes still to start, in order of start.
    std::vector<std::deque<LineByte>> waiting_;
    double pcTransmitterFreeUs_ = 0.0;
    std::vector<ReceivedByte> receivedByPc_;
    std::vector<TerminalEvent> events_;

    std::optional<LineNoise> noise_;
    Random noiseRandom_;
    std::int64_t nextNoiseUs_ = 0;
};

}  // namespace sim
