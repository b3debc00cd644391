#pragma once

#include <QObject>
#include <QThread>
#include <atomic>
#include <functional>

namespace kalvor {

class StopFlag;

// Runs all line work, one job at a time, so that only one thing talks on the line. The program
// gives it a thread of its own and the window never waits on the line; tests run every job at
// once on their own thread, on the simulated line's clock.
class LineWorker : public QObject {
    Q_OBJECT
public:
    enum class Mode { OwnThread, CallerThread };
    using Job = std::function<void()>;

    LineWorker(Mode mode, StopFlag& stopFlag);
    ~LineWorker() override;

    // A user's operation: refused (false) while another one is active. `done` runs on the
    // window thread once the job has ended.
    bool startOperation(Job job, Job done = {});
    // Line work of the program's own, queued behind whatever runs.
    void post(Job job);
    // Line work that may be skipped: dropped while anything else runs or waits.
    void postIfIdle(Job job);

    bool operationActive() const { return operationActive_; }
    // Asks the running job to end early; every job starts with the wish cleared.
    void requestStop();
    // Ends the running job early, waits for it while the window thread keeps working, runs
    // `last` on the worker, and stops the thread; nothing runs afterwards.
    void shutDown(const Job& last = {});

Q_SIGNALS:
    void operationActiveChanged(bool active);

private:
    void enqueue(Job job);
    void setOperationActive(bool active);

    Mode mode_;
    StopFlag& stopFlag_;
    QThread thread_;
    QObject* executor_ = nullptr;  // lives in thread_
    std::atomic<int> pending_{0};
    bool operationActive_ = false;
    std::atomic<bool> shutDown_{false};
};

}  // namespace kalvor
