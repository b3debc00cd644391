#pragma once

#include "serial/Clock.h"

namespace kalvor {

// The wall clock. While it sleeps the window keeps painting and timers keep firing, but user
// input waits until the operation that sleeps has finished.
class QtClock : public Clock {
public:
    void sleep(int ms) override;
    std::int64_t nowUs() const override;
    bool waiting() const override { return depth_ > 0; }

private:
    int depth_ = 0;
};

}  // namespace kalvor
