/*
 * Simulates one shared serial line in microseconds for the PC, the terminals and optional noise.
 * Each source queues its bytes in its own start-ordered waiting queue; a byte moves onto the line
 * only when its start time comes, and one UART receiver per listener (the PC first, then each
 * terminal) picks bytes off it. advanceTo repeatedly finds the earliest receiver arrival, terminal
 * wake, queued start or noise byte and runs runEventsAt, which delivers heard bytes, lets
 * terminals act and answer, and queues their transmissions. Bytes every receiver has moved past
 * are dropped, and terminal events gather until takeEvents hands them over in time order.
 */
#include "Bus.h"

#include <algorithm>
#include <limits>
#include <utility>

namespace sim {

namespace {

// Twice the gap, added to the time, must still fit.
constexpr std::int64_t LongestNoiseGapUs = std::numeric_limits<std::int64_t>::max() / 4;

// Draws from 1 to twice the mean, with the mean clamped to at least 1 and small enough that the
// doubling and the addition to a time do not overflow; a mean of 500 draws from 1 to 1000.
std::int64_t noiseGapUs(Random& random, std::int64_t meanGapUs) {
    return random.between(1, 2 * std::clamp<std::int64_t>(meanGapUs, 1, LongestNoiseGapUs));
}

// upper_bound puts a byte after any with the same start, so the sequence stays sorted by start and
// equal starts keep the order they were added in.
template <typename Bytes>
void insertByStart(Bytes& bytes, const LineByte& byte) {
    const auto at =
        std::upper_bound(bytes.begin(), bytes.end(), byte.startUs,
                         [](double start, const LineByte& other) { return start < other.startUs; });
    bytes.insert(at, byte);
}

}  // namespace

Bus::Bus(std::uint32_t baud) : baud_(baud) {
    receivers_.emplace_back(PcSource, baud, 0.0);
    // Waiting queues are indexed by source + 1; these two are the noise's and the PC's, and each
    // terminal adds one.
    waiting_.resize(PcSource + 2);  // the noise's and the PC's
}

// The terminal is brought to the current time, and its receiver listens only from now, so bytes
// already on the line are not heard; receiver r belongs to terminals_[r - 1].
Terminal& Bus::addTerminal(std::uint8_t index, std::uint8_t typeCode) {
    terminals_.push_back(std::make_unique<Terminal>(index, typeCode, baud_));
    terminals_.back()->advanceTo(nowUs_);
    receivers_.emplace_back(int(terminals_.size()), baud_, double(nowUs_));
    waiting_.emplace_back();
    return *terminals_.back();
}

// Linear search returning the first terminal added with that index, or nullptr when none has it.
Terminal* Bus::terminalWithIndex(std::uint8_t index) {
    for (auto& terminal : terminals_) {
        if (terminal->index() == index) {
            return terminal.get();
        }
    }
    return nullptr;
}

void Bus::setNoise(std::optional<LineNoise> noise) {
    noise_ = noise;
    if (noise) {
        noiseRandom_ = Random(noise->seed);
        // Reseeding restarts the noise sequence and schedules the first noise byte one gap after
        // now; clearing the noise leaves nextNoiseUs_ as it was, but nextEventUs and runEventsAt
        // then ignore it.
        nextNoiseUs_ = nowUs_ + noiseGapUs(noiseRandom_, noise->meanGapUs);
    }
}

void Bus::setPcBaud(std::uint32_t baud) {
    // Only the PC's receiver changes baud; terminals keep the bus baud they were made with.
    receivers_[PcSource].setBaud(baud, double(nowUs_));
}

std::int64_t Bus::pcTransmitterFreeUs() const {
    return wholeUsAtOrAfter(pcTransmitterFreeUs_);
}

// Bytes not yet started are dropped, but those already on the line cannot be taken back, so the
// transmitter is free at the end of the last PC byte still on the line, or now if there is none.
void Bus::discardPcOutput() {
    waiting_[PcSource + 1].clear();
    pcTransmitterFreeUs_ = double(nowUs_);
    for (const LineByte& byte : line_) {
        if (byte.source == PcSource) {
            pcTransmitterFreeUs_ = std::max(pcTransmitterFreeUs_, byte.endUs());
        }
    }
}

void Bus::put(int source, double startUs, std::uint32_t baud, const QByteArray& bytes) {
    std::deque<LineByte>& waiting = waiting_[std::size_t(source + 1)];
    const double bitUs = bitTimeUs(baud);
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        // Byte i starts BitsPerByte bit times after byte i - 1, so a run of bytes goes out back to
        // back.
        const LineByte byte{source, startUs + double(i) * BitsPerByte * bitUs, bitUs,
                            std::uint8_t(bytes[i])};
        // A transmitter sends one byte after another, so this is nearly always the end.
        if (waiting.empty() || waiting.back().startUs <= byte.startUs) {
            waiting.push_back(byte);
        } else {
            insertByStart(waiting, byte);
        }
    }
}

// Earliest start among the waiting queues' front bytes, rounded up to a whole microsecond; empty
// when nothing waits.
std::optional<std::int64_t> Bus::nextStartUs() const {
    std::optional<std::int64_t> next;
    for (const auto& waiting : waiting_) {
        if (!waiting.empty()) {
            const std::int64_t at = wholeUsAtOrAfter(waiting.front().startUs);
            next = next ? std::min(*next, at) : at;
        }
    }
    return next;
}

