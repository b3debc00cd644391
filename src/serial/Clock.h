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
};

}  // namespace kalvor
