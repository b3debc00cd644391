#pragma once

#include <cstdint>
#include <limits>

namespace sim {

// SplitMix64: small, and the same seed gives the same faults with every compiler and library.
class Random {
public:
    explicit Random(std::uint64_t seed = 1) : state_(seed) {}

    std::uint64_t next() {
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }

    // True with the given probability; 0 never draws, so a rate of 0 leaves the sequence alone.
    bool chance(double probability) {
        if (probability <= 0.0) {
            return false;
        }
        return double(next() >> 11) * 0x1.0p-53 < probability;
    }

    std::uint8_t byte() { return std::uint8_t(next() >> 56); }

    // Uniform over [low, high]; `low` when the range is empty.
    std::int64_t between(std::int64_t low, std::int64_t high) {
        if (high <= low) {
            return low;
        }
        // In unsigned arithmetic, where the widest range neither overflows nor divides by 0.
        const std::uint64_t span = std::uint64_t(high) - std::uint64_t(low);
        const std::uint64_t offset =
            span == std::numeric_limits<std::uint64_t>::max() ? next() : next() % (span + 1);
        return std::int64_t(std::uint64_t(low) + offset);
    }

private:
    std::uint64_t state_;
};

}  // namespace sim
