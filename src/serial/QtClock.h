#pragma once

#include "serial/Clock.h"

namespace kalvor {

// The wall clock: a plain sleep, for the line worker's thread.
class QtClock : public Clock {
public:
    void sleep(int ms) override;
    std::int64_t nowUs() const override;
};

}  // namespace kalvor
