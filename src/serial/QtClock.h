#pragma once

#include "serial/Clock.h"

#include <condition_variable>
#include <mutex>

namespace kalvor {

// The wall clock: a plain sleep, for the line worker's thread, that the program's end cuts short.
class QtClock : public Clock {
public:
    void sleep(int ms) override;
    std::int64_t nowUs() const override;
    void interrupt() override;

private:
    std::mutex mutex_;
    std::condition_variable interrupted_;
    bool interrupt_ = false;
};

}  // namespace kalvor
