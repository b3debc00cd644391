#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace kalvor {

// Writes journals one after another on a thread of its own, so that the window and the line
// worker go on meanwhile. The work crosses under a mutex and the thread is joined, so that
// ThreadSanitizer sees every hand-over.
class JournalWriterThread {
public:
    using Work = std::function<void()>;

    JournalWriterThread();
    // Finishes what was posted, then ends the thread.
    ~JournalWriterThread();
    JournalWriterThread(const JournalWriterThread&) = delete;
    JournalWriterThread& operator=(const JournalWriterThread&) = delete;

    void post(Work work);
    // Waits until everything posted so far has been done.
    void waitUntilIdle();

private:
    void run();

    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Work> queue_;
    bool busy_ = false;
    bool ending_ = false;
    std::thread thread_;
};

}  // namespace kalvor
