#include "Bus.h"

#include <algorithm>
#include <utility>

namespace sim {

Bus::Bus(std::uint32_t baud) : baud_(baud) {
    receivers_.emplace_back(PcSource, baud, 0.0);
}

Terminal& Bus::addTerminal(std::uint8_t index, std::uint8_t typeCode) {
    terminals_.push_back(std::make_unique<Terminal>(index, typeCode, baud_));
    terminals_.back()->advanceTo(nowUs_);
    receivers_.emplace_back(int(terminals_.size()), baud_, double(nowUs_));
    return *terminals_.back();
}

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
        nextNoiseUs_ = nowUs_ + noiseRandom_.between(1, 2 * noise->meanGapUs);
    }
}

void Bus::setPcBaud(std::uint32_t baud) {
    receivers_[PcSource].setBaud(baud, double(nowUs_));
}

std::int64_t Bus::pcTransmitterFreeUs() const {
    return wholeUsAtOrAfter(pcTransmitterFreeUs_);
}

void Bus::put(int source, double startUs, std::uint32_t baud, const QByteArray& bytes) {
    const double bitUs = bitTimeUs(baud);
    for (int i = 0; i < bytes.size(); ++i) {
        const LineByte byte{source, startUs + i * BitsPerByte * bitUs, bitUs,
                            std::uint8_t(bytes[i])};
        const auto at = std::upper_bound(
            line_.begin(), line_.end(), byte.startUs,
            [](double start, const LineByte& other) { return start < other.startUs; });
        line_.insert(at, byte);
    }
}

std::int64_t Bus::transmitFromPc(const QByteArray& bytes, std::int64_t atUs, std::uint32_t baud) {
    const double start = std::max(double(atUs), pcTransmitterFreeUs_);
    put(PcSource, start, baud, bytes);
    pcTransmitterFreeUs_ = start + bytes.size() * byteTimeUs(baud);
    return pcTransmitterFreeUs();
}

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
    if (noise_) {
        consider(nextNoiseUs_);
    }
    return next;
}

void Bus::advanceTo(std::int64_t atUs) {
    while (auto next = nextEventUs()) {
        if (*next > atUs) {
            break;
        }
        nowUs_ = std::max(nowUs_, *next);
        runEventsAt(nowUs_);
    }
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
    // A terminal reacts to a byte only once it has heard it whole, so receivers go first.
    for (std::size_t r = 0; r < receivers_.size(); ++r) {
        UartReceiver& receiver = receivers_[r];
        for (auto arrival = receiver.nextArrivalUs(line_); arrival && *arrival <= atUs;
             arrival = receiver.nextArrivalUs(line_)) {
            const ReceivedByte byte = receiver.receiveNext(line_);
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
    while (noise_ && nextNoiseUs_ <= atUs) {
        put(NoiseSource, double(nextNoiseUs_), baud_, QByteArray(1, char(noiseRandom_.byte())));
        // One source of noise never overlaps itself.
        nextNoiseUs_ = std::max(nextNoiseUs_ + noiseRandom_.between(1, 2 * noise_->meanGapUs),
                                transmissionEndUs(nextNoiseUs_, 1, baud_));
    }
    for (std::size_t t = 0; t < terminals_.size(); ++t) {
        Terminal& terminal = *terminals_[t];
        for (const Transmission& transmission : terminal.takeTransmissions()) {
            put(int(t + 1), double(transmission.startUs), terminal.baud(), transmission.bytes);
        }
        for (TerminalEvent& event : terminal.takeEvents()) {
            events_.push_back(std::move(event));
        }
    }
    for (auto& receiver : receivers_) {
        receiver.settle(line_, double(atUs));
    }
    forgetBytesHeardByAll();
}

void Bus::forgetBytesHeardByAll() {
    double oldestNeeded = receivers_.front().listeningFromUs();
    for (const auto& receiver : receivers_) {
        oldestNeeded = std::min(oldestNeeded, receiver.listeningFromUs());
    }
    std::erase_if(line_,
                  [oldestNeeded](const LineByte& byte) { return byte.endUs() < oldestNeeded; });
}

std::vector<TerminalEvent> Bus::takeEvents() {
    std::stable_sort(
        events_.begin(), events_.end(),
        [](const TerminalEvent& a, const TerminalEvent& b) { return a.timeUs < b.timeUs; });
    return std::exchange(events_, {});
}

}  // namespace sim