// Receivers look through every byte on the line each time they look, so a byte joins it only
// when it starts; a backlog of thousands would otherwise be looked through for every byte.
void Bus::startBytesDueBy(std::int64_t atUs) {
    for (auto& waiting : waiting_) {
        // Queues are in start order, so each stops at its first byte not yet due.
        while (!waiting.empty() && wholeUsAtOrAfter(waiting.front().startUs) <= atUs) {
            insertByStart(line_, waiting.front());
            waiting.pop_front();
        }
    }
}

std::int64_t Bus::transmitFromPc(const QByteArray& bytes, std::int64_t atUs, std::uint32_t baud) {
    // A new transmission waits behind the previous one: with the transmitter free at 1000.5 and
    // atUs 900, it starts at 1000.5, and the returned end is rounded up.
    const double start = std::max(double(atUs), pcTransmitterFreeUs_);
    put(PcSource, start, baud, bytes);
    pcTransmitterFreeUs_ = start + bytes.size() * byteTimeUs(baud);
    return pcTransmitterFreeUs();
}

// The earliest of all receiver arrivals, terminal wakes, queued starts and the next noise byte;
// empty when nothing is pending.
std::optional<std::int64_t> Bus::nextEventUs() const {
    std::optional<std::int64_t> next;
    const auto consider = [&next](std::optional<std::int64_t> at) {
        if (at && (!next || *at < *next)) {
            next = at;
        }
    };
    for (const auto& receiver : receivers_) {
        consider(receiver.nextArrivalUs(line_));
    }
    for (const auto& terminal : terminals_) {
        consider(terminal->nextWakeUs());
    }
    consider(nextStartUs());
    if (noise_) {
        consider(nextNoiseUs_);
    }
    return next;
}

void Bus::advanceTo(std::int64_t atUs) {
    // Events up to atUs run one time at a time in order; nowUs_ never moves back, even if an event
    // is reported earlier than now.
    while (auto next = nextEventUs()) {
        if (*next > atUs) {
            break;
        }
        nowUs_ = std::max(nowUs_, *next);
        runEventsAt(nowUs_);
    }
    // Terminals and receivers are brought to atUs even when no event fell in the interval.
    nowUs_ = std::max(nowUs_, atUs);
    for (auto& terminal : terminals_) {
        terminal->advanceTo(nowUs_);
    }
    for (auto& receiver : receivers_) {
        receiver.settle(line_, double(nowUs_));
    }
    forgetBytesHeardByAll();
}

void Bus::runEventsAt(std::int64_t atUs) {
    startBytesDueBy(atUs);
    // A terminal reacts to a byte only once it has heard it whole, so receivers go first.
    for (std::size_t r = 0; r < receivers_.size(); ++r) {
        UartReceiver& receiver = receivers_[r];
        for (auto arrival = receiver.nextArrivalUs(line_); arrival && *arrival <= atUs;
             arrival = receiver.nextArrivalUs(line_)) {
            const ReceivedByte byte = receiver.receiveNext(line_);
            // The PC's receiver stores what it hears in receivedByPc_; every other receiver hands
            // the byte to its terminal.
            if (r == PcSource) {
                receivedByPc_.push_back(byte);
            } else {
                terminals_[r - 1]->hear(byte.value, byte.arrivalUs);
            }
        }
    }
    for (auto& terminal : terminals_) {
        terminal->advanceTo(atUs);
    }
    // Every noise byte due by now is queued at the bus baud; the next one starts no sooner than
    // the previous one ends.
    while (noise_ && nextNoiseUs_ <= atUs) {
        put(NoiseSource, double(nextNoiseUs_), baud_, QByteArray(1, char(noiseRandom_.byte())));
        // One source of noise never overlaps itself.
        nextNoiseUs_ = std::max(nextNoiseUs_ + noiseGapUs(noiseRandom_, noise_->meanGapUs),
                                transmissionEndUs(nextNoiseUs_, 1, baud_));
    }
    for (std::size_t t = 0; t < terminals_.size(); ++t) {
        Terminal& terminal = *terminals_[t];
        for (const Transmission& transmission : terminal.takeTransmissions()) {
            // Terminal t sends as source t + 1 at its own baud.
            put(int(t + 1), double(transmission.startUs), terminal.baud(), transmission.bytes);
        }
        for (TerminalEvent& event : terminal.takeEvents()) {
            events_.push_back(std::move(event));
        }
    }
    // An answer or noise that starts right now must be on the line before the receivers settle.
    startBytesDueBy(atUs);
    for (auto& receiver : receivers_) {
        receiver.settle(line_, double(atUs));
    }
    forgetBytesHeardByAll();
}

void Bus::forgetBytesHeardByAll() {
    // The earliest point any receiver still listens from; a byte ending before it has been heard
    // or passed by all, so it can go.
    double oldestNeeded = receivers_.front().listeningFromUs();
    for (const auto& receiver : receivers_) {
        oldestNeeded = std::min(oldestNeeded, receiver.listeningFromUs());
    }
    std::erase_if(line_,
                  [oldestNeeded](const LineByte& byte) { return byte.endUs() < oldestNeeded; });
}

std::vector<TerminalEvent> Bus::takeEvents() {
    // The stable sort keeps events with the same time in the order they were collected, and
    // events_ is left empty.
    std::stable_sort(
        events_.begin(), events_.end(),
        [](const TerminalEvent& a, const TerminalEvent& b) { return a.timeUs < b.timeUs; });
    return std::exchange(events_, {});
}

}  // namespace sim
