#pragma once

#include <cmath>
#include <cstdint>

namespace sim {

// A byte on the line is a start bit, eight data bits and a stop bit.
constexpr int BitsPerByte = 10;
constexpr std::uint32_t DefaultBaud = 9600;

inline double bitTimeUs(std::uint32_t baud) {
    return 1e6 / double(baud);
}
inline double byteTimeUs(std::uint32_t baud) {
    return BitsPerByte * bitTimeUs(baud);
}

// The first whole microsecond at or after a moment given in fractions of one; the tolerance
// keeps sums like 9 x 1041.67 us from spilling into the next microsecond.
inline std::int64_t wholeUsAtOrAfter(double us) {
    return std::int64_t(std::ceil(us - 1e-6));
}

// When `count` bytes sent back to back from `startUs` have all gone out.
inline std::int64_t transmissionEndUs(std::int64_t startUs, int count, std::uint32_t baud) {
    return wholeUsAtOrAfter(double(startUs) + count * byteTimeUs(baud));
}

}  // namespace sim
