/*
 * Runs posted work in the order it was posted on one worker thread. The mutex guards the queue,
 * busy_ and ending_, and changed_ wakes both the worker and anyone waiting in waitUntilIdle.
 */
#include "monitor/JournalWriterThread.h"

namespace kalvor {

JournalWriterThread::JournalWriterThread() : thread_([this] { run(); }) {}

JournalWriterThread::~JournalWriterThread() {
    {
        const std::lock_guard lock(mutex_);
        ending_ = true;
    }
    changed_.notify_all();
    thread_.join();
}

void JournalWriterThread::post(Work work) {
    {
        const std::lock_guard lock(mutex_);
        queue_.push_back(std::move(work));
    }
    changed_.notify_all();
}

void JournalWriterThread::waitUntilIdle() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return queue_.empty() && !busy_; });
}

void JournalWriterThread::run() {
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, [this] { return !queue_.empty() || ending_; });
        // The queue is emptied before ending_ is acted on, so join waits for all posted work.
        if (queue_.empty()) {
            return;
        }
        Work work = std::move(queue_.front());
        queue_.pop_front();
        busy_ = true;
        // The lock is dropped while work runs, so post and waitUntilIdle do not wait on it.
        lock.unlock();
        work();
        // Destroys the work and what it captured before busy_ clears.
        work = {};
        lock.lock();
        busy_ = false;
        changed_.notify_all();
    }
}

}  // namespace kalvor
