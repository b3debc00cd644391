#include "UartReceiver.h"

#include "Timing.h"

#include <algorithm>
#include <cmath>

namespace sim {

namespace {
// Far below a bit time; keeps a level taken "just before an edge" on the right side of it.
constexpr double EdgeToleranceUs = 1e-3;
constexpr int DataBits = 8;
}  // namespace

double LineByte::endUs() const {
    return startUs + BitsPerByte * bitUs;
}

bool LineByte::levelAt(double us) const {
    if (us < startUs || us >= endUs()) {
        return true;
    }
    const int bit = int(std::floor((us - startUs) / bitUs));
    if (bit <= 0) {
        return false;  // start bit
    }
    if (bit > DataBits) {
        return true;  // stop bit
    }
    return ((value >> (bit - 1)) & 1) != 0;
}

UartReceiver::UartReceiver(int self, std::uint32_t baud, double listeningFromUs)
    : self_(self), bitUs_(bitTimeUs(baud)), listeningFromUs_(listeningFromUs) {}

void UartReceiver::setBaud(std::uint32_t baud, double fromUs) {
    bitUs_ = bitTimeUs(baud);
    listeningFromUs_ = std::max(listeningFromUs_, fromUs);
}

bool UartReceiver::lineLevelAt(const std::vector<LineByte>& line, double us) const {
    for (const LineByte& byte : line) {
        if (byte.startUs > us) {
            break;
        }
        if (byte.source != self_ && !byte.levelAt(us)) {
            return false;
        }
    }
    return true;
}

std::optional<double> UartReceiver::nextStartBit(const std::vector<LineByte>& line) const {
    std::optional<double> first;
    for (const LineByte& byte : line) {
        if (first && byte.startUs >= *first) {
            break;
        }
        if (byte.source == self_ || byte.endUs() <= listeningFromUs_) {
            continue;
        }
        // The places where this byte pulls the line down: its start bit, and every 0 data bit
        // that follows a 1.
        for (int bit = 0; bit <= DataBits; ++bit) {
            const bool falls =
                bit == 0 || (!byte.levelAt(byte.startUs + (bit + 0.5) * byte.bitUs) &&
                             byte.levelAt(byte.startUs + (bit - 0.5) * byte.bitUs));
            if (!falls) {
                continue;
            }
            const double edge = byte.startUs + bit * byte.bitUs;
            if (edge < listeningFromUs_ - EdgeToleranceUs) {
                continue;
            }
            if (first && edge >= *first) {
                break;
            }
            if (lineLevelAt(line, edge - EdgeToleranceUs)) {
                first = edge;
                break;
            }
        }
    }
    return first;
}

std::optional<std::int64_t> UartReceiver::nextArrivalUs(const std::vector<LineByte>& line) const {
    const auto startBit = nextStartBit(line);
    if (!startBit) {
        return std::nullopt;
    }
    return wholeUsAtOrAfter(*startBit + BitsPerByte * bitUs_);
}

ReceivedByte UartReceiver::receiveNext(const std::vector<LineByte>& line) {
    const double startBit = *nextStartBit(line);
    std::uint8_t value = 0;
    for (int bit = 0; bit < DataBits; ++bit) {
        if (lineLevelAt(line, startBit + (1.5 + bit) * bitUs_)) {
            value |= std::uint8_t(1u << bit);
        }
    }
    // The receiver looks for the next start bit from the middle of the stop bit on. A stop bit
    // found low (a framing error) still delivers what was sampled.
    listeningFromUs_ = startBit + (BitsPerByte - 0.5) * bitUs_;
    return {wholeUsAtOrAfter(startBit + BitsPerByte * bitUs_), value};
}

void UartReceiver::settle(const std::vector<LineByte>& line, double nowUs) {
    if (!nextStartBit(line)) {
        listeningFromUs_ = std::max(listeningFromUs_, nowUs);
    }
}

}  // namespace sim
