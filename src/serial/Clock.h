#pragma once

#include <cstdint>

namespace kalvor {

// Time as the program sees it: the real clock keeps the window painted while it sleeps,
// the simulated line's clock only moves when the program waits.
class Clock {
public:
    virtual ~Clock() = default;
    virtual void sleep(int ms) = 0;
    virtual std::int64_t nowUs() const = 0;
    // True while a sleep is in progress; a timer that fires meanwhile must not touch the line.
    virtual bool waiting() const { return false; }
};

}  // namespace kalvor
