#pragma once

#include <cstdint>

namespace kalvor {

// Time as the line work sees it: the wall clock on the line worker's thread, or the simulated
// line's clock, which only moves when the program waits.
class Clock {
public:
    virtual ~Clock() = default;
    virtual void sleep(int ms) = 0;
    virtual std::int64_t nowUs() const = 0;
    // The program is closing: the sleep under way and every later one end at once. Called from
    // another thread than the sleeper's.
    virtual void interrupt() {}
};

}  // namespace kalvor
