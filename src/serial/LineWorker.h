#pragma once

#include <QEvent>
#include <QObject>
#include <QThread>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

namespace kalvor {

class StopFlag;

// Runs all line work, one job at a time, so that only one thing talks on the line. The program
// gives it a thread of its own and the window never waits on the line; tests run every job at
// once on their own thread, on the simulated line's clock.
//
// Jobs take their inputs as values and never ask the window anything: they report to it
// through reportToWindow(), in order. Everything that crosses between the threads goes
// through the mutexes of this class, and neither side frees what the other allocated, so that
// ThreadSanitizer sees every hand-over (Qt's event queue synchronises inside the library, out
// of its sight).
class LineWorker : public QObject {
    Q_OBJECT
public:
    enum class Mode { OwnThread, CallerThread };
    using Job = std::function<void()>;
    // Names one job, so that a stop reaches that job alone; 0 names none.
    using JobId = std::uint64_t;

    LineWorker(Mode mode, StopFlag& stopFlag);
    ~LineWorker() override;

    // A user's operation: refused while another one is active. `done` runs on the window
    // thread once the job has ended and everything it reported has been shown. `id`, when
    // given, names the job (0 when refused) before it starts (the tests' mode runs it at once,
    // within this call), so that a stop can reach it from the start.
    void startOperation(Job job, Job done = {}, JobId* id = nullptr);
    // Line work of the program's own, queued behind whatever runs.
    void post(Job job);
    // Runs on the line after every job, e.g. to hand on what the job's bytes left pending. Set
    // before any job is queued.
    void setAfterEachJob(Job job) { afterEachJob_ = std::move(job); }
    // The monitor's tick: dropped while other line work runs or waits its turn, unless that
    // work is held by a message box, as the monitor's ticks go on under any box.
    void postTick(Job job);

    bool operationActive() const { return operationActive_; }
    // Whether the caller is line work: on the worker's thread, or in the tests' mode inside a
    // job.
    bool isLineWork() const;
    // Asks that job to end early, if it has not ended yet; any other job goes on.
    void requestStop(JobId job);

    // For the jobs: a report for the window, run on the window thread after the ones before
    // it. One that waits (a message box) holds the ones after it until it returns; the job
    // itself goes on. Dropped once the program is closing.
    void reportToWindow(Job report);
    // For the monitor and other work off the window thread: a report that no message box holds
    // back.
    void reportToWindowAtOnce(Job report);

    // Ends the program's line work: the running job is stopped, `interrupt` makes every wait
    // of the line end at once (the job then runs out within the byte in flight), reports are
    // dropped, nothing queued starts; `last` runs on the worker (the port's close), and the
    // thread ends. Waits for all that at most `limitMs`; false when the worker is still stuck
    // in a call that cannot be interrupted.
    bool shutDown(const Job& interrupt = {}, const Job& last = {}, int limitMs = 1000);

Q_SIGNALS:
    void operationActiveChanged(bool active);

protected:
    void customEvent(QEvent* event) override;

private:
    struct Entry {
        JobId id = 0;
        Job job;
        bool stopped = false;  // a stop asked for before it started
    };
    using ReportQueue = std::deque<Job>;
    class WorkerThread;

    void enqueue(Job job, JobId* id = nullptr);
    void runJob(Entry entry);
    // The worker thread's loop: jobs as they come, then `last` once the program ends.
    void runJobs();
    void report(ReportQueue& queue, Job job);
    // Runs the queue's reports in order.
    void runQueued(ReportQueue& queue);
    void setOperationActive(bool active);

    Mode mode_;
    StopFlag& stopFlag_;
    std::unique_ptr<QThread> thread_;

    mutable std::mutex mutex_;
    std::condition_variable jobsChanged_;
    std::deque<Entry> queue_;
    JobId running_ = 0;
    JobId nextId_ = 1;
    int heldByWindow_ = 0;
    bool finishing_ = false;
    Job lastJob_;
    Job afterEachJob_;

    // The window thread's side, under reportsMutex_. The event that wakes it is allocated on the
    // window thread and handed to whoever posts next, so that Qt frees it where it was made.
    std::mutex reportsMutex_;
    ReportQueue reports_;
    ReportQueue reportsAtOnce_;
    QEvent* spareWakeUp_ = nullptr;
    bool runningReports_ = false;  // window thread only

    bool operationActive_ = false;  // window thread only
    std::atomic<bool> shutDown_{false};
};

}  // namespace kalvor
