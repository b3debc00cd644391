#pragma once

#include <atomic>

namespace kalvor {

// The user's wish to end long line work: set from the window thread, read by the waits and
// loops on the line worker.
class StopFlag {
public:
    void request() { requested_.store(true); }
    void clear() { requested_.store(false); }
    bool requested() const { return requested_.load(); }

private:
    std::atomic<bool> requested_{false};
};

}  // namespace kalvor
