#include "serial/LineWorker.h"

#include "serial/StopFlag.h"

#include <QDeadlineTimer>

namespace kalvor {

namespace {

// The worker thread's side: Qt wakes it by name, so that nothing of ours travels inside Qt's
// event (see the class comment).
class WorkerThreadSide : public QObject {
    Q_OBJECT
public:
    explicit WorkerThreadSide(LineWorker& worker) : worker_(worker) {}

public Q_SLOTS:
    void runNextJob() { QMetaObject::invokeMethod(&worker_, "runNextJob", Qt::DirectConnection); }
    void finishLineWork() {
        QMetaObject::invokeMethod(&worker_, "finishLineWork", Qt::DirectConnection);
    }

private:
    LineWorker& worker_;
};

}  // namespace

void LineWorker::postWakeUp(QObject* receiver, const char* slot) {
    if (!QMetaObject::invokeMethod(receiver, slot, Qt::QueuedConnection)) {
        qFatal("LineWorker: no slot %s to wake", slot);
    }
}

LineWorker::LineWorker(Mode mode, StopFlag& stopFlag) : mode_(mode), stopFlag_(stopFlag) {
    if (mode_ == Mode::OwnThread) {
        thread_.setObjectName(QStringLiteral("line worker"));
        executor_ = std::make_unique<WorkerThreadSide>(*this);
        executor_->moveToThread(&thread_);
        thread_.start();
    }
}

LineWorker::~LineWorker() {
    shutDown({}, {}, -1);
    // The thread's last work ended under the lock: taking it makes that plain to
    // ThreadSanitizer, which cannot see Qt's join.
    const std::lock_guard lock(mutex_);
    executor_.reset();
}

LineWorker::JobId LineWorker::enqueue(Job job, JobId* givenId) {
    if (shutDown_) {
        return 0;
    }
    JobId id = 0;
    {
        const std::lock_guard lock(mutex_);
        id = nextId_++;
        if (givenId != nullptr) {
            *givenId = id;
        }
        if (mode_ == Mode::OwnThread) {
            queue_.push_back(Entry{id, std::move(job), false});
        }
    }
    if (mode_ == Mode::CallerThread) {
        runJob(Entry{id, std::move(job), false});
    } else {
        postWakeUp(executor_.get(), "runNextJob");
    }
    return id;
}

void LineWorker::runNextJob() {
    Entry entry;
    {
        const std::lock_guard lock(mutex_);
        if (queue_.empty()) {
            return;
        }
        entry = std::move(queue_.front());
        queue_.pop_front();
    }
    runJob(std::move(entry));
}

void LineWorker::runJob(Entry entry) {
    // Only the tests' mode nests a job in another (line work posted from inside a job).
    JobId outer = 0;
    {
        const std::lock_guard lock(mutex_);
        outer = running_;
        // Once the program ends, what has not started never does.
        if (shutDown_) {
            return;
        }
        running_ = entry.id;
        // Every job starts with its own wish: a stop meant for another job is not its.
        if (entry.stopped) {
            stopFlag_.request();
        } else {
            stopFlag_.clear();
        }
    }
    entry.job();
    const std::lock_guard lock(mutex_);
    running_ = outer;
}

LineWorker::JobId LineWorker::startOperation(Job job, Job done, JobId* id) {
    if (operationActive_ || shutDown_) {
        if (id != nullptr) {
            *id = 0;
        }
        return 0;
    }
    setOperationActive(true);
    return enqueue(
        [this, job = std::move(job), done = std::move(done)]() mutable {
            job();
            // After what the job reported: what comes after, then the controls again.
            reportToWindow([this, done = std::move(done)] {
                if (done) {
                    done();
                }
                setOperationActive(false);
            });
        },
        id);
}

LineWorker::JobId LineWorker::post(Job job) {
    return enqueue(std::move(job));
}

void LineWorker::postTick(Job job) {
    if (shutDown_) {
        return;
    }
    if (mode_ == Mode::CallerThread) {
        // Here a report runs inside its job: the ticks that the program runs while the job's
        // message box is open run inside it too.
        bool idle = false;
        {
            const std::lock_guard lock(mutex_);
            idle = running_ == 0 || heldByWindow_ > 0;
        }
        if (idle) {
            job();
        }
        return;
    }
    {
        const std::lock_guard lock(mutex_);
        if (!queue_.empty() || running_ != 0) {
            return;
        }
        queue_.push_back(Entry{0, std::move(job), false});
    }
    postWakeUp(executor_.get(), "runNextJob");
}

bool LineWorker::isLineWork() const {
    if (mode_ == Mode::OwnThread) {
        return QThread::currentThread() == &thread_;
    }
    const std::lock_guard lock(mutex_);
    return running_ != 0;
}

void LineWorker::requestStop(JobId job) {
    if (job == 0) {
        return;
    }
    const std::lock_guard lock(mutex_);
    if (running_ == job) {
        stopFlag_.request();
        return;
    }
    for (Entry& entry : queue_) {
        if (entry.id == job) {
            entry.stopped = true;
        }
    }
}

void LineWorker::reportToWindow(Job report) {
    if (mode_ == Mode::CallerThread && QThread::currentThread() == thread()) {
        if (!shutDown_) {
            {
                const std::lock_guard lock(mutex_);
                ++heldByWindow_;
            }
            report();
            const std::lock_guard lock(mutex_);
            --heldByWindow_;
        }
        return;
    }
    this->report(reports_, "runReports", std::move(report));
}

void LineWorker::reportToWindowAtOnce(Job report) {
    if (mode_ == Mode::CallerThread && QThread::currentThread() == thread()) {
        if (!shutDown_) {
            report();
        }
        return;
    }
    this->report(reportsAtOnce_, "runReportsAtOnce", std::move(report));
}

void LineWorker::report(ReportQueue& queue, const char* slot, Job job) {
    if (shutDown_) {
        return;
    }
    {
        const std::lock_guard lock(queue.mutex);
        queue.reports.push_back(std::move(job));
    }
    postWakeUp(this, slot);
}

bool LineWorker::runQueued(ReportQueue& queue) {
    bool ran = false;
    for (;;) {
        Job next;
        {
            const std::lock_guard lock(queue.mutex);
            if (queue.reports.empty() || shutDown_) {
                return ran;
            }
            next = std::move(queue.reports.front());
            queue.reports.pop_front();
        }
        next();
        ran = true;
    }
}

void LineWorker::runReports() {
    // A report that waits (a message box) runs the event loop, which calls this again: the
    // reports after it stay queued until it has returned, and this loop then takes them.
    if (runningReports_) {
        return;
    }
    runningReports_ = true;
    runQueued(reports_);
    runningReports_ = false;
}

void LineWorker::runReportsAtOnce() {
    runQueued(reportsAtOnce_);
}

void LineWorker::setOperationActive(bool active) {
    if (operationActive_ != active) {
        operationActive_ = active;
        Q_EMIT operationActiveChanged(active);
    }
}

bool LineWorker::shutDown(const Job& interrupt, const Job& last, int limitMs) {
    if (!shutDown_.exchange(true)) {
        {
            const std::lock_guard lock(mutex_);
            queue_.clear();
            if (running_ != 0) {
                stopFlag_.request();
            }
        }
        if (interrupt) {
            interrupt();
        }
        if (mode_ == Mode::CallerThread) {
            if (last) {
                last();
            }
            return true;
        }
        {
            const std::lock_guard lock(mutex_);
            lastJob_ = last;
        }
        // Behind the job that runs, if any; the thread ends with it.
        postWakeUp(executor_.get(), "finishLineWork");
    }
    if (mode_ == Mode::CallerThread) {
        return true;
    }
    return thread_.wait(limitMs < 0 ? QDeadlineTimer(QDeadlineTimer::Forever)
                                    : QDeadlineTimer(limitMs));
}

void LineWorker::finishLineWork() {
    Job last;
    {
        const std::lock_guard lock(mutex_);
        last = std::move(lastJob_);
    }
    if (last) {
        last();
    }
    const std::lock_guard lock(mutex_);
    thread_.quit();
}

}  // namespace kalvor

#include "LineWorker.moc"
